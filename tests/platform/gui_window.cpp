// Windows: closing and reopening through the single-instance holder, deferred deletion,
// modal windows, the close box, anchors on resize, tab and page panels, Escape and Return,
// key and mouse routing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

#include "platform/Control.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace {

using namespace platform;

// Runs the deferred deletions posted at the test's own level.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DoEvents();
}

void sendKey(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

void mousePress(QWidget* w, QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseButtonPress, p, w->mapToGlobal(p), b, b, mods);
    QApplication::sendEvent(w, &e);
}

void click(QWidget* w) {
    const QPoint p = w->rect().center();
    mousePress(w, p, Qt::LeftButton);
    QMouseEvent up(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

class Dialog : public Window {
public:
    static inline int alive = 0;
    Dialog() {
        ++alive;
        SetTitle("Dialog");
        SetBounds(80, 90, 300, 200);
        Field = Add(std::make_unique<TextField>(this, "Field"));
        Field->SetBounds(10, 10, 200, 22);
        Area = Add(std::make_unique<TextArea>(this, "Area"));
        Area->SetBounds(10, 40, 200, 80);
        OK = Add(std::make_unique<PushButton>(this, "OK", "OK"));
        OK->SetBounds(200, 160, 80, 24);
        OK->SetDefault(true);
        Cancel = Add(std::make_unique<PushButton>(this, "Cancel", "Cancel"));
        Cancel->SetBounds(110, 160, 80, 24);
        Cancel->SetCancel(true);
        OK->Action = [this] { ++okPressed; };
        Cancel->Action = [this] { ++cancelPressed; };
    }
    ~Dialog() override { --alive; }
    TextField* Field;
    TextArea* Area;
    PushButton* OK;
    PushButton* Cancel;
    int okPressed = 0, cancelPressed = 0;
};

// A window that closes itself from its own button and keeps using itself afterwards.
class SelfClosing : public Window {
public:
    static inline int alive = 0;
    SelfClosing() {
        ++alive;
        SetBounds(50, 60, 200, 100);
        CloseIt = Add(std::make_unique<PushButton>(this, "CloseIt", "Close"));
        CloseIt->SetBounds(10, 10, 80, 24);
        CloseIt->Action = [this] { CloseIt_Action(); };
        CloseEvent = [this] { ++closeEvents; };
    }
    ~SelfClosing() override { --alive; }
    void CloseIt_Action() {
        Close();
        // Still ours after Close, also across an event turn.
        DoEvents(5);
        afterClose = Title() + CloseIt->Caption();
    }
    PushButton* CloseIt;
    int closeEvents = 0;
    std::string afterClose;
};
using SelfClosingHolder = SingleInstance<SelfClosing>;

TEST(WindowLifetime, CloseFromOwnButtonIsSafeAndTheNextAccessGivesANewWindow) {
    SelfClosing* first = SelfClosingHolder::Get();
    first->SetTitle("T");
    first->Show();
    ASSERT_TRUE(SelfClosingHolder::Has());

    click(first->CloseIt->widget());  // a real click: the close runs inside Qt's event delivery
    EXPECT_FALSE(SelfClosingHolder::Has());
    EXPECT_EQ(first->closeEvents, 1);
    EXPECT_EQ(first->afterClose, "TClose");
    EXPECT_FALSE(first->Visible());

    // Deleted once back in the event loop; without a running loop the test does it.
    flushDeletes();
    EXPECT_EQ(SelfClosing::alive, 0);

    SelfClosing* second = SelfClosingHolder::Get();
    EXPECT_TRUE(SelfClosingHolder::Has());
    EXPECT_FALSE(second->IsClosed());
    EXPECT_EQ(second->closeEvents, 0);
    second->CloseIt->Push();  // from code, outside any event
    EXPECT_FALSE(SelfClosingHolder::Has());
    flushDeletes();
    EXPECT_EQ(SelfClosing::alive, 0);
}

TEST(WindowLifetime, ANewInstanceMadeBeforeTheOldOneIsDeletedStaysTheInstance) {
    SelfClosing* first = SelfClosingHolder::Get();
    first->Close();
    SelfClosing* second = SelfClosingHolder::Get();
    flushDeletes();  // deletes the first one
    EXPECT_EQ(SelfClosing::alive, 1);
    EXPECT_TRUE(SelfClosingHolder::Has());
    EXPECT_EQ(SelfClosingHolder::Get(), second);
    second->Close();
    flushDeletes();
    EXPECT_EQ(SelfClosing::alive, 0);
}

TEST(WindowLifetime, CloseTwiceRunsTheCloseEventOnce) {
    auto* w = new SelfClosing();
    w->Close();
    w->Close();
    EXPECT_EQ(w->closeEvents, 1);
    flushDeletes();
    EXPECT_EQ(SelfClosing::alive, 0);
}

TEST(WindowModal, ShowModalReturnsOnceTheWindowClosesAndTheWindowOutlivesTheReturn) {
    auto* d = new Dialog();
    QTimer::singleShot(10, [d] {
        EXPECT_TRUE(d->IsModal());
        d->Field->SetText("typed");
        d->Close();
    });
    d->ShowModal();
    EXPECT_TRUE(d->IsClosed());
    EXPECT_FALSE(d->IsModal());
    DoEvents(5);  // the caller may process events before reading the results
    EXPECT_EQ(Dialog::alive, 1);
    EXPECT_EQ(d->Field->Text(), "typed");
    flushDeletes();
    EXPECT_EQ(Dialog::alive, 0);
}

TEST(WindowModal, ButtonInsideTheModalLoopClosesIt) {
    auto* d = new Dialog();
    d->OK->Action = [d] { d->Close(); };
    QTimer::singleShot(10, [d] { click(d->OK->widget()); });
    d->ShowModal();
    EXPECT_TRUE(d->IsClosed());
    flushDeletes();
    EXPECT_EQ(Dialog::alive, 0);
}

TEST(WindowModal, AWindowClosedBeforeShowModalDoesNotBlock) {
    auto* d = new Dialog();
    d->Close();
    d->ShowModal();
    EXPECT_FALSE(d->Visible());
    flushDeletes();
    EXPECT_EQ(Dialog::alive, 0);
}

// A closed window waits for the next turn of the event loop to be deleted; the window list never
// hands it out meanwhile, so no caller can keep it past its deletion.
TEST(WindowList, HandsOutOpenWindowsOnly) {
    auto* kept = new Dialog();
    auto* closed = new Dialog();
    closed->Close();
    auto has = [](Window* w) {
        const auto all = Window::AllWindows();
        return std::find(all.begin(), all.end(), w) != all.end();
    };
    EXPECT_TRUE(has(kept));
    EXPECT_FALSE(has(closed));
    EXPECT_EQ(Dialog::alive, 2);  // not deleted yet
    kept->Close();
    EXPECT_FALSE(has(kept));
    flushDeletes();
    EXPECT_EQ(Dialog::alive, 0);
}

TEST(WindowCloseBox, TheCloseBoxClosesUnlessRefusedOrRemoved) {
    struct Case {
        bool closeBox;
        bool refuse;
        bool closes;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        auto* d = new Dialog();
        int cancelAsked = 0;
        bool closed = false;
        d->CancelClose = [&] {
            ++cancelAsked;
            return c.refuse;
        };
        d->CloseEvent = [&] { closed = true; };
        d->SetCloseBox(c.closeBox);
        d->Show();
        // A window that closes is deleted at the next turn of the events, here inside DoEvents:
        // only its Qt window is watched (through a guard), never the deleted object.
        const QPointer<QMainWindow> shown = d->widget();
        d->widget()->close();  // what the title bar's close box does
        DoEvents(5);
        EXPECT_EQ(closed, c.closes) << c.closeBox << c.refuse;
        EXPECT_EQ(shown && shown->isVisible(), !c.closes);
        EXPECT_EQ(cancelAsked, c.closeBox ? 1 : 0);
        if (!c.closes) {
            d->CancelClose = nullptr;
            d->Close();
        }
        flushDeletes();
        EXPECT_EQ(Dialog::alive, 0);
    }
}

TEST(WindowGeometry, EdgesAreTheContentAreaAlsoWithAMenuBar) {
    auto& d = *new Dialog();
    QMenuBar shared;
    shared.addMenu("File");
    d.SetMenuBar(&shared);
    d.SetBounds(120, 140, 320, 210);
    d.Show();
    DoEvents();
    EXPECT_EQ(d.Left(), 120);
    EXPECT_EQ(d.Top(), 140);
    EXPECT_EQ(d.Width(), 320);
    EXPECT_EQ(d.Height(), 210);
    EXPECT_EQ(d.content()->height(), 210);
    EXPECT_EQ(d.content()->mapToGlobal(QPoint(0, 0)), QPoint(120, 140));
    d.Close();
    flushDeletes();
}

TEST(WindowLocks, AnchoredControlsFollowTheSizeChangeFromTheDesignSize) {
    auto& w = *new Window();
    w.SetWidth(300);
    w.SetHeight(200);
    auto* fixed = w.Add(std::make_unique<Label>(&w, "Fixed"));
    fixed->SetBounds(10, 10, 50, 20);
    auto* moves = w.Add(std::make_unique<PushButton>(&w, "Moves"));
    moves->SetBounds(220, 160, 70, 24);
    moves->SetLockLeft(false);
    moves->SetLockTop(false);
    moves->SetLockRight(true);
    moves->SetLockBottom(true);
    auto* stretches = w.Add(std::make_unique<TextArea>(&w, "Stretches"));
    stretches->SetBounds(10, 40, 280, 100);
    stretches->SetLockRight(true);
    stretches->SetLockBottom(true);
    w.Show();

    struct Case {
        int w, h;
    } sizes[] = {{400, 260}, {350, 200}, {300, 200}, {500, 300}};
    for (const auto& s : sizes) {
        w.widget()->resize(s.w, s.h);  // as the user drags the window's corner
        DoEvents();
        const int dw = s.w - 300, dh = s.h - 200;
        EXPECT_EQ(fixed->widget()->geometry(), QRect(10, 10, 50, 20));
        EXPECT_EQ(moves->widget()->geometry(), QRect(220 + dw, 160 + dh, 70, 24)) << s.w << "x" << s.h;
        EXPECT_EQ(stretches->widget()->geometry(), QRect(10, 40, 280 + dw, 100 + dh));
        EXPECT_EQ(moves->Left(), 220 + dw);
        EXPECT_EQ(stretches->Width(), 280 + dw);
    }

    // A place set while the window is larger holds for that size; the anchors still apply.
    moves->SetLeft(100);
    w.SetWidth(300);
    w.SetHeight(200);
    DoEvents();
    EXPECT_EQ(moves->Left(), 100 - 200);
    EXPECT_EQ(moves->Top(), 160);
    w.Close();
    flushDeletes();
}

// A window with a tab panel of three tabs A, B, C and a button on tab B.
struct TabsWindow {
    Window& w;
    TabPanel* tabs;
    PushButton* onB;
};
TabsWindow WindowWithTabs() {
    auto& w = *new Window();
    w.SetBounds(0, 0, 400, 300);
    auto* tabs = w.Add(std::make_unique<TabPanel>(&w, "Tabs", std::vector<std::string>{"A", "B", "C"}));
    tabs->SetBounds(5, 5, 390, 290);
    auto* onB = w.Add(std::make_unique<PushButton>(&w, "OnB"));
    onB->SetPanel(tabs, 1);
    return {w, tabs, onB};
}

TEST(WindowPanels, ControlsShowOnlyOnTheCurrentPageAlsoInNestedPanels) {
    const TabsWindow made = WindowWithTabs();
    Window& w = made.w;
    TabPanel* tabs = made.tabs;
    PushButton* onB = made.onB;
    auto* pages = w.Add(std::make_unique<TabPanel>(&w, "Pages", std::vector<std::string>{"0", "1"}, false));
    pages->SetPanel(tabs, 2);
    auto* inner = w.Add(std::make_unique<CheckBox>(&w, "Inner"));
    inner->SetPanel(pages, 0);
    auto* always = w.Add(std::make_unique<Label>(&w, "Always"));
    w.Show();
    int changes = 0;
    tabs->Change = [&] { ++changes; };

    auto shown = [](Control* c) { return !c->widget()->isHidden(); };
    EXPECT_TRUE(shown(always));
    EXPECT_FALSE(shown(onB));
    EXPECT_FALSE(shown(pages));
    EXPECT_FALSE(shown(inner));

    static_cast<QTabWidget*>(tabs->widget())->setCurrentIndex(1);  // the user picks tab B
    EXPECT_EQ(tabs->Value(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(shown(onB));
    EXPECT_FALSE(shown(inner));

    tabs->SetValue(2);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(shown(onB));
    EXPECT_TRUE(shown(pages));
    EXPECT_TRUE(shown(inner));

    pages->SetValue(1);
    EXPECT_FALSE(shown(inner));
    pages->SetValue(0);
    EXPECT_TRUE(shown(inner));

    // The inner page panel's own page stays current, but its tab is no longer shown.
    tabs->SetValue(0);
    EXPECT_FALSE(shown(pages));
    EXPECT_FALSE(shown(inner));
    EXPECT_TRUE(inner->Visible());

    // Own visibility counts too.
    onB->SetVisible(false);
    tabs->SetValue(1);
    EXPECT_FALSE(shown(onB));
    onB->SetVisible(true);
    EXPECT_TRUE(shown(onB));
    tabs->SetValue(2);
    inner->SetVisible(false);
    pages->SetVisible(false);
    inner->SetVisible(true);
    EXPECT_FALSE(shown(inner));
    pages->SetVisible(true);
    EXPECT_TRUE(shown(inner));
    w.Close();
    flushDeletes();
}

// A page chosen in code while its change handler changes the page again (a nested SetValue, or
// a click taken while the handler lets events run): the handler runs once for each change, and
// the page it saw last is the one on screen, as with clicks.
TEST(WindowPanels, APageChangeInsideTheChangeHandlerIsTheLastWord) {
    enum class Inner { SetValue, ClickWhileEventsRun };
    for (Inner inner : {Inner::SetValue, Inner::ClickWhileEventsRun}) {
        SCOPED_TRACE(inner == Inner::SetValue ? "SetValue inside the handler" : "click inside the handler");
        const TabsWindow made = WindowWithTabs();
    Window& w = made.w;
    TabPanel* tabs = made.tabs;
    PushButton* onB = made.onB;
        auto* onC = w.Add(std::make_unique<PushButton>(&w, "OnC"));
        onC->SetPanel(tabs, 2);
        w.Show();
        auto* bar = static_cast<QTabWidget*>(tabs->widget());
        std::vector<int> seen;
        tabs->Change = [&] {
            seen.push_back(tabs->Value());
            if (seen.size() != 1) return;
            if (inner == Inner::SetValue) {
                tabs->SetValue(2);
            } else {
                QTimer::singleShot(0, bar, [bar] { bar->setCurrentIndex(2); });
                for (int i = 0; i < 500 && seen.size() < 2; ++i) DoEvents(10);
            }
        };

        tabs->SetValue(1);
        EXPECT_EQ(seen, (std::vector<int>{1, 2}));
        EXPECT_EQ(tabs->Value(), 2);
        EXPECT_EQ(bar->currentIndex(), 2);
        EXPECT_TRUE(!onC->widget()->isHidden());
        EXPECT_TRUE(onB->widget()->isHidden());
        w.Close();
        flushDeletes();
    }
}

TEST(WindowPanels, ADisabledPanelDisablesEveryControlOnItsPagesAlsoInNestedPanels) {
    auto& w = *new Window();
    w.SetBounds(0, 0, 400, 300);
    auto* tabs = w.Add(std::make_unique<TabPanel>(&w, "Tabs", std::vector<std::string>{"A", "B"}));
    tabs->SetBounds(5, 5, 390, 290);
    auto* onA = w.Add(std::make_unique<PushButton>(&w, "OnA", "Save"));
    onA->SetPanel(tabs, 0);
    auto* offOnA = w.Add(std::make_unique<PushButton>(&w, "OffOnA", "Off"));
    offOnA->SetPanel(tabs, 0);
    offOnA->SetEnabled(false);
    auto* pages = w.Add(std::make_unique<TabPanel>(&w, "Pages", std::vector<std::string>{"0", "1"}, false));
    pages->SetPanel(tabs, 1);
    auto* inner = w.Add(std::make_unique<TextField>(&w, "Inner"));
    inner->SetPanel(pages, 0);
    auto* outside = w.Add(std::make_unique<PushButton>(&w, "Outside"));
    w.Show();
    int pressed = 0;
    onA->Action = [&] { ++pressed; };

    tabs->SetEnabled(false);
    // The controls keep their own state; none of them can be used.
    EXPECT_FALSE(tabs->Enabled());
    EXPECT_TRUE(onA->Enabled());
    EXPECT_FALSE(onA->Usable());
    EXPECT_FALSE(onA->widget()->isEnabled());
    EXPECT_FALSE(inner->widget()->isEnabled());
    EXPECT_FALSE(inner->Usable());
    EXPECT_TRUE(outside->Usable());
    onA->Push();
    click(onA->widget());
    EXPECT_EQ(pressed, 0);
    // A control enabled while its panel is off waits for the panel.
    offOnA->SetEnabled(true);
    EXPECT_FALSE(offOnA->widget()->isEnabled());
    offOnA->SetEnabled(false);
    // A control placed on a page of the disabled panel is off at once.
    auto* late = w.Add(std::make_unique<CheckBox>(&w, "Late"));
    late->SetPanel(pages, 1);
    EXPECT_FALSE(late->widget()->isEnabled());

    tabs->SetEnabled(true);
    EXPECT_TRUE(onA->widget()->isEnabled());
    EXPECT_FALSE(offOnA->widget()->isEnabled());  // its own state stays
    EXPECT_TRUE(inner->widget()->isEnabled());
    EXPECT_TRUE(late->widget()->isEnabled());
    onA->Push();
    EXPECT_EQ(pressed, 1);

    // The inner panel alone.
    pages->SetEnabled(false);
    EXPECT_FALSE(inner->widget()->isEnabled());
    EXPECT_TRUE(onA->widget()->isEnabled());
    tabs->SetEnabled(false);
    tabs->SetEnabled(true);
    EXPECT_FALSE(inner->widget()->isEnabled());
    pages->SetEnabled(true);
    EXPECT_TRUE(inner->widget()->isEnabled());
    w.Close();
    flushDeletes();
}

TEST(WindowPanels, ControlsOutliveOrPrecedeTheirPanelSafely) {
    auto* w = new Window();
    auto* tabs = w->Add(std::make_unique<TabPanel>(w, "Tabs", std::vector<std::string>{"A", "B"}));
    auto* b = w->Add(std::make_unique<PushButton>(w, "B"));
    b->SetPanel(tabs, 1);
    b->SetPanel(nullptr, 0);
    EXPECT_EQ(b->Panel(), nullptr);
    b->SetPanel(tabs, 1);
    w->Close();
    flushDeletes();  // deletes the panel before its member: must not touch freed memory
}

TEST(WindowKeys, EscapeAndReturnPressTheWindowsButtons) {
    auto& d = *new Dialog();
    d.Show();
    QWidget* field = d.Field->widget();
    sendKey(field, Qt::Key_Return, "\r");
    EXPECT_EQ(d.okPressed, 1);
    sendKey(field, Qt::Key_Enter, "\r", Qt::KeypadModifier);
    EXPECT_EQ(d.okPressed, 2);
    sendKey(field, Qt::Key_Escape, "\x1b");
    EXPECT_EQ(d.cancelPressed, 1);

    // A multi-line area takes Return itself.
    sendKey(d.Area->widget(), Qt::Key_Return, "\r");
    EXPECT_EQ(d.okPressed, 2);
    EXPECT_EQ(d.Area->Text(), "\n");

    // Disabled or hidden buttons are not pressed.
    d.Cancel->SetEnabled(false);
    sendKey(field, Qt::Key_Escape, "\x1b");
    EXPECT_EQ(d.cancelPressed, 1);
    d.OK->SetVisible(false);
    sendKey(field, Qt::Key_Return, "\r");
    EXPECT_EQ(d.okPressed, 2);
    d.Close();
    flushDeletes();
}

TEST(WindowKeys, TheWindowSeesKeysBeforeItsControlsAndEitherMaySwallowThem) {
    auto& d = *new Dialog();
    d.Show();
    std::vector<std::string> seen;
    d.KeyDown = [&](const std::string& key, int) {
        seen.push_back("window " + key);
        return key == "x";
    };
    d.Field->KeyDown = [&](const std::string& key, int) {
        seen.push_back("field " + key);
        return key == "y";
    };
    sendKey(d.Field->widget(), Qt::Key_A, "a");
    sendKey(d.Field->widget(), Qt::Key_X, "x");
    sendKey(d.Field->widget(), Qt::Key_Y, "y");
    EXPECT_EQ(d.Field->Text(), "a");
    EXPECT_EQ(seen, (std::vector<std::string>{"window a", "field a", "window x", "window y", "field y"}));

    // The area's own keys go to the window, not to the field's handler.
    seen.clear();
    sendKey(d.Area->widget(), Qt::Key_B, "b");
    EXPECT_EQ(seen, (std::vector<std::string>{"window b"}));
    EXPECT_EQ(d.Area->Text(), "b");

    // A key handler that closes the window is safe.
    d.KeyDown = [&](const std::string&, int) {
        d.Close();
        return false;
    };
    sendKey(d.Field->widget(), Qt::Key_Escape, "\x1b");
    EXPECT_TRUE(d.IsClosed());
    EXPECT_EQ(d.cancelPressed, 0);
    flushDeletes();
}

TEST(WindowKeys, KeyTextsFollowTheClassicCodes) {
    auto& d = *new Dialog();
    d.Show();
    std::string got;
    d.Field->KeyDown = [&](const std::string& key, int) {
        got = key;
        return true;
    };
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        std::string want;
    } cases[] = {
        {Qt::Key_Left, Qt::NoModifier, "", "\x1c"},
        {Qt::Key_Right, Qt::NoModifier, "", "\x1d"},
        {Qt::Key_Up, Qt::NoModifier, "", "\x1e"},
        {Qt::Key_Down, Qt::NoModifier, "", "\x1f"},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", "\x08"},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", "\x7f"},
        {Qt::Key_Return, Qt::NoModifier, "\r", "\r"},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", "\x1b"},
        {Qt::Key_A, Qt::ControlModifier, "\x01", "a"},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "\x03", "C"},
        {Qt::Key_A, Qt::NoModifier, "a", "a"},
        {Qt::Key_E, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"), "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        got = "?";
        sendKey(d.Field->widget(), c.key, c.text, c.mods);
        EXPECT_EQ(got, c.want) << c.key;
    }
    d.Close();
    flushDeletes();
}

TEST(WindowMouse, MouseDownGetsControlCoordinatesAndTheContextualTest) {
    auto& d = *new Dialog();
    d.Show();
    DoEvents();
    struct Hit {
        int x, y;
        bool contextual;
    };
    std::vector<Hit> hits;
    bool consume = true;
    d.Area->MouseDown = [&](int x, int y, bool contextual) {
        hits.push_back({x, y, contextual});
        return consume;
    };
    auto* area = static_cast<QTextEdit*>(d.Area->widget());
    QWidget* vp = area->viewport();
    const QPoint inVp(20, 15);
    const QPoint inArea = vp->mapTo(area, inVp);
    mousePress(vp, inVp, Qt::RightButton);
    mousePress(vp, inVp, Qt::LeftButton, Qt::ControlModifier);
    mousePress(vp, inVp, Qt::LeftButton);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].x, inArea.x());
    EXPECT_EQ(hits[0].y, inArea.y());
    EXPECT_TRUE(hits[0].contextual);
    EXPECT_TRUE(hits[1].contextual);
    EXPECT_FALSE(hits[2].contextual);
    d.Close();
    flushDeletes();
}

