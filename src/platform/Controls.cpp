// The concrete controls. The base class (geometry, anchors, panels, events) is in Control.cpp;
// the text controls are in TextControls.cpp.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>

#include "platform/Control.h"
#include "platform/Internal.h"
#include "platform/Window.h"

namespace platform {

using detail::guarded;
using detail::qs;
using detail::ss;

namespace {

// Yields null when the Qt widget is gone or is not a W, so the methods test the result before
// using it. qobject_cast needs a W declared with Q_OBJECT, which is why the local CanvasWidget and
// RectangleWidget are reached by static_cast instead.
template <class W>
W* as(const Control* c) {
    return qobject_cast<W*>(c->widget());
}

// Button captions are shown as written: "&" is not a mnemonic marker here.
QString buttonText(const std::string& caption) { return qs(caption).replace("&", "&&"); }
// Inverse of buttonText, so a caption reads back as it was set: "Cut & Paste" is stored as "Cut &&
// Paste" and returned as "Cut & Paste". QString::replace edits in place, hence the copy of the
// argument.
std::string captionOf(const QString& text) { return ss(QString(text).replace("&&", "&")); }

// Takes 0xRRGGBB and ignores the top byte: 0xFF8000 gives red 255, green 128, blue 0.
QColor rgbColor(uint32_t rgb) {
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// Paints the backdrop first and the Paint event over it. The painter exists for the length of one
// paintEvent, so a handler must not keep the reference it is given.
class CanvasWidget : public QWidget {
public:
    // Back pointer set by the Canvas constructor once the base class has taken the widget; null
    // until then, which paintEvent allows for.
    Canvas* owner = nullptr;
    QImage backdrop;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Drawn from the top left corner at its own size, not scaled to the control; what extends
        // past the widget is cut off.
        if (!backdrop.isNull()) p.drawImage(0, 0, backdrop);
        if (owner && owner->Paint) guarded("Canvas.Paint", [&] { owner->Paint(p); });
    }
};

class RectangleWidget : public QWidget {
public:
    QColor fill = Qt::white;
    QColor border = Qt::black;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), fill);
        p.setPen(border);
        // With a one-pixel pen drawRect covers one pixel more than the given width and height. On
        // a 100 x 50 widget the rectangle passed is 99 x 49, which puts the right and bottom edges
        // on the last visible pixels instead of outside.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Busy wheel of 12 spokes with a fading tail. Each tick moves the brightest spoke on by one, so a
// turn takes 12 x 100 ms = 1.2 seconds. The timer runs between show and hide, so a hidden wheel
// causes no wakeups.
class WheelWidget : public QWidget {
public:
    WheelWidget() {
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % 12;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half the shorter side, so the wheel stays round and fits when the control is not square.
        const double r = std::min(width(), height()) / 2.0;
        p.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            // Ticks since spoke i was the brightest, 0 to 11; adding 12 keeps the remainder from
            // going negative. With step_ 2 and spoke 5 it is (2 - 5 + 12) % 12 = 9, giving alpha
            // 255 - 162 = 93. The oldest spoke, age 11, still has alpha 57, so the alpha stays in
            // range.
            const int age = (step_ - i + 12) % 12;
            QColor c = palette().color(QPalette::WindowText);
            c.setAlpha(255 - age * 18);
            // The line width follows the size but stops at 1.5, so the spokes of a small wheel
            // remain visible: radius 24 gives 4, radius 6 would give 1 and gets 1.5.
            p.setPen(QPen(c, std::max(1.5, r / 6), Qt::SolidLine, Qt::RoundCap));
            // Spokes are 30 degrees apart. Since y grows downwards, a rising index goes clockwise.
            const double a = i * M_PI / 6;
            p.drawLine(QPointF(std::cos(a) * r * 0.45, std::sin(a) * r * 0.45),
                       QPointF(std::cos(a) * r * 0.9, std::sin(a) * r * 0.9));
        }
    }

private:
    QTimer timer_;
    int step_ = 0;
};

// Takes its direction from its shape: 100 x 20 is horizontal, 20 x 100 vertical, and a square
// counts as horizontal. There is no setting for it, because the next resize would override one.
class AutoSlider : public QSlider {
public:
    AutoSlider() : QSlider(Qt::Horizontal) {}

protected:
    void resizeEvent(QResizeEvent* e) override {
        setOrientation(height() > width() ? Qt::Vertical : Qt::Horizontal);
        QSlider::resizeEvent(e);
    }
};

}  // namespace

