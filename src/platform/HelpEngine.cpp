/*
 * Shows HTML help pages in a window of their own: a page browser beside tabs for contents, index
 * and, if enabled, search. The engine holds the settings and at most one viewer; Run replaces that
 * viewer, which reads the pages' titles and meta tags once and fills its lists from them. Links,
 * list clicks and search results end in the browser's setSource, whose sourceChanged signal then
 * updates the contents selection, the search marks and the buttons. Pages are matched by canonical
 * file path, so paths must go through CanonicalFile before they are compared. Window geometry
 * passes from one viewer to the next through UniHelpGlobals.
 */
#include "platform/HelpEngine.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "platform/Files.h"
#include "platform/HelpViewer.h"
#include "platform/Services.h"

namespace platform {

// ---------------------------------------------------------------------------------------
// Engine

HelpEngine::HelpEngine() {
    // Without an application object there is no style to ask, and the icons are left as
    // constructed.
    if (qApp) {
        QStyle* style = QApplication::style();
        IconCategory = style->standardIcon(QStyle::SP_DirClosedIcon);
        IconCategoryOpen = style->standardIcon(QStyle::SP_DirOpenIcon);
        IconPage = style->standardIcon(QStyle::SP_FileIcon);
    }
}

// Deleted directly rather than through close(), so closeEvent does not run and the window's place
// is not stored at this point.
HelpEngine::~HelpEngine() { delete viewer_.data(); }

// With the help folder "/opt/help", "a.htm" becomes "/opt/help/a.htm"; a name that is already
// absolute comes back unchanged, as QDir::filePath leaves it.
std::string HelpEngine::PageFile(const std::string& name) const {
    if (HelpFolder.empty()) return name;
    return QDir(QString::fromStdString(HelpFolder)).filePath(QString::fromStdString(name)).toStdString();
}

// The old viewer must be closed before the new one is built: closing stores its geometry in
// UniHelpGlobals, and the new viewer's constructor reads it from there.
void HelpEngine::Run(const std::string& pageFile) {
    CloseViewer();
    // While a modal window is up it blocks every window but its own.
    QWidget* owner = qobject_cast<QApplication*>(QCoreApplication::instance())
                         ? QApplication::activeModalWidget()
                         : nullptr;
    auto* v = new HelpViewer(*this, pageFile, owner);
    viewer_ = v;
    v->show();
    v->raise();
    v->activateWindow();
}

HelpViewer* HelpEngine::Viewer() const { return viewer_.data(); }

void HelpEngine::CloseViewer() {
    if (viewer_) {
        // The viewer has WA_DeleteOnClose, so close() only schedules its deletion for the event
        // loop and v is still valid afterwards. The explicit delete ends it now and drops the
        // scheduled one, which matters when no event loop runs again.
        HelpViewer* v = viewer_.data();
        v->close();  // stores its place and size
        delete v;
    }
    viewer_ = nullptr;
}

// ---------------------------------------------------------------------------------------
// Viewer

namespace {

// A help page is a few kilobytes; a file far larger is not one of ours.
constexpr size_t kMaxPageBytes = size_t(4) << 20;

// Any failure gives an empty string and its reason is dropped, so a page that cannot be read still
// gets listed, under its file name and without keywords.
QString ReadFileText(const QString& path) {
    std::string bytes;
    if (!ReadFileBytes(path.toStdString(), bytes, nullptr, kMaxPageBytes)) return {};
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The tag matches only with name directly before content and both in double quotes, as in <meta
// name="order" content="3">, which gives "3" for "order". A missing tag and an empty content both
// give an empty string. The name goes into the pattern unescaped, so it must hold no
// regular-expression characters.
QString MetaContent(const QString& html, const QString& name) {
    const QRegularExpression re(
        QStringLiteral("<meta\\s+name\\s*=\\s*\"%1\"\\s+content\\s*=\\s*\"([^\"]*)\"").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(html);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The title is run through a QTextDocument to decode its entities and drop any markup: "Tips &amp;
// Tricks" becomes "Tips & Tricks". simplified() then joins a title broken over several lines. A
// title that comes out blank counts as missing.
QString TitleOf(const QString& html, const QString& fallback) {
    static const QRegularExpression re(
        QStringLiteral("<title>(.*?)</title>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(html);
    if (!m.hasMatch()) return fallback;
    QTextDocument d;
    d.setHtml(m.captured(1));
    const QString t = d.toPlainText().simplified();
    return t.isEmpty() ? fallback : t;
}

// A page by the file it is, links resolved; one that is not a file keeps the name it was asked
// by (a link to a device is named as the link).
QString CanonicalFile(const QString& path) {
    // The result serves as a page's identity: the contents rows, CurrentPage and the search
    // results compare these strings exactly. A page reached through a link to its folder would
    // otherwise not match its own row.
    const QFileInfo fi(path);
    const QString c = fi.isFile() ? fi.canonicalFilePath() : QString();
    return c.isEmpty() ? fi.absoluteFilePath() : c;
}

// Item data role under which contents and index rows keep their page's file. Category rows have
// none, so reading it there gives an empty string.
const int kFileRole = Qt::UserRole + 1;

// The short page shown in place of a help page that cannot be shown, naming it and saying why.
QString ShortPage(const QString& heading, const QString& text) {
    // The heading is escaped here, but the text goes in as HTML, so the caller must escape any
    // file name or message it puts there. Both are filled in by one arg() call, so a "%2" inside
    // the heading is not taken for a placeholder.
    return QStringLiteral("<h2>%1</h2><p>%2</p>").arg(heading.toHtmlEscaped(), text);
}

// Every page, picture and style sheet the browser loads (the first page, a link, Back and
// Forward, the pictures of a page) is read here within the help's bound: a page that is a link
// to a device, a pipe or a file far too large must neither hold the window nor fill the memory.
class BoundedBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    // Overriding this one method covers pages and their resources alike, since the browser and its
    // document both ask here. A page that fails gets a short HTML page as its content; a picture
    // or style sheet that fails gets an empty answer.
    QVariant loadResource(int type, const QUrl& name) override {
        // A page's own pictures are named relative to it: the page loaded last is the one being
        // laid out.
        const bool page = type != QTextDocument::ImageResource && type != QTextDocument::StyleSheetResource;
        QUrl url = name;
        if (url.isRelative() && !page) url = page_.resolved(url);
        if (page) page_ = url;
        std::string bytes, why;
        // Stays Failed, with no reason given, for a URL that is neither a local file nor qrc, such
        // as an http picture. Nothing is fetched for those.
        ReadResult result = ReadResult::Failed;
        if (url.isLocalFile()) {
            result = ReadFileBounded(url.toLocalFile().toStdString(), kMaxPageBytes, bytes, &why);
            if (result == ReadResult::Read) return QByteArray(bytes.data(), qsizetype(bytes.size()));
        } else if (url.scheme() == QLatin1String("qrc")) {
            return QTextBrowser::loadResource(type, url);  // compiled in: nothing to bound
        }
        // Not empty: with no answer here the document would read the file itself, whole.
        if (!page) return QByteArray("");
        const QString file = QFileInfo(url.toLocalFile()).fileName().toHtmlEscaped();
        if (result == ReadResult::Missing)
            return ShortPage(QStringLiteral("Page not found"),
                             QStringLiteral("The help page <b>%1</b> is not in the help folder.").arg(file));
        if (why.empty()) why = "It is not a file of the help folder.";
        return ShortPage(QStringLiteral("Page cannot be read"),
                         QStringLiteral("The help page <b>%1</b> cannot be read. %2")
                             .arg(file, QString::fromStdString(why).toHtmlEscaped()));
    }

private:
    QUrl page_;
};

}  // namespace

// The viewer becomes a child of the owner's top-level window, because a modal window blocks other
// windows but not its own children; Qt::Window still makes it a separate window. The first page is
// shown last, since the sourceChanged handler needs the tree, the buttons and the loaded pages.
HelpViewer::HelpViewer(const HelpEngine& engine, const std::string& pageFile, QWidget* owner)
    : QMainWindow(owner ? owner->window() : nullptr, Qt::Window),
      engine_(engine),
      owner_(owner ? owner->window() : nullptr) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(engine.HelpTitle));
    folder_ = QString::fromStdString(engine.HelpFolder);
    // Stays empty when the engine names no home page; the Home button is then disabled and Home()
    // does nothing.
    if (!engine.HomePage.empty()) home_ = QString::fromStdString(engine.PageFile(engine.HomePage));

    // Fonts: the first of the two faces that is installed, else the system's.
    QFont font = QApplication::font();
    const QStringList families = QFontDatabase::families();
    if (families.contains(QString::fromStdString(engine.FontName), Qt::CaseInsensitive))
        font.setFamily(QString::fromStdString(engine.FontName));
    else if (families.contains(QString::fromStdString(engine.AltFont), Qt::CaseInsensitive))
        font.setFamily(QString::fromStdString(engine.AltFont));
    // The size is in pixels, not points; zero or less keeps the application font's size.
    if (engine.FontSize > 0) font.setPixelSize(engine.FontSize);

    auto* toolbar = addToolBar(QStringLiteral("Navigation"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    backButton_ = new QToolButton(toolbar);
    backButton_->setText(QStringLiteral("Back"));
    backButton_->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    backButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    forwardButton_ = new QToolButton(toolbar);
    forwardButton_->setText(QStringLiteral("Forward"));
    forwardButton_->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    forwardButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* homeButton = new QToolButton(toolbar);
    homeButton->setText(QStringLiteral("Home"));
    homeButton->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    homeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    homeButton->setEnabled(!home_.isEmpty());
    toolbar->addWidget(backButton_);
    toolbar->addWidget(forwardButton_);
    toolbar->addWidget(homeButton);

    auto* splitter = new QSplitter(this);
    tabs_ = new QTabWidget(splitter);

    contents_ = new QTreeWidget(tabs_);
    contents_->setHeaderHidden(true);
    tabs_->addTab(contents_, QStringLiteral("Contents"));

    auto* indexPage = new QWidget(tabs_);
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(4, 4, 4, 4);
    indexField_ = new QLineEdit(indexPage);
    indexField_->setPlaceholderText(QStringLiteral("Type a keyword"));
    index_ = new QListWidget(indexPage);
    indexLayout->addWidget(indexField_);
    indexLayout->addWidget(index_);
    tabs_->addTab(indexPage, QStringLiteral("Index"));

    // The search tab is optional, but Search() can be called without it: it tests results_ before
    // touching the list and returns the titles either way.
    if (engine.UseFullTextSearch) {
        auto* searchPage = new QWidget(tabs_);
        auto* searchLayout = new QVBoxLayout(searchPage);
        searchLayout->setContentsMargins(4, 4, 4, 4);
        auto* row = new QHBoxLayout();
        searchField_ = new QLineEdit(searchPage);
        searchField_->setPlaceholderText(QStringLiteral("Words to find"));
        auto* go = new QPushButton(QStringLiteral("Search"), searchPage);
        row->addWidget(searchField_);
        row->addWidget(go);
        results_ = new QListWidget(searchPage);
        searchLayout->addLayout(row);
        searchLayout->addWidget(results_);
        tabs_->addTab(searchPage, QStringLiteral("Search"));
        auto runSearch = [this] { Search(searchField_->text().toStdString()); };
        connect(go, &QPushButton::clicked, this, runSearch);
        connect(searchField_, &QLineEdit::returnPressed, this, runSearch);
        // A row's number is also its index in resultPages_, as Search fills both in the same
        // order. Enter arrives as itemActivated and a plain click as itemClicked, so both are
        // connected.
        connect(results_, &QListWidget::itemActivated, this,
                [this](QListWidgetItem* it) { OpenSearchResult(results_->row(it)); });
        connect(results_, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* it) { OpenSearchResult(results_->row(it)); });
    }

    browser_ = new BoundedBrowser(splitter);
    browser_->setFont(font);
    browser_->setOpenLinks(false);  // links are followed below, so other schemes go outside
    splitter->addWidget(tabs_);
    splitter->addWidget(browser_);
    // Extra width goes to the page; the tabs keep theirs when the window grows.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 580});
    setCentralWidget(splitter);

    connect(backButton_, &QToolButton::clicked, this, [this] { Back(); });
    connect(forwardButton_, &QToolButton::clicked, this, [this] { Forward(); });
    connect(homeButton, &QToolButton::clicked, this, [this] { Home(); });
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.isRelative() || url.isLocalFile()) {
            // An absolute URL passes through resolved() unchanged; a relative one is taken from
            // the page now shown.
            const QUrl target = browser_->source().resolved(url);
            if (url.path().isEmpty() && url.hasFragment()) {
                browser_->scrollToAnchor(url.fragment());
            } else {
                browser_->setSource(target);
            }
        } else {
            // Fully encoded, so spaces and non-ASCII characters reach the outside program as
            // percent escapes.
            OpenUrl(url.toString(QUrl::FullyEncoded).toStdString());
        }
    });
    // Links, Back, Forward, Home, list clicks and search results come together here once the new
    // page is loaded. Selecting the row in the contents does not load the page again, because only
    // itemClicked is connected to ShowPage, and a selection made by code does not emit it.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        selectInContents(CanonicalFile(url.toLocalFile()));
        applyHighlights();
        updateButtons();
    });
    connect(browser_, &QTextBrowser::historyChanged, this, [this] { updateButtons(); });
    connect(contents_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it, int) {
        // A category row carries no file, so clicking it opens no page.
        const QString file = it->data(0, kFileRole).toString();
        if (!file.isEmpty()) ShowPage(file.toStdString());
    });
    connect(contents_, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* it) { it->setIcon(0, engine_.IconCategoryOpen); });
    connect(contents_, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* it) { it->setIcon(0, engine_.IconCategory); });
    // An empty field matches the first row, since any text starts with the empty string. Text that
    // matches nothing leaves the current row as it is.
    connect(indexField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Jump to the first entry that starts with the typed text.
        for (int i = 0; i < index_->count(); ++i) {
            if (index_->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
                index_->setCurrentRow(i);
                index_->scrollToItem(index_->item(i), QAbstractItemView::PositionAtTop);
                return;
            }
        }
    });
    auto openIndexEntry = [this](QListWidgetItem* it) {
        const QString file = it->data(kFileRole).toString();
        if (!file.isEmpty()) ShowPage(file.toStdString());
    };
    connect(index_, &QListWidget::itemActivated, this, openIndexEntry);
    connect(index_, &QListWidget::itemClicked, this, openIndexEntry);

    // loadPages must come first: the other two build their lists from pages_. All three must
    // precede ShowPage, which selects the page's row in the contents.
    loadPages();
    buildContents();
    buildIndex();

    // With AutoSet only the stored size is used and the window system picks the position. With an
    // owner, placeBesideOwner then chooses the position anew, starting from the size set here.
    if (engine.AutoSet) {
        resize(UniHelpGlobals::UHelpWidth, UniHelpGlobals::UHelpHeight);
    } else {
        setGeometry(UniHelpGlobals::UHelpLeft, UniHelpGlobals::UHelpTop, UniHelpGlobals::UHelpWidth,
                    UniHelpGlobals::UHelpHeight);
    }
    if (owner_) {
        placeBesideOwner();
        owner_->installEventFilter(this);
    }
    ShowPage(pageFile);
}

