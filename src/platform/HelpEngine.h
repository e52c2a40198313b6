#pragma once
// Help viewer: shows the HTML pages of a help folder in its own window, with a contents
// tree, a keyword index, full-text search and back/forward history.
//
// Pages are plain .htm/.html files of the help folder. The viewer reads from each page:
//   <title>                                   its name in the contents and search results
//   <meta name="category" content="...">      the contents book it sits in (none: top level)
//   <meta name="order" content="N">           its place in the contents (then by title)
//   <meta name="keywords" content="a, b, c">  its entries in the index
// Links between pages work as in a browser; links to other schemes open in the system's
// browser. Every page and picture is read within a bound, and only from a regular file: a page
// that cannot be read (a device, a pipe, a file far too large) shows a short page that names it
// and says why.
#include <QIcon>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace platform {

class HelpViewer;

class HelpEngine {
public:
    HelpEngine();
    ~HelpEngine();
    HelpEngine(const HelpEngine&) = delete;
    HelpEngine& operator=(const HelpEngine&) = delete;

    // Settings. With AutoSet off, each new viewer takes its place and size from the
    // UniHelpGlobals geometry values; with it on, the viewer places itself.
    bool AutoSet = true;
    QIcon IconCategory;      // closed book in the contents
    QIcon IconCategoryOpen;  // open book
    QIcon IconPage;          // page
    std::string FontName = "Arial";
    std::string AltFont = "Helvetica";  // used when FontName is not installed
    int FontSize = 11;                  // points, shown as pixels like every design size
    bool UseFullTextSearch = true;      // offer the Search tab
    bool ShowSearchHighlights = true;   // mark the search words on a page opened from a result
    bool ShowPrintButton = false;       // no printing is offered either way
    bool UseVirtualVolume = false;      // pages are always plain files of HelpFolder
    std::string PrintSettings;
    std::string HelpFolder;  // ends with "/"
    std::string HomePage;    // file name within HelpFolder
    std::string HelpTitle;   // the viewer window's title

    // Path of a page of the help folder.
    std::string PageFile(const std::string& name) const;

    // Closes a viewer that is open and opens a new one showing the page file.
    void Run(const std::string& pageFile);

    // The open viewer window, or nullptr.
    HelpViewer* Viewer() const;
    void CloseViewer();

private:
    QPointer<HelpViewer> viewer_;
};

}  // namespace platform

// The help kit's globals: the one engine of the run and the place and size of the next
// viewer. A viewer writes its place and size back here when it is deactivated or closed.
namespace UniHelpGlobals {
inline std::unique_ptr<platform::HelpEngine> UniHelp;
inline int UHelpWidth = 800;
inline int UHelpHeight = 400;
inline int UHelpTop = 100;
inline int UHelpLeft = 100;
}  // namespace UniHelpGlobals