TEST(WindowControls, RadioButtonsExcludeEachOtherByGroupName) {
    auto& w = *new Window();
    auto* a1 = w.Add(std::make_unique<RadioButton>(&w, "A1", "a1", "a"));
    auto* a2 = w.Add(std::make_unique<RadioButton>(&w, "A2", "a2", "a"));
    auto* b1 = w.Add(std::make_unique<RadioButton>(&w, "B1", "b1", "b"));
    int actions = 0;
    a2->Action = [&] { ++actions; };
    a1->SetValue(true);
    b1->SetValue(true);
    a2->SetValue(true);
    EXPECT_FALSE(a1->Value());
    EXPECT_TRUE(a2->Value());
    EXPECT_TRUE(b1->Value());
    EXPECT_EQ(actions, 1);
    a2->SetValue(false);
    EXPECT_FALSE(a2->Value());
    w.Close();
    flushDeletes();
}

TEST(WindowControls, PopupMenuRowsAreNotChosenByAddingThem) {
    auto& w = *new Window();
    auto* p = w.Add(std::make_unique<PopupMenu>(&w, "Ports"));
    int changes = 0;
    p->Change = [&] { ++changes; };
    p->AddRow("ttyS0");
    p->AddRow("ttyUSB0");
    EXPECT_EQ(p->ListIndex(), -1);
    EXPECT_EQ(p->Text(), "");
    EXPECT_EQ(changes, 0);
    p->SetListIndex(1);
    EXPECT_EQ(p->Text(), "ttyUSB0");
    EXPECT_EQ(changes, 1);
    p->DeleteAllRows();
    EXPECT_EQ(p->ListIndex(), -1);
    EXPECT_EQ(p->ListCount(), 0);
    w.Close();
    flushDeletes();
}