// ---- PushButton ----

PushButton::PushButton(Window* w, const std::string& name, const std::string& caption)
    : Control(w, new QPushButton(buttonText(caption)), name) {
    auto* b = as<QPushButton>(this);
    // In a dialog, Qt would otherwise let the button become the default one just by getting the
    // focus; SetDefault is to decide that.
    b->setAutoDefault(false);
    // Action is looked up at each click, so it can be assigned or replaced after construction.
    // Using the button as context ends the connection when the button is destroyed.
    QObject::connect(b, &QPushButton::clicked, b, [this] {
        if (Action) guarded("PushButton.Action", [&] { Action(); });
    });
}
std::string PushButton::Caption() const {
    auto* b = as<QPushButton>(this);
    return b ? captionOf(b->text()) : std::string();
}
void PushButton::SetCaption(const std::string& c) {
    if (auto* b = as<QPushButton>(this)) b->setText(buttonText(c));
}
// The flag is stored beside Qt's own so that Default() can answer without the widget.
void PushButton::SetDefault(bool on) {
    default_ = on;
    if (auto* b = as<QPushButton>(this)) b->setDefault(on);
}
// QPushButton has no cancel role, so this records the flag for Cancel() and leaves the widget as
// it is.
void PushButton::SetCancel(bool on) { cancel_ = on; }
void PushButton::Push() {
    // click() does nothing on a disabled button; otherwise Action has run by the time this
    // returns.
    if (auto* b = as<QPushButton>(this)) b->click();
}

// ---- BevelButton ----

BevelButton::BevelButton(Window* w, const std::string& name, const std::string& caption)
    : Control(w, new QPushButton(buttonText(caption)), name) {
    auto* b = as<QPushButton>(this);
    b->setAutoDefault(false);
    // clicked comes from the user or from Push, not from setChecked or setDown, so SetValue does
    // not raise Action. On a toggle button the state has already flipped, and Value() inside
    // Action gives the new one.
    QObject::connect(b, &QPushButton::clicked, b, [this] {
        if (Action) guarded("BevelButton.Action", [&] { Action(); });
    });
}
std::string BevelButton::Caption() const {
    auto* b = as<QPushButton>(this);
    return b ? captionOf(b->text()) : std::string();
}
void BevelButton::SetCaption(const std::string& c) {
    if (auto* b = as<QPushButton>(this)) b->setText(buttonText(c));
}
// Call this before SetValue, which chooses between the checked and the down state by it.
void BevelButton::SetToggle(bool on) {
    if (auto* b = as<QPushButton>(this)) b->setCheckable(on);
}
bool BevelButton::Value() const {
    auto* b = as<QPushButton>(this);
    // A toggle button keeps its state as checked, a plain one as down. Down is also true while the
    // user holds the button pressed, so Value() can be true for that moment too.
    return b && (b->isChecked() || b->isDown());
}
void BevelButton::SetValue(bool down) {
    auto* b = as<QPushButton>(this);
    if (!b) return;
    if (b->isCheckable())
        b->setChecked(down);
    else
        b->setDown(down);
}
void BevelButton::SetIcon(const QImage& img) {
    auto* b = as<QPushButton>(this);
    if (!b) return;
    b->setIcon(QIcon(QPixmap::fromImage(img)));
    // Without this Qt would scale a larger image down to the style's icon size.
    b->setIconSize(img.size());
}
void BevelButton::Push() {
    if (auto* b = as<QPushButton>(this)) b->click();
}

// ---- CheckBox ----

CheckBox::CheckBox(Window* w, const std::string& name, const std::string& caption)
    : Control(w, new QCheckBox(buttonText(caption)), name) {
    auto* b = as<QCheckBox>(this);
    // toggled, unlike clicked, also fires for changes made in code, so SetValue raises Action.
    // Setting the value the box already has raises nothing.
    QObject::connect(b, &QCheckBox::toggled, b, [this](bool) {
        if (Action) guarded("CheckBox.Action", [&] { Action(); });
    });
}
std::string CheckBox::Caption() const {
    auto* b = as<QCheckBox>(this);
    return b ? captionOf(b->text()) : std::string();
}
void CheckBox::SetCaption(const std::string& c) {
    if (auto* b = as<QCheckBox>(this)) b->setText(buttonText(c));
}
bool CheckBox::Value() const {
    auto* b = as<QCheckBox>(this);
    return b && b->isChecked();
}
void CheckBox::SetValue(bool on) {
    if (auto* b = as<QCheckBox>(this)) b->setChecked(on);
}