HelpViewer::~HelpViewer() = default;

// Tries the four sides of the owner and keeps the one that gives the viewer the largest area; on a
// tie the earlier side wins, in the order right, left, below, above. With an owner of 400x300 at
// (100,100), an area of 1920x1040 at (0,0) and a size of 800x600, the right side starts at 499+1+8
// = 508 and fits the full size, so the result is 800x600 at (508,100). The left has only 92 pixels
// and is refused; below fits too, but is no larger.
QRect HelpViewer::PlaceBeside(const QRect& owner, const QSize& size, const QRect& area) {
    constexpr int kGap = 8;
    // Smaller than this and the contents and the page no longer sit side by side readably.
    const int minW = std::min(size.width(), 420), minH = std::min(size.height(), 260);
    const int w0 = std::min(size.width(), area.width()), h0 = std::min(size.height(), area.height());
    auto within = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
    enum class Side { Right, Left, Below, Above };
    QRect best;
    auto consider = [&](Side side, const QRect& room) {
        const int w = std::min(w0, room.width()), h = std::min(h0, room.height());
        // A side with no space gives a zero or negative room and is refused here. best starts as a
        // null rectangle of area 0, so the first usable side is taken. The product is 64-bit so
        // that large sizes cannot overflow.
        if (w < minW || h < minH || qint64(w) * h <= qint64(best.width()) * best.height()) return;
        QRect r(0, 0, w, h);
        switch (side) {
            case Side::Right:
                r.moveLeft(room.left());
                break;
            case Side::Left:
                r.moveRight(room.right());
                break;
            case Side::Below:
                r.moveTop(room.top());
                break;
            case Side::Above:
                r.moveBottom(room.bottom());
                break;
        }
        // Lined up with the owner's top or left edge, then pushed back inside the room. The +1 is
        // there because QRect's bottom() and right() are the last pixel inside: in a room ending
        // at 1039, a height of 600 may start no lower than 440.
        if (side == Side::Right || side == Side::Left)
            r.moveTop(within(owner.top(), room.top(), room.bottom() + 1 - h));
        else
            r.moveLeft(within(owner.left(), room.left(), room.right() + 1 - w));
        best = r;
    };
    consider(Side::Right, QRect(QPoint(owner.right() + 1 + kGap, area.top()), area.bottomRight()));
    consider(Side::Left, QRect(area.topLeft(), QPoint(owner.left() - 1 - kGap, area.bottom())));
    consider(Side::Below, QRect(QPoint(area.left(), owner.bottom() + 1 + kGap), area.bottomRight()));
    consider(Side::Above, QRect(area.topLeft(), QPoint(area.right(), owner.top() - 1 - kGap)));
    if (!best.isNull()) return best;
    // No room beside it anywhere: the screen's edge farther from it, so it covers the least.
    QRect r(0, 0, w0, h0);
    // For an owner spanning 200 to 1799 on a screen of 0 to 1919, 120 pixels are free on the right
    // and 200 on the left, so the viewer goes to the left edge. Equal gaps, as with a maximised
    // owner, choose the right: a width of 800 then starts at 1120.
    const bool right = area.right() - owner.right() >= owner.left() - area.left();
    r.moveLeft(right ? area.right() + 1 - w0 : area.left());
    r.moveTop(within(owner.top(), area.top(), area.bottom() + 1 - h0));
    return r;
}

