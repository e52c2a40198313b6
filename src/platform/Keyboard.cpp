// The application-wide key filter: records which keys are held (for the keyboard-state
// queries) and routes key presses in our windows: the window's KeyDown first, then the
// focused control's KeyDown, then the widget itself, and finally Escape and Return to the
// window's cancel and default buttons.
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QWidget>
#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "platform/Control.h"
#include "platform/Internal.h"
#include "platform/Services.h"
#include "platform/Window.h"

namespace platform {

using detail::guarded;
using detail::keyText;
using detail::ss;

namespace {

// The Parts name keys by the classic Mac virtual key codes of the ANSI key positions. Each
// maps to the Linux input code of the same position (X11 and Wayland report it + 8 as the
// native scan code) and to the Qt key that position gives on a US layout (used when the
// platform reports no scan code, such as the offscreen platform of the tests).
struct KeyEntry {
    int mac;
    int evdev;
    int evdev2;  // the right-hand twin of a modifier, else 0
    int qt;
};

constexpr int KP = int(Qt::KeypadModifier);

const KeyEntry kKeys[] = {
    {0x00, 30, 0, Qt::Key_A},
    {0x01, 31, 0, Qt::Key_S},
    {0x02, 32, 0, Qt::Key_D},
    {0x03, 33, 0, Qt::Key_F},
    {0x04, 35, 0, Qt::Key_H},
    {0x05, 34, 0, Qt::Key_G},
    {0x06, 44, 0, Qt::Key_Z},
    {0x07, 45, 0, Qt::Key_X},
    {0x08, 46, 0, Qt::Key_C},
    {0x09, 47, 0, Qt::Key_V},
    {0x0A, 86, 0, Qt::Key_section},
    {0x0B, 48, 0, Qt::Key_B},
    {0x0C, 16, 0, Qt::Key_Q},
    {0x0D, 17, 0, Qt::Key_W},
    {0x0E, 18, 0, Qt::Key_E},
    {0x0F, 19, 0, Qt::Key_R},
    {0x10, 21, 0, Qt::Key_Y},
    {0x11, 20, 0, Qt::Key_T},
    {0x12, 2, 0, Qt::Key_1},
    {0x13, 3, 0, Qt::Key_2},
    {0x14, 4, 0, Qt::Key_3},
    {0x15, 5, 0, Qt::Key_4},
    {0x16, 7, 0, Qt::Key_6},
    {0x17, 6, 0, Qt::Key_5},
    {0x18, 13, 0, Qt::Key_Equal},
    {0x19, 10, 0, Qt::Key_9},
    {0x1A, 8, 0, Qt::Key_7},
    {0x1B, 12, 0, Qt::Key_Minus},
    {0x1C, 9, 0, Qt::Key_8},
    {0x1D, 11, 0, Qt::Key_0},
    {0x1E, 27, 0, Qt::Key_BracketRight},
    {0x1F, 24, 0, Qt::Key_O},
    {0x20, 22, 0, Qt::Key_U},
    {0x21, 26, 0, Qt::Key_BracketLeft},
    {0x22, 23, 0, Qt::Key_I},
    {0x23, 25, 0, Qt::Key_P},
    {0x24, 28, 0, Qt::Key_Return},
    {0x25, 38, 0, Qt::Key_L},
    {0x26, 36, 0, Qt::Key_J},
    {0x27, 40, 0, Qt::Key_Apostrophe},
    {0x28, 37, 0, Qt::Key_K},
    {0x29, 39, 0, Qt::Key_Semicolon},
    {0x2A, 43, 0, Qt::Key_Backslash},
    {0x2B, 51, 0, Qt::Key_Comma},
    {0x2C, 53, 0, Qt::Key_Slash},
    {0x2D, 49, 0, Qt::Key_N},
    {0x2E, 50, 0, Qt::Key_M},
    {0x2F, 52, 0, Qt::Key_Period},
    {0x30, 15, 0, Qt::Key_Tab},
    {0x31, 57, 0, Qt::Key_Space},
    {0x32, 41, 0, Qt::Key_QuoteLeft},
    {0x33, 14, 0, Qt::Key_Backspace},
    {0x35, 1, 0, Qt::Key_Escape},
    {0x37, 29, 97, Qt::Key_Control},  // Command: Ctrl here
    {0x38, 42, 0, Qt::Key_Shift},
    {0x39, 58, 0, Qt::Key_CapsLock},
    {0x3A, 56, 0, Qt::Key_Alt},
    {0x3B, 125, 0, Qt::Key_Meta},
    {0x3C, 54, 0, Qt::Key_Shift},
    {0x3D, 100, 0, Qt::Key_AltGr},
    {0x3E, 126, 0, Qt::Key_Meta},
    {0x40, 187, 0, Qt::Key_F17},
    {0x41, 83, 0, Qt::Key_Period | KP},
    {0x43, 55, 0, Qt::Key_Asterisk | KP},
    {0x45, 78, 0, Qt::Key_Plus | KP},
    {0x47, 69, 0, Qt::Key_NumLock},
    {0x48, 115, 0, Qt::Key_VolumeUp},
    {0x49, 114, 0, Qt::Key_VolumeDown},
    {0x4A, 113, 0, Qt::Key_VolumeMute},
    {0x4B, 98, 0, Qt::Key_Slash | KP},
    {0x4C, 96, 0, Qt::Key_Enter | KP},
    {0x4E, 74, 0, Qt::Key_Minus | KP},
    {0x4F, 188, 0, Qt::Key_F18},
    {0x50, 189, 0, Qt::Key_F19},
    {0x51, 117, 0, Qt::Key_Equal | KP},
    {0x52, 82, 0, Qt::Key_0 | KP},
    {0x53, 79, 0, Qt::Key_1 | KP},
    {0x54, 80, 0, Qt::Key_2 | KP},
    {0x55, 81, 0, Qt::Key_3 | KP},
    {0x56, 75, 0, Qt::Key_4 | KP},
    {0x57, 76, 0, Qt::Key_5 | KP},
    {0x58, 77, 0, Qt::Key_6 | KP},
    {0x59, 71, 0, Qt::Key_7 | KP},
    {0x5A, 190, 0, Qt::Key_F20},
    {0x5B, 72, 0, Qt::Key_8 | KP},
    {0x5C, 73, 0, Qt::Key_9 | KP},
    {0x60, 63, 0, Qt::Key_F5},
    {0x61, 64, 0, Qt::Key_F6},
    {0x62, 65, 0, Qt::Key_F7},
    {0x63, 61, 0, Qt::Key_F3},
    {0x64, 66, 0, Qt::Key_F8},
    {0x65, 67, 0, Qt::Key_F9},
    {0x67, 87, 0, Qt::Key_F11},
    {0x69, 183, 0, Qt::Key_F13},
    {0x6A, 186, 0, Qt::Key_F16},
    {0x6B, 184, 0, Qt::Key_F14},
    {0x6D, 68, 0, Qt::Key_F10},
    {0x6F, 88, 0, Qt::Key_F12},
    {0x71, 185, 0, Qt::Key_F15},
    {0x72, 110, 0, Qt::Key_Insert},  // Help: Insert here
    {0x73, 102, 0, Qt::Key_Home},
    {0x74, 104, 0, Qt::Key_PageUp},
    {0x75, 111, 0, Qt::Key_Delete},
    {0x76, 62, 0, Qt::Key_F4},
    {0x77, 107, 0, Qt::Key_End},
    {0x78, 60, 0, Qt::Key_F2},
    {0x79, 109, 0, Qt::Key_PageDown},
    {0x7A, 59, 0, Qt::Key_F1},
    {0x7B, 105, 0, Qt::Key_Left},
    {0x7C, 106, 0, Qt::Key_Right},
    {0x7D, 108, 0, Qt::Key_Down},
    {0x7E, 103, 0, Qt::Key_Up},
};

const KeyEntry* entryFor(int keyCode) {
    for (const auto& e : kKeys)
        if (e.mac == keyCode) return &e;
    return nullptr;
}

// X11 and Wayland (xkb) report the Linux input code + 8.
constexpr int kXkbOffset = 8;

// The key code of a key event's position (its native scan code where the system reports one,
// else its Qt key); -1 for a key the table does not know.
int keyCodeOf(quint32 scanCode, int qtKey) {
    for (const auto& e : kKeys) {
        if (scanCode) {
            const int code = int(scanCode) - kXkbOffset;
            if (code == e.evdev || (e.evdev2 && code == e.evdev2)) return e.mac;
        } else if (e.qt == qtKey) {
            return e.mac;
        }
    }
    return -1;
}

// Key presses kept for TakeKeyPresses: a few ticks' worth of fast typing, so nobody's taking
// them leaves no growing record.
constexpr size_t kKeptPresses = 16;

class AppFilter : public QObject {
public:
    // Held keys: by native scan code (the key's position) and, for events without one, by Qt key.
    std::map<quint32, int> heldScan;
    std::set<int> heldQt;