TEST(WindowControls, CaptionsShowAmpersandsAsWritten) {
    auto& w = *new Window();
    auto* b = w.Add(std::make_unique<PushButton>(&w, "B", "Save & Exit"));
    EXPECT_EQ(b->Caption(), "Save & Exit");
    w.Close();
    flushDeletes();
}

TEST(WindowControls, FontSizesArePixelsAndZeroIsTheDefault) {
    auto& w = *new Window();
    auto* l = w.Add(std::make_unique<Label>(&w, "L", "x"));
    EXPECT_EQ(l->widget()->font().pixelSize(), 13);
    l->SetTextSize(10);
    EXPECT_EQ(l->widget()->font().pixelSize(), 10);
    l->SetTextSize(0);
    EXPECT_EQ(l->widget()->font().pixelSize(), 13);
    w.Close();
    flushDeletes();
}

TEST(KeyRecorder, HeldKeysByKeyCode) {
    InstallKeyRecorder();
    auto& d = *new Dialog();
    d.Show();
    QWidget* w = d.Field->widget();
    EXPECT_EQ(QtKeyForKeyCode(0x11), Qt::Key_T);
    EXPECT_EQ(QtKeyForKeyCode(0x7B), Qt::Key_Left);
    EXPECT_EQ(QtKeyForKeyCode(0x24), Qt::Key_Return);
    EXPECT_EQ(QtKeyForKeyCode(0x35), Qt::Key_Escape);
    EXPECT_EQ(QtKeyForKeyCode(0x31), Qt::Key_Space);
    EXPECT_EQ(QtKeyForKeyCode(0x7A), Qt::Key_F1);
    EXPECT_EQ(QtKeyForKeyCode(0x52), int(Qt::Key_0) | int(Qt::KeypadModifier));
    EXPECT_EQ(QtKeyForKeyCode(0x7F), 0);
    EXPECT_EQ(KeyName(0x7A), "F1");

    EXPECT_FALSE(ControlKeyDown());
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(w, &ctrl);
    QKeyEvent t(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier, "\x14");
    QApplication::sendEvent(w, &t);
    EXPECT_TRUE(ControlKeyDown());
    EXPECT_TRUE(AsyncKeyDown(0x37));
    EXPECT_TRUE(AsyncKeyDown(0x11));
    EXPECT_FALSE(AsyncKeyDown(0x0D));
    EXPECT_FALSE(AsyncKeyDown(0x52));  // keypad 0 is another key than the main row's
    QKeyEvent tUp(QEvent::KeyRelease, Qt::Key_T, Qt::ControlModifier);
    QApplication::sendEvent(w, &tUp);
    EXPECT_FALSE(AsyncKeyDown(0x11));
    QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(w, &ctrlUp);
    EXPECT_FALSE(AsyncKeyDown(0x37));

    // A key taken by a menu shortcut is only seen as a shortcut override; it is held all the same.
    QKeyEvent w0(QEvent::ShortcutOverride, Qt::Key_W, Qt::ControlModifier, "\x17");
    QApplication::sendEvent(w, &w0);
    EXPECT_TRUE(AsyncKeyDown(0x0D));
    QKeyEvent w1(QEvent::KeyRelease, Qt::Key_W, Qt::ControlModifier, "\x17");
    QApplication::sendEvent(w, &w1);
    EXPECT_FALSE(AsyncKeyDown(0x0D));
    d.Close();
    flushDeletes();
}

