// The scene builders put together widgets that work: taps reach buttons and toggles through
// their child graphics, a built slider follows the pointer, a built list grows with its rows.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiScrollRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"

namespace pm::test {
namespace {

using namespace ui;

// Drives widgets made by the scene builders with simulated pointer input and checks what the user
// would see and trigger. The fixture sets up an event system and one canvas that every test builds
// on. A test builds its widgets, brings the layout up to date with a frame or a canvas update,
// reads a widget's window rectangle and presses or drags at a point taken from it. Results are
// read back from click counters, widget values and rectangles.
class UiBuildTest : public UiWorldTest {
protected:
    UiBuildTest() {
        MakeEventSystem();
        canvas = &ui::MakeCanvas("Canvas");
    }
    glm::vec2 Center(const UiRect& r) {
        const ScreenRect s = *r.screenRect();
        return {s.x + s.w * 0.5f, s.y + s.h * 0.5f};
    }
    void Tap(const UiRect& r) {
        Press(Center(r));
        Release();
    }
    GameObject* canvas = nullptr;
};

TEST_F(UiBuildTest, ButtonsAndTogglesAnswerTapsOnTheirLabelsAndIcons) {
    int clicks = 0;
    Button& button = MakeButton(
        *canvas, "Play", "Start the puzzle", [&] { ++clicks; },
        Place::At(Anchor::Bottom, {0, 100}, {600, 140}));
    // Adding 10 where the other button adds 1 lets a single counter tell which callback ran: 1
    // after the first tap, 11 after the second.
    Button& icon = MakeIconButton(
        *canvas, "Hint", Art::Icon::Hint, [&] { clicks += 10; },
        Place::At(Anchor::TopRight, {-40, -40}, {120, 120}));
    Toggle& toggle = MakeToggle(*canvas, "Rotate", "Turn pieces", Place::Center({600, 80}), false);
    Frame();

    Tap(*button.gameObject().transform().Find("Label")->gameObject().GetComponent<UiRect>());
    EXPECT_EQ(clicks, 1);
    Tap(*icon.gameObject().GetComponent<UiRect>());
    EXPECT_EQ(clicks, 11);
    EXPECT_EQ(world.FindByPath("Canvas/Play/Label")->GetComponent<Text>()->shownText(), "Start the puzzle");

    // The check mark's enabled flag mirrors the toggle's state, so it must be off before the tap
    // and on after it.
    Graphic* check = toggle.graphic.get();
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->enabled());
    Tap(*toggle.gameObject().GetComponent<UiRect>());
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(check->enabled());
}

TEST_F(UiBuildTest, BuiltSliderTakesThePressPositionAlongItsTrack) {
    Slider& slider = MakeSlider(*canvas, "Difficulty", Place::Center({800, 80}), 4, 14, 4, true);
    Frame();
    const ScreenRect r = *slider.gameObject().GetComponent<UiRect>()->screenRect();
    // Halfway along a range of 4 to 14 is 4 + 0.5 × 10 = 9. The press alone sets it, before any
    // movement.
    Press({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
    EXPECT_EQ(slider.value(), 9.0f);
    MoveTo({r.x + r.w, r.y + r.h * 0.5f});
    Release();
    EXPECT_EQ(slider.value(), 14.0f);
    // The handle follows to the end of its slide area.
    EXPECT_FLOAT_EQ(slider.handleRect->anchorMin.x, 1.0f);
}

TEST_F(UiBuildTest, ListContentGrowsWithItsRowsAndScrolls) {
    ScrollView list = MakeScrollView(*canvas, "List", Place::Center({800, 600}), true, 20.0f);
    for (int i = 0; i < 10; ++i) {
        MakePanel(list.content.gameObject(), "Row", Place::Center({100, 150}));
    }
    // With inertia on, the content could coast after the release and miss the exact offset checked
    // below.
    list.scroll.inertia = false;
    Canvas::UpdateAllCanvases();
    EXPECT_NEAR(list.content.rect().h, 10 * 150 + 9 * 20, 0.01f);
    const UiRect& first = *list.content.transform().GetChild(0)->gameObject().GetComponent<UiRect>();
    EXPECT_NEAR(first.rect().w, 800.0f, 0.01f) << "rows take the list's width";
    EXPECT_NEAR(list.scroll.verticalNormalizedPosition(), 1.0f, 1e-4f);

    // The content is 1680 tall in a view of 600, so 1080 can be scrolled and a drag of 500 stays
    // clear of the end.
    Drag({540, 1200}, {540, 700});
    EXPECT_NEAR(list.content.anchoredPosition.y, 500.0f, 0.01f);
}

}  // namespace
}  // namespace pm::test