    bool held(int qtKey) const {
        if (heldQt.count(qtKey)) return true;
        for (const auto& [sc, k] : heldScan)
            if (k == qtKey) return true;
        return false;
    }

    // The modifiers as the window system last told them, kept from the input events the
    // program receives anyway, so a check every few milliseconds costs no trip to the server.
    Qt::KeyboardModifiers modifiers() const { return modifiers_; }

    // Presses since the last TakeKeyPresses, oldest first.
    std::deque<KeyPress> presses;

    bool heldPosition(const KeyEntry& e) const {
        for (const auto& [sc, k] : heldScan) {
            const int code = int(sc) - kXkbOffset;
            if (code == e.evdev || (e.evdev2 && code == e.evdev2)) return true;
        }
        return heldQt.count(e.qt) > 0;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
            case QEvent::KeyPress:
                record(static_cast<QKeyEvent*>(e), true);
                return routeKeyPress(o, static_cast<QKeyEvent*>(e));
            case QEvent::ShortcutOverride:
                // A key that runs a menu shortcut never arrives as a key press; it is held all the same.
                record(static_cast<QKeyEvent*>(e), true);
                return false;
            case QEvent::KeyRelease:
                record(static_cast<QKeyEvent*>(e), false);
                return false;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
                // Every pointer event carries the modifiers held at that moment.
                modifiers_ = static_cast<QInputEvent*>(e)->modifiers() & kTracked;
                return false;
            case QEvent::ApplicationDeactivate:
                // Releases while another program has the keyboard are never seen.
                heldScan.clear();
                heldQt.clear();
                presses.clear();
                modifiers_ = {};
                return false;
            case QEvent::ApplicationActivate:
                // A modifier pressed while another program had the keyboard: asked once, here.
                modifiers_ = liveQuery() ? QGuiApplication::queryKeyboardModifiers() & kTracked
                                         : Qt::KeyboardModifiers{};
                return false;
            default:
                return false;
        }
    }

private:
    std::vector<QEvent*> resending_;
    bool scanCodes_ = false;

