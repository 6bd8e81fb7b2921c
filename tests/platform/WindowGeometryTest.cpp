// The window's size and place: the first window on displays of every common size fits inside the
// usable area, portrait; a kept place comes back, and one on no display is dropped; the kept file
// round-trips and a damaged one is refused; window coordinates map to pixels on a scaled display.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "platform/app/WindowGeometry.h"
#include "platform/core/Log.h"

namespace pm {
namespace {

std::string Show(const WindowRect& r) {
    return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" +
           std::to_string(r.y);
}

bool Inside(const WindowRect& inner, const WindowRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

TEST(WindowGeometry, FirstWindowIsPortraitInsideTheUsableAreaWithRoomForTheTitleBar) {
    struct Case {
        WindowRect usable;
        int expectW;  // the height is what the width's 9:16 gives, within a pixel
    };
    const Case cases[] = {
        {{0, 27, 1366, 741}, 375},     // 1366x768 with a top panel: the 540x960 default ran off it
        {{0, 0, 1366, 768}, 389},      // the same without a panel (Xvfb)
        {{0, 0, 1280, 720}, 364},      // 720p
        {{0, 32, 1920, 1048}, 531},    // 1080p with a panel: about the old default
        {{0, 0, 2560, 1440}, 729},     // 1440p
        {{1920, 0, 1080, 1920}, 972},  // a monitor on its side, right of the first: portrait fits its width
        {{0, 0, 800, 480}, 234},       // a small panel screen
        {{0, 0, 360, 1400}, 344},      // narrower than the height's 9:16: the width decides
    };
    for (const Case& c : cases) {
        const WindowRect w = WindowGeometry::FirstWindow(c.usable);
        SCOPED_TRACE("usable " + Show(c.usable) + " -> " + Show(w));
        EXPECT_EQ(w.w, c.expectW);
        EXPECT_NEAR(static_cast<float>(w.w) / static_cast<float>(w.h), 9.0f / 16.0f, 0.01f);
        EXPECT_TRUE(Inside(w, c.usable));
        // The title bar over the window's own area needs room above it.
        EXPECT_GE(w.y - c.usable.y, 32);
        EXPECT_NEAR(w.x + w.w / 2, c.usable.x + c.usable.w / 2, 1);
    }
}

TEST(WindowGeometry, KeptPlaceReturnsOnlyOnADisplayAndFitsIt) {
    // Two monitors side by side: 1920x1080 (a panel on top) and 1366x768 to its right.
    const std::vector<WindowRect> displays{{0, 0, 1920, 1080}, {1920, 0, 1366, 768}};
    const std::vector<WindowRect> usable{{0, 32, 1920, 1048}, {1920, 0, 1366, 768}};
    struct Case {
        const char* what;
        WindowRect stored;
        WindowRect expect;
    };
    const Case cases[] = {
        {"where it was, on the first", {300, 100, 600, 900}, {300, 100, 600, 900}},
        {"where it was, on the second", {2400, 50, 500, 700}, {2400, 50, 500, 700}},
        {"too tall for the second: shrunk and pulled in", {2400, 50, 500, 1000}, {2400, 0, 500, 768}},
        {"past the right edge: pulled back", {3100, 40, 400, 600}, {2886, 40, 400, 600}},
        {"under the first's panel: moved below it", {100, 10, 540, 960}, {100, 32, 540, 960}},
        {"a monitor unplugged: centred on the first", {4000, 100, 540, 960}, {690, 90, 540, 960}},
        {"above every display: centred", {300, -2000, 540, 960}, {690, 90, 540, 960}},
        {"only a sliver on a display: centred", {-530, 100, 540, 960}, {690, 90, 540, 960}},
    };
    for (const Case& c : cases) {
        const WindowRect got = WindowGeometry::Restore(c.stored, displays, usable);
        EXPECT_EQ(got, c.expect) << c.what << ": stored " << Show(c.stored) << ", got " << Show(got);
    }
}

TEST(WindowGeometry, KeptFileRoundTripsAndADamagedOneIsRefused) {
    test::TempFolder folder;
    std::string error;
    EXPECT_FALSE(WindowGeometry::Load(folder.path(), &error));
    EXPECT_EQ(error, "") << "no file yet is no error";

    const WindowPlacement kept{{-40, 70, 620, 1000}, true, false};
    ASSERT_TRUE(WindowGeometry::Save(folder.path(), kept, &error)) << error;
    const auto back = WindowGeometry::Load(folder.path(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, kept);

    const char* damaged[] = {
        "{\"x\": 1, \"y\": 2, \"width\": 600",                         // cut short
        "[1, 2, 600, 900]",                                            // not an object
        "{\"x\": 1, \"y\": 2, \"width\": 10, \"height\": 900}",        // too narrow
        "{\"x\": 1, \"y\": 2, \"width\": 600, \"height\": 99999999}",  // too tall
        "{\"x\": \"1\", \"y\": 2, \"width\": 600, \"height\": 900}",   // a string
        "{\"x\": 1.5, \"y\": 2, \"width\": 600, \"height\": 900}",     // not whole
    };
    for (const char* text : damaged) {
        std::ofstream(folder.path() / "window.json", std::ios::trunc) << text;
        error.clear();
        EXPECT_FALSE(WindowGeometry::Load(folder.path(), &error)) << text;
        EXPECT_NE(error.find("window.json"), std::string::npos) << text << ": " << error;
    }
}

TEST(PixelMapping, WindowCoordinatesScaleToDrawablePixels) {
    // A display scaled by 2: a 540x960 window draws 1080x1920 pixels.
    const PixelMapping twice = PixelMapping::FromSizes(540, 960, 1080, 1920);
    EXPECT_EQ(twice.ToPixels(0.0f, 0.0f), glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(twice.ToPixels(270.0f, 480.0f), glm::vec2(540.0f, 960.0f));
    EXPECT_EQ(twice.ToPixels(539.0f, 959.0f), glm::vec2(1078.0f, 1918.0f));
    // A fractional scale (150 %) and an unscaled display.
    EXPECT_EQ(PixelMapping::FromSizes(800, 600, 1200, 900).ToPixels(100.0f, 200.0f),
              glm::vec2(150.0f, 300.0f));
    EXPECT_EQ(PixelMapping::FromSizes(800, 600, 800, 600).ToPixels(13.0f, 17.0f), glm::vec2(13.0f, 17.0f));
    // A size SDL could not tell counts as unscaled, never as a division by zero.
    EXPECT_EQ(PixelMapping::FromSizes(0, 0, 1080, 1920).ToPixels(5.0f, 6.0f), glm::vec2(5.0f, 6.0f));
}

}  // namespace
}  // namespace pm
