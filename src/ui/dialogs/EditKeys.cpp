/*
 * Turns Ctrl key presses and contextual clicks on a log into copy, cut, delete and select-all. The
 * functions keep no state of their own: the selection is read from the log at each event, and text
 * is taken out only through the caller's removeSelection.
 */
#include "ui/dialogs/EditKeys.h"

#include <Qt>
#include <cctype>

#include "platform/Control.h"
#include "platform/ContextMenu.h"
#include "platform/Services.h"

namespace dialogs {

char CommandEditLetter(const std::string& key, int qtKey) {
    if (!platform::ControlKeyDown()) return 0;
    if (qtKey == Qt::Key_A) return 'a';
    if (qtKey == Qt::Key_C) return 'c';
    if (qtKey == Qt::Key_X) return 'x';
    // With Ctrl held the key text is often a control character; fall back to it only when printable.
    if (key.size() == 1) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF. "C" gives 'c', while the control character 3 stays 3 and matches
        // nothing.
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
        if (c == 'a' || c == 'c' || c == 'x') return c;
    }
    return 0;
}

bool ReadOnlyLogKeyDown(platform::TextArea& log, const std::string& key, int qtKey,
                        const std::function<void()>& removeSelection) {
    const char letter = CommandEditLetter(key, qtKey);
    if (letter == 0) return false;
    if (log.SelLength() > 0) {
        if (letter == 'a') {
            log.SelectAll();
        } else if (letter == 'c') {
            log.Copy();
        } else {
            // Only 'x' gets here. The copy must come first, while the text is still in the log.
            log.Copy();
            removeSelection();
        }
    }
    // The toolkit's own Ctrl-A/C would otherwise act again, even with nothing selected.
    return true;
}

bool ReadOnlyLogMouseDown(platform::TextArea& log, bool contextual, const std::function<void()>& removeSelection) {
    if (!contextual) return false;
    const bool any = log.SelLength() > 0;
    // The case numbers are positions in this list, so reordering the items means renumbering the
    // cases.
    switch (platform::ShowContextMenu({{"Copy", any}, {"Cut", any}, {"Delete", any}})) {
        case 0:
            log.Copy();
            break;
        case 1:
            log.Copy();
            removeSelection();
            break;
        case 2:
            removeSelection();
            break;
        default:
            break;
    }
    return true;
}

}  // namespace dialogs
