// The terminal's drag strip reports the mouse: entering and leaving, a press that it may take,
// and the drag that follows only a press it took, with positions within the strip.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "ui/mainwindow/DragStrip.h"

namespace {

// Sends made-up Qt mouse events straight to the strip's widget and compares what its callbacks
// report with an expected list. The fixture wires enter, exit, press and drag to one log of
// strings, so the tests check the order of the reports as well as their positions. The helper here
// builds each press, move and release; sendEvent delivers at once, so the log is complete when it
// returns.
void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    // A move is caused by no button, so the held ones travel only in buttons; a release names the
    // left button but holds none.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

struct Strip : ::testing::Test {
    platform::Window window;
    DragStrip* strip = window.Add(std::make_unique<DragStrip>(&window, "TermSeparator"));
    std::vector<std::string> seen;
    // The answer MouseDown gives; a test sets it before pressing.
    bool takePress = true;

    void SetUp() override {
        window.SetBounds(0, 0, 600, 540);
        // The offset tells the coordinate systems apart: strip point 10,12 would be 114,391 in the
        // window.
        strip->SetBounds(104, 379, 479, 24);
        strip->MouseEnter = [this] { seen.push_back("enter"); };
        strip->MouseExit = [this] { seen.push_back("exit"); };
        strip->MouseDown = [this](int x, int y, bool) {
            seen.push_back("down " + std::to_string(x) + "," + std::to_string(y));
            return takePress;
        };
        strip->MouseDrag = [this](int x, int y) {
            seen.push_back("drag " + std::to_string(x) + "," + std::to_string(y));
        };
    }
};

TEST_F(Strip, PressThenDragReportsPositionsWithinTheStrip) {
    QWidget* w = strip->widget();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(w, &enter);
    mouse(w, QEvent::MouseButtonPress, {10, 12}, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, {11, 20}, Qt::LeftButton);
    // Above the strip's top edge, so y is reported as -6, not clamped to 0.
    mouse(w, QEvent::MouseMove, {11, -6}, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, {11, -6}, Qt::NoButton);
    mouse(w, QEvent::MouseMove, {12, 3}, Qt::NoButton);  // no button held: no drag
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
    EXPECT_EQ(seen, (std::vector<std::string>{"enter", "down 10,12", "drag 11,20", "drag 11,-6", "exit"}));
}

TEST_F(Strip, NoDragAfterAPressItDidNotTake) {
    takePress = false;
    QWidget* w = strip->widget();
    mouse(w, QEvent::MouseButtonPress, {10, 12}, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, {11, 20}, Qt::LeftButton);
    EXPECT_EQ(seen, (std::vector<std::string>{"down 10,12"}));
}

}  // namespace