// ---- RadioButton ----

RadioButton::RadioButton(Window* w, const std::string& name, const std::string& caption,
                         const std::string& group)
    : Control(w, new QRadioButton(buttonText(caption)), name) {
    auto* b = as<QRadioButton>(this);
    // All controls share one parent widget, so Qt's own exclusivity would join every radio
    // button of the window; the group name decides instead.
    b->setAutoExclusive(false);
    // The group is a QButtonGroup directly under the window's content widget, found again by its
    // object name: the first button of a name creates it, later ones join. Buttons that leave out
    // the group argument get the same key and so exclude each other too. Without a window or
    // content widget the button stays ungrouped.
    if (w && w->content()) {
        const QString key = "q7radio:" + qs(group);
        auto* g = w->content()->findChild<QButtonGroup*>(key, Qt::FindDirectChildrenOnly);
        if (!g) {
            // Owned by the content widget rather than by a button, so the group survives when one
            // of its buttons goes.
            g = new QButtonGroup(w->content());
            g->setObjectName(key);
            g->setExclusive(true);
        }
        g->addButton(b);
    }
    // A change of choice toggles two buttons, the old one off and the new one on. The test on `on`
    // lets just the newly chosen one raise Action.
    QObject::connect(b, &QRadioButton::toggled, b, [this](bool on) {
        if (on && Action) guarded("RadioButton.Action", [&] { Action(); });
    });
}
std::string RadioButton::Caption() const {
    auto* b = as<QRadioButton>(this);
    return b ? captionOf(b->text()) : std::string();
}
void RadioButton::SetCaption(const std::string& c) {
    if (auto* b = as<QRadioButton>(this)) b->setText(buttonText(c));
}
bool RadioButton::Value() const {
    auto* b = as<QRadioButton>(this);
    return b && b->isChecked();
}
void RadioButton::SetValue(bool on) {
    auto* b = as<QRadioButton>(this);
    if (!b) return;
    QButtonGroup* g = b->group();
    // Switching off the checked button leaves the group with none chosen and raises no Action.
    // Exclusivity must be restored straight afterwards, or the next choice would not clear the
    // previous one.
    if (!on && g && g->exclusive()) {
        // An exclusive group refuses to clear its checked button.
        g->setExclusive(false);
        b->setChecked(false);
        g->setExclusive(true);
    } else {
        b->setChecked(on);
    }
}

// ---- Label ----

