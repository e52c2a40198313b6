// Where a help viewer opened from a modal window goes: beside that window, clear of it, wholly on
// the screen's free area, as large as it can be up to the size asked for.
#include <gtest/gtest.h>

#include <QRect>

#include "platform/HelpViewer.h"

namespace {

using platform::HelpViewer;

const QRect kScreen(0, 0, 1280, 1024);
const QSize kViewer(800, 400);

struct Case {
    const char* name;
    QRect owner;
    QSize size;
    QRect area;
    QRect expected;
    bool clear;  // beside the owner, not over it
};

const Case kCases[] = {
    {"right of it, whole", {50, 100, 300, 300}, kViewer, kScreen, {358, 100, 800, 400}, true},
    {"left of it when the right has no room",
     {900, 100, 300, 300},
     kViewer,
     kScreen,
     {92, 100, 800, 400},
     true},
    {"below it when neither side has room",
     {390, 200, 500, 300},
     kViewer,
     kScreen,
     {390, 508, 800, 400},
     true},
    {"above it when that is all there is",
     {390, 600, 500, 424},
     kViewer,
     kScreen,
     {390, 192, 800, 400},
     true},
    {"narrower, right of a tall window", {300, 100, 400, 800}, kViewer, kScreen, {708, 100, 572, 400}, true},
    {"moved up to stay on the screen", {50, 800, 300, 200}, kViewer, kScreen, {358, 624, 800, 400}, true},
    {"on a second screen below a panel",
     {1300, 100, 600, 500},
     kViewer,
     {1280, 24, 1920, 1056},
     {1908, 100, 800, 400},
     true},
    {"no larger than the screen", {0, 0, 100, 100}, {2000, 1500}, kScreen, {108, 0, 1172, 1024}, true},
    {"over it only where no room is left", {0, 0, 1280, 1024}, kViewer, kScreen, {480, 0, 800, 400}, false},
    {"not below a readable size", {420, 200, 440, 780}, kViewer, kScreen, {480, 200, 800, 400}, false},
};

TEST(HelpViewerPlacement, BesideTheModalWindowOnTheScreen) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QRect placed = HelpViewer::PlaceBeside(c.owner, c.size, c.area);
        EXPECT_EQ(placed, c.expected)
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        EXPECT_TRUE(c.area.contains(placed));
        EXPECT_EQ(!placed.intersects(c.owner), c.clear);
    }
}

}  // namespace