void HelpViewer::placeBesideOwner() {
    QScreen* screen = owner_->screen() ? owner_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // Not yet framed by the window system: its frame is taken to be as large as its owner's.
    const QRect ownerFrame = owner_->frameGeometry(), ownerInner = owner_->geometry();
    // The thickness of the owner's frame on each side: a frame top at 100 with the inner top at
    // 130 gives a top margin of 30.
    const QMargins frame(ownerInner.left() - ownerFrame.left(), ownerInner.top() - ownerFrame.top(),
                         ownerFrame.right() - ownerInner.right(), ownerFrame.bottom() - ownerInner.bottom());
    // PlaceBeside works on outer rectangles, while size() and setGeometry leave the frame out, so
    // the frame is added before and removed after. With margins of 1, 30, 1 and 1, a viewer of
    // 800x600 is placed as 802x631 and set back to 800x600.
    const QSize outer = size().grownBy(frame);
    const QRect placed = PlaceBeside(ownerFrame, outer, screen->availableGeometry()).marginsRemoved(frame);
    setGeometry(placed);
}

bool HelpViewer::eventFilter(QObject* o, QEvent* e) {
    // The window it belongs to has gone (not only been minimised): so does the viewer.
    if (o == owner_ && e->type() == QEvent::Hide && !e->spontaneous()) close();
    // The event is only watched and goes on as usual. After close() this object still exists here,
    // because WA_DeleteOnClose defers the deletion.
    return QMainWindow::eventFilter(o, e);
}

