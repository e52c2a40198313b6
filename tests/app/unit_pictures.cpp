// The program's pictures: present, of their sizes, loaded once, and the icon's mask applied.
#include <gtest/gtest.h>

#include "app/Pictures.h"

namespace {

// Calls each picture function and checks the image it returns, then compares icon48 with
// icon48mask pixel by pixel.
TEST(Pictures, EachPictureIsThereAtItsSize) {
    struct Case {
        const char* name;
        QImage (*get)();
        int w, h;
    } cases[] = {
        {"icon48", icon48, 48, 48}, {"icon48mask", icon48mask, 48, 48}, {"WizardPic1", WizardPic1, 165, 312},
        {"Wiz", Wiz, 54, 53},       {"clock48", clock48, 48, 48},
    };
    for (const auto& c : cases) {
        const QImage img = c.get();
        ASSERT_FALSE(img.isNull()) << c.name;
        EXPECT_EQ(img.width(), c.w) << c.name;
        EXPECT_EQ(img.height(), c.h) << c.name;
        // Copies of a QImage that share their data have the same cacheKey; loading the picture
        // again would give a new one.
        EXPECT_EQ(c.get().cacheKey(), img.cacheKey()) << c.name << " is loaded once and kept";
    }
}

TEST(Pictures, IconTakesItsTransparencyFromTheMask) {
    const QImage icon = icon48();
    const QImage mask = icon48mask();
    ASSERT_TRUE(icon.hasAlphaChannel());
    int opaque = 0, clear = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const int gray = qGray(mask.pixel(x, y));
            const int alpha = qAlpha(icon.pixel(x, y));
            // White in the mask means fully transparent and black fully opaque; grays in between
            // are not checked.
            if (gray == 255) {
                EXPECT_EQ(alpha, 0) << x << "," << y;
                ++clear;
            } else if (gray == 0) {
                EXPECT_EQ(alpha, 255) << x << "," << y;
                ++opaque;
            }
        }
    // Of the 2304 pixels, enough must be black and enough white; with a mask of one shade, one of
    // the branches above would never run.
    EXPECT_GT(opaque, 500);
    EXPECT_GT(clear, 300);
}

}  // namespace