// The modifier state is kept from the events the program receives, with no query of the window
// system on every check: a modifier held before the window had the keyboard shows in the next
// event, its own release ends it even though that event still carries it, a pointer event says
// what is held, and leaving the program forgets it.
TEST(KeyRecorder, ModifiersFollowTheEventsTheProgramReceives) {
    InstallKeyRecorder();
    auto& d = *new Dialog();
    d.Show();
    QWidget* w = d.Field->widget();
    const auto send = [w](QEvent&& e) { QApplication::sendEvent(w, &e); };

    send(QKeyEvent(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier, "\x14"));
    EXPECT_TRUE(ControlKeyDown()) << "Control pressed before the window had the keyboard";
    send(QKeyEvent(QEvent::KeyRelease, Qt::Key_T, Qt::ControlModifier));
    EXPECT_TRUE(ControlKeyDown());
    send(QMouseEvent(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier));
    EXPECT_FALSE(ControlKeyDown()) << "a pointer event without Control";

    send(QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
    EXPECT_TRUE(ShiftKeyDown()) << "a modifier's own press";
    send(QKeyEvent(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier));
    EXPECT_FALSE(ShiftKeyDown()) << "a modifier's own release, which still carries it";

    send(QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                     Qt::LeftButton, Qt::AltModifier));
    EXPECT_TRUE(OptionKeyDown());
    QEvent away(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &away);
    EXPECT_FALSE(OptionKeyDown()) << "releases while another program has the keyboard";
    d.Close();
    flushDeletes();
}

