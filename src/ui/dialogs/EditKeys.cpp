#include "ui/dialogs/EditKeys.h"

#include <Qt>
#include <cctype>

#include "platform/Services.h"

namespace dialogs {

char CommandEditLetter(const std::string& key, int qtKey) {
    if (!platform::ControlKeyDown()) return 0;
    if (qtKey == Qt::Key_A) return 'a';
    if (qtKey == Qt::Key_C) return 'c';
    if (qtKey == Qt::Key_X) return 'x';
    // With Ctrl held the key text is often a control character; fall back to it only when printable.
    if (key.size() == 1) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
        if (c == 'a' || c == 'c' || c == 'x') return c;
    }
    return 0;
}

}  // namespace dialogs