Label::Label(Window* w, const std::string& name, const std::string& text)
    : Control(w, new QLabel(qs(text)), name) {
    auto* l = as<QLabel>(this);
    // QLabel would otherwise guess the format, and text such as "<b>x</b>" would be shown as
    // markup instead of as written.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}
std::string Label::Text() const {
    auto* l = as<QLabel>(this);
    return l ? ss(l->text()) : std::string();
}
void Label::SetText(const std::string& t) {
    if (auto* l = as<QLabel>(this)) l->setText(qs(t));
}
void Label::SetTextAlign(Align a) {
    auto* l = as<QLabel>(this);
    if (!l) return;
    Qt::Alignment h = a == Align::Center  ? Qt::AlignHCenter
                      : a == Align::Right ? Qt::AlignRight
                                          : Qt::AlignLeft;
    // setAlignment replaces both directions at once, so the top alignment from the constructor has
    // to be given again.
    l->setAlignment(h | Qt::AlignTop);
}
void Label::SetMultiline(bool on) {
    if (auto* l = as<QLabel>(this)) l->setWordWrap(on);
}
void Label::SetTextColor(uint32_t rgb) {
    auto* l = as<QLabel>(this);
    if (!l) return;
    // Changes a copy of the current palette, which keeps the other colour roles as they were.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, rgbColor(rgb));
    l->setPalette(p);
}

// ---- GroupBox ----

GroupBox::GroupBox(Window* w, const std::string& name, const std::string& caption)
    : Control(w, new QGroupBox(qs(caption)), name) {}
std::string GroupBox::Caption() const {
    auto* g = as<QGroupBox>(this);
    return g ? ss(g->title()) : std::string();
}
void GroupBox::SetCaption(const std::string& c) {
    if (auto* g = as<QGroupBox>(this)) g->setTitle(qs(c));
}

// ---- PopupMenu ----

PopupMenu::PopupMenu(Window* w, const std::string& name) : Control(w, new QComboBox(), name) {
    auto* c = as<QComboBox>(this);
    // Fires for choices by the user and for those made through SetListIndex, when the index really
    // changes.
    QObject::connect(c, &QComboBox::currentIndexChanged, c, [this](int) {
        if (Change) guarded("PopupMenu.Change", [&] { Change(); });
    });
}
void PopupMenu::AddRow(const std::string& text) {
    auto* c = as<QComboBox>(this);
    if (!c) return;
    // A new first row is not chosen by itself.
    const QSignalBlocker block(c);
    // Must be read before addItem. Qt chooses the first row added to an empty box; that is undone
    // below, and with the signals blocked the step from -1 to 0 and back raises no Change.
    const bool first = c->count() == 0;
    c->addItem(qs(text));
    if (first) c->setCurrentIndex(-1);
}
void PopupMenu::DeleteAllRows() {
    // Signals are not blocked here, so clearing the list while a row is chosen can raise Change.
    if (auto* c = as<QComboBox>(this)) c->clear();
}
int PopupMenu::ListCount() const {
    auto* c = as<QComboBox>(this);
    return c ? c->count() : 0;
}
std::string PopupMenu::List(int i) const {
    auto* c = as<QComboBox>(this);
    return c && i >= 0 && i < c->count() ? ss(c->itemText(i)) : std::string();
}
int PopupMenu::ListIndex() const {
    auto* c = as<QComboBox>(this);
    return c ? c->currentIndex() : -1;
}
void PopupMenu::SetListIndex(int i) {
    auto* c = as<QComboBox>(this);
    if (!c) return;
    // -1 clears the choice; any other index out of range is ignored and the current choice stays.
    if (i < -1 || i >= c->count()) return;
    c->setCurrentIndex(i);
}
std::string PopupMenu::Text() const {
    auto* c = as<QComboBox>(this);
    return c && c->currentIndex() >= 0 ? ss(c->currentText()) : std::string();
}

// ---- ListBox ----

ListBox::ListBox(Window* w, const std::string& name) : Control(w, new QListWidget(), name) {
    auto* l = as<QListWidget>(this);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    // Follows the current row, whether the user or SetListIndex moved it.
    QObject::connect(l, &QListWidget::currentRowChanged, l, [this](int) {
        if (Change) guarded("ListBox.Change", [&] { Change(); });
    });
}
void ListBox::AddRow(const std::string& text) {
    if (auto* l = as<QListWidget>(this)) l->addItem(qs(text));
}
void ListBox::DeleteAllRows() {
    if (auto* l = as<QListWidget>(this)) l->clear();
}
int ListBox::ListCount() const {
    auto* l = as<QListWidget>(this);
    return l ? l->count() : 0;
}
std::string ListBox::List(int i) const {
    auto* l = as<QListWidget>(this);
    // item() returns null for a row that does not exist, so the bounds are tested before it is
    // dereferenced.
    return l && i >= 0 && i < l->count() ? ss(l->item(i)->text()) : std::string();
}
int ListBox::ListIndex() const {
    auto* l = as<QListWidget>(this);
    return l ? l->currentRow() : -1;
}
void ListBox::SetListIndex(int i) {
    auto* l = as<QListWidget>(this);
    if (!l || i < -1 || i >= l->count()) return;
    l->setCurrentRow(i);
}

// ---- ProgressBar ----

ProgressBar::ProgressBar(Window* w, const std::string& name) : Control(w, new QProgressBar(), name) {
    auto* p = as<QProgressBar>(this);
    p->setTextVisible(false);
    p->setRange(0, 100);
    // A new QProgressBar stands at a "not started" value below its minimum; this puts it at a real
    // 0.
    p->setValue(0);
}
int ProgressBar::Value() const {
    auto* p = as<QProgressBar>(this);
    // After a reset Qt reports minimum - 1, here -1; callers get 0.
    return p ? std::max(p->value(), 0) : 0;
}
void ProgressBar::SetValue(int v) {
    auto* p = as<QProgressBar>(this);
    if (!p) return;
    // QProgressBar ignores values outside its range, so without the clamp 120 of 100 would leave
    // the bar where it was instead of full. With maximum 0, the busy display, the value is
    // dropped.
    if (p->maximum() > 0) p->setValue(std::clamp(v, 0, p->maximum()));
}
int ProgressBar::Maximum() const {
    auto* p = as<QProgressBar>(this);
    return p ? p->maximum() : 0;
}
void ProgressBar::SetMaximum(int m) {
    auto* p = as<QProgressBar>(this);
    if (!p) return;
    // Read before setRange, which resets the bar when its value no longer fits. At 80, a new
    // maximum of 50 resets it, and min(80, 50) then sets it to 50. Passing through the busy
    // display loses the position: a later maximum starts again from 0.
    const int v = std::max(p->value(), 0);
    p->setRange(0, std::max(m, 0));
    if (m > 0) p->setValue(std::min(v, m));
}

// ---- ProgressWheel ----

ProgressWheel::ProgressWheel(Window* w, const std::string& name) : Control(w, new WheelWidget(), name) {}

// ---- Canvas ----

Canvas::Canvas(Window* w, const std::string& name) : Control(w, new CanvasWidget(), name) {
    // The cast holds because the constructor has just created a CanvasWidget; SetBackdrop relies
    // on the same.
    static_cast<CanvasWidget*>(widget())->owner = this;
}
// A null image removes the backdrop. update() schedules the repaint, so the new picture appears
// when events are next processed.
void Canvas::SetBackdrop(const QImage& img) {
    if (!widget()) return;
    static_cast<CanvasWidget*>(widget())->backdrop = img;
    widget()->update();
}

// ---- UpDownArrows ----

UpDownArrows::UpDownArrows(Window* w, const std::string& name) : Control(w, new QWidget(), name) {
    // The control's widget is a bare container. It owns the layout and both buttons, and the
    // layout resizes them along with the control.
    QWidget* box = widget();
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* up = new QToolButton(box);
    auto* down = new QToolButton(box);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        // Holding an arrow down repeats clicked, so Up or Down runs again and again until it is
        // released.
        b->setAutoRepeat(true);
        // Tool buttons keep a fixed size by default; expanding both ways lets the two fill the
        // width and share the height.
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        lay->addWidget(b);
    }
    QObject::connect(up, &QToolButton::clicked, up, [this] {
        if (Up) guarded("UpDownArrows.Up", [&] { Up(); });
    });
    QObject::connect(down, &QToolButton::clicked, down, [this] {
        if (Down) guarded("UpDownArrows.Down", [&] { Down(); });
    });
}