TEST(KeyRecorder, KeysAreKnownByTheirPositionWhereTheSystemReportsIt) {
    auto& d = *new Dialog();
    d.Show();
    QWidget* w = d.Field->widget();
    // X11 reports every key's position as its Linux input code + 8, from the first key on.
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 42 + 8, 0, 0);
    QApplication::sendEvent(w, &shift);
    EXPECT_TRUE(AsyncKeyDown(0x38));
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, 42 + 8, 0, 0);
    QApplication::sendEvent(w, &shiftUp);
    EXPECT_FALSE(AsyncKeyDown(0x38));
    // On a French layout the key in the W position types "z".
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, 17 + 8, 0, 0, "z");
    QApplication::sendEvent(w, &down);
    EXPECT_TRUE(AsyncKeyDown(0x0D));   // W position
    EXPECT_FALSE(AsyncKeyDown(0x06));  // Z position
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier, 17 + 8, 0, 0, "z");
    QApplication::sendEvent(w, &up);
    EXPECT_FALSE(AsyncKeyDown(0x0D));

    // Shift changes the character of a digit key but not the key.
    QKeyEvent one(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, 2 + 8, 0, 0, "!");
    QApplication::sendEvent(w, &one);
    EXPECT_TRUE(AsyncKeyDown(0x12));  // the "1" key
    QKeyEvent oneUp(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, 2 + 8, 0, 0, "1");
    QApplication::sendEvent(w, &oneUp);
    EXPECT_FALSE(AsyncKeyDown(0x12));
    d.Close();
    flushDeletes();
}

