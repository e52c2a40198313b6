#pragma once
// Controls with the framework property vocabulary: a getter named as the property and a
// setter Set + property. Positions are window coordinates. Events are std::function members.
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;
class QImage;
class QPainter;
class QTextDocument;

namespace platform {

class Window;
class TabPanel;

class Control {
public:
    Control(Window* window, QWidget* widget, const std::string& name);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    Window* ParentWindow() const { return window_; }
    QWidget* widget() const;

    // Control arrays: index within the array, -1 when not in one.
    int Index() const { return index_; }
    void SetIndex(int i) { index_ = i; }

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    void SetBounds(int left, int top, int width, int height);

    bool LockLeft() const { return lockLeft_; }
    bool LockTop() const { return lockTop_; }
    bool LockRight() const { return lockRight_; }
    bool LockBottom() const { return lockBottom_; }
    void SetLockLeft(bool on);
    void SetLockTop(bool on);
    void SetLockRight(bool on);
    void SetLockBottom(bool on);

    // Own enabled state. A control on a page of a disabled tab or page panel (at any depth) cannot
    // be used either, and comes back in its own state when the panel is enabled again.
    bool Enabled() const;
    void SetEnabled(bool on);
    // Own state and every enclosing panel enabled: the user can use it.
    bool Usable() const;
    // Own visibility; a control on a hidden tab page is also not shown.
    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    std::string HelpTag() const;
    void SetHelpTag(const std::string& tip);

    // Font: size in points set as pixels (0 = default 13 px), bold, italic, underline, face.
    int TextSize() const { return textSize_; }
    void SetTextSize(int size);
    void SetBold(bool on);
    void SetItalic(bool on);
    void SetUnderline(bool on);
    void SetTextFont(const std::string& family);

    // Places the control on page `page` of a tab or page panel.
    void SetPanel(TabPanel* panel, int page);
    TabPanel* Panel() const { return panel_; }
    int PanelIndex() const { return page_; }

    void SetFocus();
    bool HasFocus() const;
    void Refresh();  // repaint at once

    // Common events.
    std::function<void()> Open;
    std::function<void()> GotFocus;
    std::function<void()> LostFocus;
    // Keys pressed in this control, after the window's KeyDown (key texts: see Window.h).
    std::function<bool(const std::string& key, int qtKey)> KeyDown;  // true: handled
    std::function<bool(int x, int y, bool contextual)> MouseDown;    // true: consumed