// Reads the pages directly in the help folder, not those in subfolders. With no folder set the
// lists stay empty, though ShowPage can still show a page by its path.
void HelpViewer::loadPages() {
    pages_.clear();
    if (folder_.isEmpty()) return;
    const QDir dir(folder_);
    const QStringList files =
        dir.entryList({QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        Page p;
        p.file = CanonicalFile(dir.filePath(name));
        const QString html = ReadFileText(p.file);
        p.title = TitleOf(html, QFileInfo(name).completeBaseName());
        p.category = MetaContent(html, QStringLiteral("category"));
        // A missing order, or one that is not a whole number, leaves the page's default order.
        bool ok = false;
        const int order = MetaContent(html, QStringLiteral("order")).toInt(&ok);
        if (ok) p.order = order;
        // "print, , paper" gives the two keywords "print" and "paper": blank parts are dropped
        // after trimming too.
        for (const QString& k :
             MetaContent(html, QStringLiteral("keywords")).split(',', Qt::SkipEmptyParts)) {
            const QString t = k.trimmed();
            if (!t.isEmpty()) p.keywords << t;
        }
        pages_.push_back(std::move(p));
    }
    // By order first, then by title regardless of case. Pages equal in both stay in file name
    // order, because the sort is stable and the folder was listed by name. Contents, index and
    // search ties all inherit this order.
    std::stable_sort(pages_.begin(), pages_.end(), [](const Page& a, const Page& b) {
        if (a.order != b.order) return a.order < b.order;
        return QString::compare(a.title, b.title, Qt::CaseInsensitive) < 0;
    });
}

// Categories appear in the order of their first page, so a low page order also moves its category
// up. Names are compared exactly: "Basics" and "basics" make two categories. Pages without a
// category stand at the top level among them.
void HelpViewer::buildContents() {
    contents_->clear();
    // Only a lookup while building; the rows themselves belong to the tree.
    std::vector<std::pair<QString, QTreeWidgetItem*>> books;
    for (const Page& p : pages_) {
        QTreeWidgetItem* parent = nullptr;
        if (!p.category.isEmpty()) {
            auto it = std::find_if(books.begin(), books.end(),
                                   [&](const auto& b) { return b.first == p.category; });
            if (it == books.end()) {
                auto* book = new QTreeWidgetItem(contents_, QStringList{p.category});
                book->setIcon(0, engine_.IconCategory);
                books.emplace_back(p.category, book);
                parent = book;
            } else {
                parent = it->second;
            }
        }
        auto* item = parent ? new QTreeWidgetItem(parent, QStringList{p.title})
                            : new QTreeWidgetItem(contents_, QStringList{p.title});
        item->setIcon(0, engine_.IconPage);
        item->setData(0, kFileRole, p.file);
    }
}

void HelpViewer::buildIndex() {
    index_->clear();
    struct Entry {
        QString keyword, file, title;
    };
    std::vector<Entry> entries;
    for (const Page& p : pages_)
        for (const QString& k : p.keywords) entries.push_back({k, p.file, p.title});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return QString::compare(a.keyword, b.keyword, Qt::CaseInsensitive) < 0;
    });
    for (size_t i = 0; i < entries.size(); ++i) {
        // Sorting has put equal keywords next to each other, so looking at both neighbours is
        // enough. "Print" on page A and "print" on page B become "Print (A)" and "print (B)".
        const bool shared =
            (i > 0 && entries[i - 1].keyword.compare(entries[i].keyword, Qt::CaseInsensitive) == 0) ||
            (i + 1 < entries.size() &&
             entries[i + 1].keyword.compare(entries[i].keyword, Qt::CaseInsensitive) == 0);
        // A keyword of several pages gets one row per page, named after the page.
        auto* item = new QListWidgetItem(
            shared ? entries[i].keyword + QStringLiteral(" (") + entries[i].title + QStringLiteral(")")
                   : entries[i].keyword,
            index_);
        item->setData(kFileRole, entries[i].file);
    }
}

