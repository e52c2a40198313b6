#pragma once
// The help viewer window of HelpEngine: contents, index and search beside the page, with
// back, forward and home buttons above it.
//
// A viewer asked for while a modal window is up is a window of that modal window (no other window
// takes input then): it opens beside it, clear of its buttons, and closes when it closes. Such a
// viewer leaves the place and size kept for the next viewer as they were.
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <string>
#include <vector>

class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QListWidget;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace platform {

class HelpEngine;

class HelpViewer : public QMainWindow {
public:
    // `owner`: the modal window the viewer belongs to, or nullptr.
    HelpViewer(const HelpEngine& engine, const std::string& pageFile, QWidget* owner = nullptr);
    ~HelpViewer() override;

    QWidget* Owner() const { return owner_; }

    // Where a viewer of `size` (its frame) goes beside the owner's frame within `area` (the
    // screen's free area): right of it, left, below or above, wherever it is largest, made
    // smaller to fit but not below a readable size; with no such room, at the screen's edge away
    // from the owner.
    static QRect PlaceBeside(const QRect& owner, const QSize& size, const QRect& area);

    // The page shown (absolute file path) and the history.
    std::string CurrentPage() const;
    bool CanGoBack() const;
    bool CanGoForward() const;
    void Back();
    void Forward();
    void Home();
    void ShowPage(const std::string& pageFile);

    // Contents: titles of the books and pages, depth-first, books first within a level.
    std::vector<std::string> ContentsTitles() const;
    // Index entries (keywords), sorted; and the page files of one entry.
    std::vector<std::string> IndexEntries() const;
    std::vector<std::string> IndexPages(const std::string& keyword) const;
    // Full-text search: titles of the pages holding every word, best match first.
    std::vector<std::string> Search(const std::string& words);
    // Opens result i of the last search, marking the words when highlights are on.
    void OpenSearchResult(int i);
    int HighlightCount() const;

    QTextBrowser* Browser() const { return browser_; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    struct Page {
        QString file;  // absolute path
        QString title;
        QString category;
        int order = 1000;
        QStringList keywords;
        QString plain;  // text for the search, filled on first search
    };

    void loadPages();
    void buildContents();
    void buildIndex();
    void selectInContents(const QString& file);
    void applyHighlights();
    void updateButtons();
    void storeGeometry();
    const Page* pageFor(const QString& file) const;

    void placeBesideOwner();

    const HelpEngine& engine_;
    QPointer<QWidget> owner_;
    std::vector<Page> pages_;
    QString folder_;
    QString home_;
    QTextBrowser* browser_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QLineEdit* indexField_ = nullptr;
    QListWidget* index_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QListWidget* results_ = nullptr;
    QToolButton* backButton_ = nullptr;
    QToolButton* forwardButton_ = nullptr;
    std::vector<int> resultPages_;
    QStringList highlightWords_;
    int highlightCount_ = 0;
    bool highlightPending_ = false;  // the next page shown gets the search marks
};

}  // namespace platform
