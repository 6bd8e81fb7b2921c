// The selected-picture panel's piece-count slider at the window sizes the game is played in.
#include <gtest/gtest.h>

#include <string>

#include "GameSceneFixture.h"
#include "MenuWorld.h"
#include "board/BoardWidths.h"
#include "menu/DificultySlider.h"
#include "menu/ReferenceHolder.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiRect.h"

namespace pm {
namespace {

// Opens the menu at three window sizes, taps through to a picture's panel, and sets the
// piece-count slider to each end, comparing the handle's screen rectangle with those of the two
// step buttons. Each size gets a world of its own, opened and closed inside the loop. TearDown
// closes once more after the last pass, so CloseMenuWorld has to bear a second call.
constexpr float kDt = 1.0f / 60.0f;
const std::string kControls = "Canvas/SafeArea/SelectPanel/Controls/";

struct SelectPanelTest : ::testing::Test, MenuWorld {
    void TearDown() override { CloseMenuWorld(); }
    // A missing object fails the test with its path but gives an empty rectangle, so the remaining
    // checks still run.
    ScreenRect RectAt(const std::string& path) {
        GameObject* o = world->FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? *o->GetComponent<ui::UiRect>()->screenRect() : ScreenRect{};
    }
};

// Strict comparisons let edges touch: a handle from 10 to 30 beside a button starting at 30 does
// not overlap, as 30 < 30 is false.
bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_F(SelectPanelTest, TheSlidersHandleClearsTheStepButtonsAtBothEnds) {
    const int windows[][2] = {{360, 640}, {540, 960}, {1280, 720}};
    for (const auto& window : windows) {
        SCOPED_TRACE(testing::Message() << window[0] << "x" << window[1]);
        OpenMenuWorld("pm-select-panel", window[0], window[1]);
        world->LoadSceneNow("Splash");
        for (int i = 0; i < 6; ++i) {
            world->Frame(kDt);
        }
        GameSceneFixture::TapWidget(
            *world, "Canvas/SafeArea/Browse/Pages/Catalogue/Categories/Viewport/Content/Classics");
        GameSceneFixture::TapWidget(
            *world, "Canvas/SafeArea/Browse/Pages/Catalogue/Category/Pictures/Viewport/Content/img_sunset");
        // Half a second at kDt, between the tap on the picture and the first use of the slider.
        for (int i = 0; i < 30; ++i) {
            world->Frame(kDt);
        }
        DificultySlider& slider = *ReferenceHolder::Instance()->DifficultySlider;
        for (float v : {slider.minValue, slider.maxValue}) {
            slider.SetValue(v);
            slider.Refresh();
            // No frame runs between setting the value and reading the rectangles, so the layout is
            // brought up to date here; otherwise they could still show the previous value.
            ui::Canvas::UpdateAllCanvases();
            const ScreenRect handle = RectAt(kControls + "DifficultySlider/Track/Handle");
            const ScreenRect less = RectAt(kControls + "DecreaseDifficulty");
            const ScreenRect more = RectAt(kControls + "IncreaseDifficulty");
            // An empty handle could clear both buttons and prove nothing, so its width is checked
            // first.
            EXPECT_GT(handle.w, 0.0f);
            EXPECT_FALSE(Overlap(handle, less))
                << "at " << v << ": handle from " << handle.x << ", − ends at " << less.x + less.w;
            EXPECT_FALSE(Overlap(handle, more))
                << "at " << v << ": handle ends at " << handle.x + handle.w << ", + from " << more.x;
        }
        CloseMenuWorld();
    }
}

}  // namespace
}  // namespace pm