// A press is kept, by its position and with Control and Shift as held at it, until taken, also
// once its key has been let go; its repeats and the shortcut check before it add none, leaving
// the program forgets it, and however many come only the newest few are kept.
TEST(KeyRecorder, APressIsKeptUntilTakenWithTheModifiersHeldAtIt) {
    auto& d = *new Dialog();
    d.Show();
    QWidget* w = d.Field->widget();
    const auto send = [w](QEvent&& e) { QApplication::sendEvent(w, &e); };
    const auto key = [&](QEvent::Type type, int qtKey, Qt::KeyboardModifiers mods, quint32 position,
                         bool repeat = false) {
        send(QKeyEvent(type, qtKey, mods, position + 8, 0, 0, QString(), repeat));
    };
    const auto taken = [] {
        std::string out;
        for (const KeyPress& p : TakeKeyPresses())
            out += std::to_string(p.keyCode) + (p.control ? "c" : "") + (p.shift ? "s" : "") + " ";
        return out;
    };
    TakeKeyPresses();

    // Control and T, pressed and let go before anybody looks.
    key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 29);
    key(QEvent::ShortcutOverride, Qt::Key_T, Qt::ControlModifier, 20);
    key(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier, 20);
    key(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier, 20, true);
    key(QEvent::KeyRelease, Qt::Key_T, Qt::ControlModifier, 20);
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, 29);
    EXPECT_FALSE(AsyncKeyDown(0x11));
    EXPECT_EQ(taken(), "55c 17c ");
    EXPECT_EQ(taken(), "");

    // On a French layout the key in the W position types "z"; with Shift.
    key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 17);
    key(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 17);
    key(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, 2);
    key(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, 2);
    EXPECT_EQ(taken(), "13cs 18 ");

    key(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier, 20);
    key(QEvent::KeyRelease, Qt::Key_T, Qt::ControlModifier, 20);
    QEvent away(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &away);
    EXPECT_EQ(taken(), "");

    for (int i = 0; i < 100; ++i) {
        key(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, 2);
        key(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, 2);
    }
    key(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, 20);
    const std::vector<KeyPress> kept = TakeKeyPresses();
    EXPECT_LE(kept.size(), 16u);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back().keyCode, 0x11);
    key(QEvent::KeyRelease, Qt::Key_T, Qt::NoModifier, 20);
    d.Close();
    flushDeletes();
}