// Expects a path from CanonicalFile. The pointer goes into pages_ and is valid only until
// loadPages fills it again; null when the page is not listed.
const HelpViewer::Page* HelpViewer::pageFor(const QString& file) const {
    for (const Page& p : pages_)
        if (p.file == file) return &p;
    return nullptr;
}

// Canonical like Page::file, so the two can be compared directly; empty before a page has been
// set.
std::string HelpViewer::CurrentPage() const {
    if (browser_->source().isEmpty()) return {};
    return CanonicalFile(browser_->source().toLocalFile()).toStdString();
}

bool HelpViewer::CanGoBack() const { return browser_->isBackwardAvailable(); }
bool HelpViewer::CanGoForward() const { return browser_->isForwardAvailable(); }
void HelpViewer::Back() { browser_->backward(); }
void HelpViewer::Forward() { browser_->forward(); }
void HelpViewer::Home() {
    if (!home_.isEmpty()) ShowPage(home_.toStdString());
}

// A relative path is taken from the working folder, not the help folder, so a bare page name must
// first go through HelpEngine::PageFile, as the home page does.
void HelpViewer::ShowPage(const std::string& pageFile) {
    // A page that is missing or cannot be read shows a short page that says so.
    browser_->setSource(QUrl::fromLocalFile(CanonicalFile(QString::fromStdString(pageFile))));
}