// ---- Separator ----

Separator::Separator(Window* w, const std::string& name, bool vertical) : Control(w, new QFrame(), name) {
    auto* f = as<QFrame>(this);
    f->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
}

// ---- Rectangle ----

Rectangle::Rectangle(Window* w, const std::string& name) : Control(w, new RectangleWidget(), name) {}
void Rectangle::SetFillColor(uint32_t rgb) {
    if (!widget()) return;
    static_cast<RectangleWidget*>(widget())->fill = rgbColor(rgb);
    widget()->update();
}
void Rectangle::SetBorderColor(uint32_t rgb) {
    if (!widget()) return;
    static_cast<RectangleWidget*>(widget())->border = rgbColor(rgb);
    widget()->update();
}

// ---- Slider ----

Slider::Slider(Window* w, const std::string& name) : Control(w, new AutoSlider(), name) {
    auto* s = as<QSlider>(this);
    s->setRange(0, 100);
    // Also fires while the user drags and when code changes the value, so a handler that calls
    // SetValue with a different value is entered again.
    QObject::connect(s, &QSlider::valueChanged, s, [this](int) {
        if (ValueChanged) guarded("Slider.ValueChanged", [&] { ValueChanged(); });
    });
}
int Slider::Value() const {
    auto* s = as<QSlider>(this);
    return s ? s->value() : 0;
}
// Qt limits the value to the current range, so set the range first: with the initial 0 to 100,
// SetValue(150) gives 100, and a later SetRange(0, 200) leaves it there.
void Slider::SetValue(int v) {
    if (auto* s = as<QSlider>(this)) s->setValue(v);
}
// A value outside the new range is moved to its nearest end, which raises ValueChanged: at 80,
// SetRange(0, 50) gives 50.
void Slider::SetRange(int minimum, int maximum) {
    if (auto* s = as<QSlider>(this)) s->setRange(minimum, maximum);
}

}  // namespace platform