    static constexpr Qt::KeyboardModifiers kTracked{Qt::ControlModifier | Qt::ShiftModifier |
                                                    Qt::AltModifier | Qt::MetaModifier};
    Qt::KeyboardModifiers modifiers_;

    // The window system can be asked for its modifier state on X11 and Wayland; elsewhere (the
    // offscreen platform) only what the events say counts.
    static bool liveQuery() {
        static const bool live = QGuiApplication::platformName() == "xcb" ||
                                 QGuiApplication::platformName().startsWith("wayland");
        return live;
    }

    static Qt::KeyboardModifier modifierOf(int key) {
        switch (key) {
            case Qt::Key_Control: return Qt::ControlModifier;
            case Qt::Key_Shift: return Qt::ShiftModifier;
            case Qt::Key_Alt: return Qt::AltModifier;
            case Qt::Key_Meta: return Qt::MetaModifier;
            default: return Qt::NoModifier;
        }
    }

    // The last release taken, to know the press of a repeat that Qt did not mark as one.
    struct Release {
        quint32 scanCode = 0;
        int key = 0;
        quint64 time = 0;
    };
    Release lastRelease_;

    // The X server repeats a held key as a release and a press with one time stamp. Qt marks
    // both as repeats only when it finds the press already waiting behind the release; when the
    // press has not reached the program yet, both come unmarked, and the press would count as a
    // new one, acting after the key has long been let go.
    bool repeatOfLastRelease(quint32 sc, int k, quint64 time) const {
        return time != 0 && lastRelease_.time == time && lastRelease_.scanCode == sc && lastRelease_.key == k;
    }