// Walks depth first, so each category's title is followed by the titles of its pages, in the order
// shown.
std::vector<std::string> HelpViewer::ContentsTitles() const {
    std::vector<std::string> out;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
        out.push_back(it->text(0).toStdString());
        for (int i = 0; i < it->childCount(); ++i) walk(it->child(i));
    };
    for (int i = 0; i < contents_->topLevelItemCount(); ++i) walk(contents_->topLevelItem(i));
    return out;
}

std::vector<std::string> HelpViewer::IndexEntries() const {
    std::vector<std::string> out;
    for (const Page& p : pages_)
        for (const QString& k : p.keywords) out.push_back(k.toStdString());
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) <
               0;
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The whole keyword must match, regardless of case: "print" finds "Print" but not "printer". The
// files come in contents order.
std::vector<std::string> HelpViewer::IndexPages(const std::string& keyword) const {
    std::vector<std::string> out;
    const QString k = QString::fromStdString(keyword);
    for (const Page& p : pages_)
        if (p.keywords.contains(k, Qt::CaseInsensitive)) out.push_back(p.file.toStdString());
    return out;
}

// A page must hold every word to be found, and pages with more hits come first. For "print page",
// one with 3 and 2 occurrences scores 5, while one with 9 "print" and no "page" is left out. A
// blank query clears the earlier results and finds nothing.
std::vector<std::string> HelpViewer::Search(const std::string& words) {
    const QStringList terms = QString::fromStdString(words).toLower().split(
        QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Kept for the marks that applyHighlights sets when a result is opened later.
    highlightWords_ = terms;
    resultPages_.clear();
    std::vector<std::pair<int, int>> ranked;  // (hits, page)
    if (!terms.isEmpty()) {
        for (size_t i = 0; i < pages_.size(); ++i) {
            Page& p = pages_[i];
            // The text is made on the first search and kept in the page, so later searches read no
            // files. The line break after the title keeps it from being empty even for an
            // unreadable page, which is therefore not read again.
            if (p.plain.isEmpty()) {
                QTextDocument d;
                d.setHtml(ReadFileText(p.file));
                p.plain = (p.title + QLatin1Char('\n') + d.toPlainText()).toLower();
            }
            int hits = 0;
            bool all = true;
            for (const QString& t : terms) {
                // Counts parts of words too: "print" is also found in "printer". Both sides are in
                // lower case, so case does not matter.
                const int n = static_cast<int>(p.plain.count(t));
                if (n == 0) {
                    all = false;
                    break;
                }
                hits += n;
            }
            if (all) ranked.emplace_back(hits, static_cast<int>(i));
        }
    }
    // Stable, so pages with equally many hits stay in contents order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> titles;
    if (results_) results_->clear();
    for (const auto& r : ranked) {
        resultPages_.push_back(r.second);
        titles.push_back(pages_[static_cast<size_t>(r.second)].title.toStdString());
        if (results_) results_->addItem(pages_[static_cast<size_t>(r.second)].title);
    }
    // This row matches no entry of resultPages_, so OpenSearchResult ignores it, and without flags
    // it cannot be selected.
    if (results_ && ranked.empty() && !terms.isEmpty()) {
        auto* none = new QListWidgetItem(QStringLiteral("No page holds these words."), results_);
        none->setFlags(Qt::NoItemFlags);
    }
    return titles;
}

void HelpViewer::OpenSearchResult(int i) {
    if (i < 0 || i >= static_cast<int>(resultPages_.size())) return;
    const Page& p = pages_[static_cast<size_t>(resultPages_[static_cast<size_t>(i)])];
    // Must be asked before ShowPage, which changes the current page.
    const bool same = CurrentPage() == p.file.toStdString();
    // Set before ShowPage, because setSource emits sourceChanged before it returns and the
    // handler's applyHighlights uses up the flag.
    highlightPending_ = engine_.ShowSearchHighlights;
    ShowPage(p.file.toStdString());
    if (same) applyHighlights();  // the page did not change, so no source change follows
}

int HelpViewer::HighlightCount() const { return highlightCount_; }

// The marks are made once per opened result. On any other page change the flag is off and the
// empty list set at the end clears the old marks.
void HelpViewer::applyHighlights() {
    QList<QTextEdit::ExtraSelection> marks;
    if (highlightPending_) {
        QTextCharFormat fmt;
        fmt.setBackground(QColor(255, 236, 120));
        for (const QString& w : highlightWords_) {
            // Each search starts after the previous match, so the loop moves on until find returns
            // a null cursor. The words are in lower case, but find ignores case by default and
            // also marks "Print" for "print".
            QTextCursor c(browser_->document());
            while (true) {
                c = browser_->document()->find(w, c);
                if (c.isNull()) break;
                QTextEdit::ExtraSelection sel;
                sel.cursor = c;
                sel.format = fmt;
                marks.append(sel);
            }
        }
        highlightPending_ = false;
        if (!marks.isEmpty()) {
            // Scroll to the first mark without selecting it.
            QTextCursor at(browser_->document());
            // Marks are gathered word by word, so the first is the earliest match of the first
            // word found, not always the topmost one: for "paper print" the page scrolls to
            // "paper" even if a "print" stands above it.
            at.setPosition(marks.first().cursor.selectionStart());
            browser_->setTextCursor(at);
            browser_->ensureCursorVisible();
        }
    }
    highlightCount_ = static_cast<int>(marks.size());
    // Replaces the previous marks. Extra selections are drawn over the text and leave the document
    // itself unchanged.
    browser_->setExtraSelections(marks);
}

void HelpViewer::selectInContents(const QString& file) {
    QTreeWidgetItemIterator it(contents_);
    while (*it) {
        if ((*it)->data(0, kFileRole).toString() == file) {
            contents_->setCurrentItem(*it);
            return;
        }
        ++it;
    }
    // A page not in the list, such as one outside the help folder, clears the selection, so no
    // other page looks like the current one.
    contents_->setCurrentItem(nullptr);
}

void HelpViewer::updateButtons() {
    backButton_->setEnabled(browser_->isBackwardAvailable());
    forwardButton_->setEnabled(browser_->isForwardAvailable());
}

void HelpViewer::storeGeometry() {
    // Beside a modal window it stands where that window puts it; the next viewer's place is not
    // that one.
    if (!isVisible() || owner_) return;
    // geometry() leaves the window frame out, just as the constructor's setGeometry expects; with
    // the frame included, the window would shift each time it is reopened.
    const QRect g = geometry();
    UniHelpGlobals::UHelpLeft = g.x();
    UniHelpGlobals::UHelpTop = g.y();
    UniHelpGlobals::UHelpWidth = g.width();
    UniHelpGlobals::UHelpHeight = g.height();
}

// Also stored when the window loses the focus, so a recent place is known even if the viewer is
// later deleted without being closed.
bool HelpViewer::event(QEvent* e) {
    if (e->type() == QEvent::WindowDeactivate) storeGeometry();
    return QMainWindow::event(e);
}

void HelpViewer::closeEvent(QCloseEvent* e) {
    // The window is still visible while its close event is handled, which storeGeometry requires;
    // once it is hidden, nothing would be stored.
    storeGeometry();
    QMainWindow::closeEvent(e);
}

}  // namespace platform