// The X server repeats a held key as a release and a press with one time stamp. Qt marks both as
// repeats when it finds the press waiting behind the release, and neither when the press has not
// reached the program yet. Either way the repeats add no press and the key stays held; a press
// at another time after a release is a new one, and so is each press of events without a time.
TEST(KeyRecorder, TheServersRepeatsOfAHeldKeyAddNoPressMarkedOrNot) {
    auto& d = *new Dialog();
    d.Show();
    QWidget* w = d.Field->widget();
    const auto key = [w](QEvent::Type type, quint64 time, bool repeat) {
        QKeyEvent e(type, Qt::Key_T, Qt::ControlModifier, 20 + 8, 0, 0, QString(), repeat);
        e.setTimestamp(time);
        QApplication::sendEvent(w, &e);
    };
    const auto taken = [] {
        std::string out;
        for (const KeyPress& p : TakeKeyPresses())
            out += std::to_string(p.keyCode) + (p.control ? "c " : " ");
        return out;
    };
    TakeKeyPresses();
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "marked" : "not marked");
        const quint64 start = marked ? 10000 : 20000;
        key(QEvent::KeyPress, start, false);
        EXPECT_EQ(taken(), "17c ");
        for (quint64 time = start + 660; time < start + 900; time += 40) {
            key(QEvent::KeyRelease, time, marked);
            key(QEvent::KeyPress, time, marked);
        }
        EXPECT_TRUE(AsyncKeyDown(0x11));
        EXPECT_EQ(taken(), "");
        key(QEvent::KeyRelease, start + 903, false);
        EXPECT_FALSE(AsyncKeyDown(0x11));
        EXPECT_EQ(taken(), "");
        // Pressed again a moment later: a press.
        key(QEvent::KeyPress, start + 950, false);
        key(QEvent::KeyRelease, start + 990, false);
        EXPECT_EQ(taken(), "17c ");
    }
    for (int i = 0; i < 2; ++i) {
        key(QEvent::KeyPress, 0, false);
        key(QEvent::KeyRelease, 0, false);
    }
    EXPECT_EQ(taken(), "17c 17c ");
    d.Close();
    flushDeletes();
}

}  // namespace