    void record(QKeyEvent* ke, bool down) {
        if (!down && ke->isAutoRepeat()) return;
        if (std::find(resending_.begin(), resending_.end(), ke) != resending_.end()) return;
        // A key event's modifiers are those held before it; a modifier's own press or release
        // changes its bit after.
        Qt::KeyboardModifiers mods = ke->modifiers() & kTracked;
        if (const Qt::KeyboardModifier own = modifierOf(ke->key())) mods.setFlag(own, down);
        modifiers_ = mods;
        int k = ke->key();
        if (ke->modifiers() & Qt::KeypadModifier) k |= KP;
        const quint32 sc = ke->nativeScanCode();
        const quint64 time = ke->timestamp();
        // A key held down repeats; only its first press is a press.
        const bool repeat = down && (ke->isAutoRepeat() || repeatOfLastRelease(sc, k, time));
        if (sc) {
            scanCodes_ = true;
            if (down) {
                // Held already also by the check Qt itself made of this press, without its position.
                if (!repeat && !heldScan.count(sc) && !heldQt.count(k)) pressed(keyCodeOf(sc, k), mods);
                heldScan[sc] = k;
            } else {
                heldScan.erase(sc);
                heldQt.erase(k);
                lastRelease_ = {sc, k, time};
            }
        } else if (scanCodes_) {
            // Where the system reports positions, an event without one was made by Qt itself
            // (a shortcut check); only releases are taken from it.
            if (!down) heldQt.erase(k);
        } else {
            if (down) {
                if (!repeat && !heldQt.count(k)) pressed(keyCodeOf(0, k), mods);
                heldQt.insert(k);
            } else {
                heldQt.erase(k);
                lastRelease_ = {0, k, time};
            }
        }
    }

    // A key that was not held is pressed (its repeats, and the shortcut check before its key
    // event, find it held already).
    void pressed(int keyCode, Qt::KeyboardModifiers mods) {
        if (keyCode < 0) return;
        presses.push_back({keyCode, mods.testFlag(Qt::ControlModifier), mods.testFlag(Qt::ShiftModifier)});
        while (presses.size() > kKeptPresses) presses.pop_front();
    }

    bool routeKeyPress(QObject* o, QKeyEvent* ke) {
        if (!o->isWidgetType()) return false;
        if (std::find(resending_.begin(), resending_.end(), ke) != resending_.end()) return false;
        auto* w = static_cast<QWidget*>(o);
        Window* win = detail::windowForWidget(w);
        if (!win || win->IsClosed()) return false;
        const std::string text = keyText(ke);
        const int key = ke->key();
        if (win->KeyDown && guarded("Window.KeyDown", [&] { return win->KeyDown(text, key); })) {
            ke->accept();
            return true;
        }
        Control* c = detail::controlForWidget(w);
        if (c && c->KeyDown && guarded("Control.KeyDown", [&] { return c->KeyDown(text, key); })) {
            ke->accept();
            return true;
        }
        // Deliver it ourselves (with the usual propagation to the parents) to learn whether
        // any widget took it.
        resending_.push_back(ke);
        ke->accept();
        QCoreApplication::sendEvent(o, ke);
        resending_.erase(std::find(resending_.begin(), resending_.end(), ke));
        if (!ke->isAccepted() && !win->IsClosed()) pressWindowButton(win, key);
        // Delivered in full: stop Qt from propagating it a second time.
        ke->accept();
        return true;
    }

    static void pressWindowButton(Window* win, int key) {
        const bool escape = key == Qt::Key_Escape;
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (!escape && !enter) return;
        for (const auto& c : win->Controls()) {
            auto* b = dynamic_cast<PushButton*>(c.get());
            if (!b || !b->Usable() || !b->Shown()) continue;
            if ((escape && b->Cancel()) || (enter && b->Default())) {
                b->Push();
                return;
            }
        }
    }
};

AppFilter* gFilter = nullptr;

}  // namespace