    // Internal: re-apply geometry after the window was resized.
    void applyLocks(int dw, int dh);
    void updateShown();
    void updateEnabled();
    // Internal: keep the current place while the window's size delta becomes (dw, dh).
    void rebase(int dw, int dh);
    // Own visibility and every enclosing panel page shown.
    bool Shown() const;

protected:
    friend class TabPanel;
    Window* window_;
    QPointer<QWidget> widget_;
    std::string name_;
    int index_ = -1;
    int textSize_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool lockLeft_ = true, lockTop_ = true, lockRight_ = false, lockBottom_ = false;
    int dl_ = 0, dt_ = 0, dw_ = 0, dh_ = 0;  // design rect (at window design size)
    int curDW_ = 0, curDH_ = 0;              // window size delta the rect was last laid out for
    TabPanel* panel_ = nullptr;
    int page_ = -1;
    QObject* filter_ = nullptr;
    void place();
    void currentRect(int& l, int& t, int& w, int& h) const;
    void setRect(int l, int t, int w, int h);
    void setLock(bool& anchor, bool on);
};

class PushButton : public Control {
public:
    PushButton(Window* w, const std::string& name, const std::string& caption = {});
    std::string Caption() const;
    void SetCaption(const std::string& c);
    void SetDefault(bool on);  // Return presses it
    void SetCancel(bool on);   // Escape presses it
    bool Default() const { return default_; }
    bool Cancel() const { return cancel_; }
    void Push();  // as if clicked (nothing when disabled)
    std::function<void()> Action;

private:
    bool default_ = false, cancel_ = false;
};

// Bevel button: a push button that may stay down (toggle) and show an icon.
class BevelButton : public Control {
public:
    BevelButton(Window* w, const std::string& name, const std::string& caption = {});
    std::string Caption() const;
    void SetCaption(const std::string& c);
    void SetToggle(bool on);
    bool Value() const;
    void SetValue(bool down);
    void SetIcon(const QImage& img);
    void Push();
    std::function<void()> Action;
};

class CheckBox : public Control {
public:
    CheckBox(Window* w, const std::string& name, const std::string& caption = {});
    std::string Caption() const;
    void SetCaption(const std::string& c);
    bool Value() const;
    void SetValue(bool on);  // raises Action when it changes
    std::function<void()> Action;
};

// Radio buttons with the same group name in one window exclude each other.
class RadioButton : public Control {
public:
    RadioButton(Window* w, const std::string& name, const std::string& caption = {},
                const std::string& group = {});
    std::string Caption() const;
    void SetCaption(const std::string& c);
    bool Value() const;
    void SetValue(bool on);
    std::function<void()> Action;
};

class Label : public Control {
public:
    Label(Window* w, const std::string& name, const std::string& text = {});
    std::string Text() const;
    void SetText(const std::string& t);
    enum class Align { Left, Center, Right };
    void SetTextAlign(Align a);
    void SetMultiline(bool on);
    void SetTextColor(uint32_t rgb);
};

// One-line text field.
class TextField : public Control {
public:
    TextField(Window* w, const std::string& name);
    std::string Text() const;
    void SetText(const std::string& t);
    bool ReadOnly() const;
    void SetReadOnly(bool on);
    void SetLimitText(int n);  // 0 = none
    void SetPassword(bool on);
    void SetBorder(bool on);
    void SetTextAlign(Label::Align a);
    int SelStart() const;
    int SelLength() const;
    std::string SelText() const;
    // Breaks paragraphs where the text has no line break, at these character positions (the last
    // first), to keep the paragraphs short: Text, SelText and what is copied or dragged from the
    // area leave these breaks out, as if each line went on.
    void BreakLines(const std::vector<int>& positions);
    void SetSelStart(int pos);
    void SetSelLength(int len);
    void SetSelText(const std::string& t);  // replaces the selection
    void SelectAll();
    void Copy();
    void Cut();
    void Paste();
    std::function<void()> TextChange;
};

// Multi-line text area, plain or styled.
class TextArea : public Control {
public:
    TextArea(Window* w, const std::string& name);
    std::string Text() const;
    void SetText(const std::string& t);
    void AppendText(const std::string& t);
    bool ReadOnly() const;
    void SetReadOnly(bool on);
    void SetStyled(bool on);
    void SetScrollBars(bool vertical, bool horizontal);
    void SetAcceptTabs(bool on);
    void SetBorder(bool on);
    void SetLimitText(int n);
    // Replaces the contents with a styled document (the area takes a copy).
    void SetStyledText(const QTextDocument& doc);
    QTextDocument* Document() const;
    int SelStart() const;
    int SelLength() const;
    std::string SelText() const;
    // Breaks paragraphs where the text has no line break, at these character positions (the last
    // first), to keep the paragraphs short: Text, SelText and what is copied or dragged from the
    // area leave these breaks out, as if each line went on.
    void BreakLines(const std::vector<int>& positions);
    void SetSelStart(int pos);
    void SetSelLength(int len);
    void SetSelText(const std::string& t);
    void SelectAll();
    void Copy();
    void Cut();
    void Paste();
    // Line number (from 0) of a character position; first visible line.
    int LineNumAtCharPos(int pos) const;
    int ScrollPosition() const;
    void SetScrollPosition(int line);
    int LineCount() const;
    // Number of characters, and the end brought into view: the last line at the bottom, or the
    // line `above` lines up from the end as the first visible one (the first line when there are
    // not that many). Each costs the same however long the text is (a log that grows line by line
    // uses them after every line).
    int Length() const;
    void ScrollToEnd();
    void ScrollToLinesAboveEnd(int above);
    std::function<void()> TextChange;
};

class GroupBox : public Control {
public:
    GroupBox(Window* w, const std::string& name, const std::string& caption = {});
    std::string Caption() const;
    void SetCaption(const std::string& c);
};

// Tab panel (with tabs) or page panel (pages switched in code only).
class TabPanel : public Control {
public:
    TabPanel(Window* w, const std::string& name, const std::vector<std::string>& captions, bool tabs = true);
    ~TabPanel() override;
    int Value() const;  // current page
    void SetValue(int page);
    int PanelCount() const;
    std::string Caption(int page) const;
    void SetCaption(int page, const std::string& c);
    std::function<void()> Change;
    // internal
    void attach(Control* c);
    void detach(Control* c);
    bool pageShown(int page) const;

private:
    friend class Control;
    std::vector<Control*> members_;
    std::vector<std::string> captions_;
    int value_ = 0;
    unsigned changes_ = 0;  // counts page changes, to see whether one happened meanwhile
    bool tabs_;
    QWidget* bar_ = nullptr;
    void select(int page);
    void refresh();
};

class PopupMenu : public Control {
public:
    PopupMenu(Window* w, const std::string& name);
    void AddRow(const std::string& text);
    void DeleteAllRows();
    int ListCount() const;
    std::string List(int i) const;
    int ListIndex() const;  // -1 when nothing is chosen
    void SetListIndex(int i);
    std::string Text() const;
    std::function<void()> Change;
};

class ListBox : public Control {
public:
    ListBox(Window* w, const std::string& name);
    void AddRow(const std::string& text);
    void DeleteAllRows();
    int ListCount() const;
    std::string List(int i) const;
    int ListIndex() const;
    void SetListIndex(int i);
    std::function<void()> Change;
};

class ProgressBar : public Control {
public:
    ProgressBar(Window* w, const std::string& name);
    int Value() const;
    void SetValue(int v);
    int Maximum() const;
    void SetMaximum(int m);  // 0 shows the busy display
};

class ProgressWheel : public Control {
public:
    ProgressWheel(Window* w, const std::string& name);
};

// Canvas: draws a backdrop picture and whatever its Paint event draws.
class Canvas : public Control {
public:
    Canvas(Window* w, const std::string& name);
    void SetBackdrop(const QImage& img);
    std::function<void(QPainter& g)> Paint;
};

class UpDownArrows : public Control {
public:
    UpDownArrows(Window* w, const std::string& name);
    std::function<void()> Up;
    std::function<void()> Down;
};

class Separator : public Control {
public:
    Separator(Window* w, const std::string& name, bool vertical = false);
};

class Rectangle : public Control {
public:
    Rectangle(Window* w, const std::string& name);
    void SetFillColor(uint32_t rgb);
    void SetBorderColor(uint32_t rgb);
};

class Slider : public Control {
public:
    Slider(Window* w, const std::string& name);
    int Value() const;
    void SetValue(int v);
    void SetRange(int minimum, int maximum);
    std::function<void()> ValueChanged;
};

}  // namespace platform