namespace detail {

// Key texts as the program's handlers expect them: the navigation keys have the classic
// control-character codes, and with Ctrl (the Command key) held a letter is the letter
// itself rather than a control character.
std::string keyText(const QKeyEvent* ke) {
    switch (ke->key()) {
        case Qt::Key_Left:
            return "\x1c";
        case Qt::Key_Right:
            return "\x1d";
        case Qt::Key_Up:
            return "\x1e";
        case Qt::Key_Down:
            return "\x1f";
        case Qt::Key_Backspace:
            return "\x08";
        case Qt::Key_Delete:
            return "\x7f";
        case Qt::Key_Home:
            return "\x01";
        case Qt::Key_End:
            return "\x04";
        case Qt::Key_PageUp:
            return "\x0b";
        case Qt::Key_PageDown:
            return "\x0c";
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return "\r";
        case Qt::Key_Tab:
            return "\t";
        case Qt::Key_Escape:
            return "\x1b";
        default:
            break;
    }
    if ((ke->modifiers() & Qt::ControlModifier) && ke->key() >= Qt::Key_A && ke->key() <= Qt::Key_Z) {
        const char letter = char('a' + (ke->key() - Qt::Key_A));
        return std::string(1, (ke->modifiers() & Qt::ShiftModifier) ? char(letter - 'a' + 'A') : letter);
    }
    return ss(ke->text());
}

}  // namespace detail

namespace {}  // namespace

namespace detail {

// Fusion, with a scroll bar handle darker than its track. Fusion's own handle is lighter than
// the track, so where little is hidden the short dark track at the far end reads as the handle:
// a text shown from its top looked scrolled to its end.
class ProgramStyle : public QProxyStyle {
public:
    ProgramStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                            const QWidget* w) const override {
        QProxyStyle::drawComplexControl(cc, opt, p, w);
        if (cc != CC_ScrollBar) return;
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(opt);
        if (!bar || !(bar->subControls & SC_ScrollBarSlider) || bar->maximum == bar->minimum) return;
        const QRect handle = subControlRect(cc, bar, SC_ScrollBarSlider, w).adjusted(2, 2, -2, -2);
        if (handle.isEmpty()) return;
        QColor fill = bar->palette.color(QPalette::Mid);
        if (bar->state & State_Sunken && bar->activeSubControls & SC_ScrollBarSlider) fill = fill.darker(115);
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(QPen(bar->palette.color(QPalette::Dark), 1));
        p->setBrush(fill);
        p->drawRoundedRect(QRectF(handle).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p->restore();
    }
};

void ensureAppSetUp() {
    if (gFilter || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // Fusion looks the same everywhere, also under the offscreen platform and Xvfb.
    QApplication::setStyle(new ProgramStyle());
    gFilter = new AppFilter();
    gFilter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(gFilter);
}

}  // namespace detail

void InstallKeyRecorder() { detail::ensureAppSetUp(); }

namespace {
// A modifier counts as held when the last event said so or its key's press was recorded (one
// of a left and right pair may still be down when the other is released).
bool systemModifier(Qt::KeyboardModifier m) { return gFilter && (gFilter->modifiers() & m); }
}  // namespace

bool ControlKeyDown() {
    if (systemModifier(Qt::ControlModifier)) return true;
    return gFilter && gFilter->held(Qt::Key_Control);
}

bool ShiftKeyDown() {
    if (systemModifier(Qt::ShiftModifier)) return true;
    return gFilter && gFilter->held(Qt::Key_Shift);
}

bool OptionKeyDown() {
    if (systemModifier(Qt::AltModifier)) return true;
    return gFilter && gFilter->held(Qt::Key_Alt);
}

int QtKeyForKeyCode(int keyCode) {
    const KeyEntry* e = entryFor(keyCode);
    return e ? e->qt : 0;
}

bool AsyncKeyDown(int keyCode) {
    const KeyEntry* e = entryFor(keyCode);
    if (!e || !gFilter) return false;
    // The modifier keys are also known from the system's own state.
    if (e->qt == Qt::Key_Control) return ControlKeyDown();
    if (e->qt == Qt::Key_Shift) return ShiftKeyDown() || gFilter->heldPosition(*e);
    return gFilter->heldPosition(*e);
}

std::vector<KeyPress> TakeKeyPresses() {
    if (!gFilter) return {};
    std::vector<KeyPress> taken(gFilter->presses.begin(), gFilter->presses.end());
    gFilter->presses.clear();
    return taken;
}

std::string KeyName(int keyCode) {
    const KeyEntry* e = entryFor(keyCode);
    if (!e) return {};
    return ss(QKeySequence(e->qt).toString(QKeySequence::NativeText));
}

}  // namespace platform
