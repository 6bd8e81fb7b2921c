// Window input to engine input: the flip from top-left to bottom-left positions, and which
// engine finger id the mouse and each real finger get.
#include <gtest/gtest.h>

#include <vector>

#include "platform/input/InputTranslator.h"

namespace pm {
namespace {

TEST(ScreenOrigin, TopLeftPixelsBecomeBottomLeftPixels) {
    struct Case {
        glm::vec2 topLeft;
        int height;
        glm::vec2 bottomLeft;
    };
    const Case cases[] = {
        {{0, 0}, 960, {0, 960}},        // the top-left corner is at the top
        {{0, 960}, 960, {0, 0}},        // the bottom edge is y = 0
        {{270, 480}, 960, {270, 480}},  // the centre stays
        {{10.5f, 20.25f}, 100, {10.5f, 79.75f}},
        {{539, 1}, 960, {539, 959}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TopLeftToBottomLeft(c.topLeft, c.height), c.bottomLeft);
        EXPECT_EQ(BottomLeftToTopLeft(c.bottomLeft, c.height), c.topLeft) << "and back";
    }
}

class TranslatorTest : public ::testing::Test {
protected:
    // The touches after one more frame, as (finger id, phase).
    std::vector<std::pair<int, TouchPhase>> Frame() {
        input.BeginFrame();
        std::vector<std::pair<int, TouchPhase>> out;
        for (const Touch& t : input.touches()) {
            out.emplace_back(t.fingerId, t.phase);
        }
        return out;
    }
    using Touches = std::vector<std::pair<int, TouchPhase>>;

    Input input;
    InputTranslator translator{input, 100};
};

TEST_F(TranslatorTest, TheMouseIsTouchZeroAndFingersTakeTheNextFreeIds) {
    translator.MouseButtonEvent(MouseButton::Left, true, {10, 10});
    translator.FingerDown(7, 100, {20, 20});
    translator.FingerDown(7, 200, {30, 30});
    EXPECT_EQ(Frame(), (Touches{{0, TouchPhase::Began}, {1, TouchPhase::Began}, {2, TouchPhase::Began}}));
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(10, 90));
    EXPECT_EQ(input.GetTouch(1).position, glm::vec2(20, 80));

    translator.FingerUp(7, 100);  // id 1 is free again
    translator.MouseButtonEvent(MouseButton::Left, false, {10, 10});
    EXPECT_EQ(Frame(),
              (Touches{{0, TouchPhase::Ended}, {1, TouchPhase::Ended}, {2, TouchPhase::Stationary}}));

    // With the mouse up, a new finger takes id 0; a mouse press then finds 0 taken and is ignored.
    translator.FingerDown(9, 1, {40, 40});
    translator.MouseButtonEvent(MouseButton::Left, true, {50, 50});
    translator.FingerDown(9, 2, {60, 60});
    EXPECT_EQ(Frame(),
              (Touches{{2, TouchPhase::Stationary}, {0, TouchPhase::Began}, {1, TouchPhase::Began}}));
    EXPECT_FALSE(translator.mouseTouchDown());
    EXPECT_EQ(input.GetTouch(1).position, glm::vec2(40, 60)) << "finger 0 is the real finger, not the mouse";
}

TEST_F(TranslatorTest, MotionDragsTouchZeroOnlyWhileTheButtonIsDown) {
    translator.MouseMotion({5, 5});
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(input.mousePosition(), glm::vec2(5, 95)) << "hover moves the pointer";

    translator.MouseButtonEvent(MouseButton::Left, true, {5, 5});
    Frame();
    translator.MouseMotion({15, 25});
    EXPECT_EQ(Frame(), (Touches{{0, TouchPhase::Moved}}));
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(10, -20));

    translator.MouseButtonEvent(MouseButton::Right, true, {15, 25});
    translator.MouseMotion({25, 25});
    Frame();
    EXPECT_TRUE(input.GetMouseButton(1));
    EXPECT_EQ(input.rightDragDelta(), glm::vec2(10, 0)) << "the right drag pans while the left button holds";
}

TEST_F(TranslatorTest, LosingFocusCancelsEveryTouchAndForgetsTheButtons) {
    translator.MouseButtonEvent(MouseButton::Left, true, {5, 5});
    translator.MouseButtonEvent(MouseButton::Right, true, {5, 5});
    translator.FingerDown(1, 1, {9, 9});
    Frame();
    translator.FocusLost();
    EXPECT_EQ(Frame(), (Touches{{0, TouchPhase::Canceled}, {1, TouchPhase::Canceled}}));
    EXPECT_FALSE(input.GetMouseButton(1));

    // The release that follows the focus change belongs to nothing; the next press starts afresh.
    translator.MouseButtonEvent(MouseButton::Left, false, {5, 5});
    translator.FingerUp(1, 1);
    EXPECT_TRUE(Frame().empty());
    translator.MouseButtonEvent(MouseButton::Left, true, {6, 6});
    EXPECT_EQ(Frame(), (Touches{{0, TouchPhase::Began}}));
}

// The window is active until the system says otherwise; focus and minimising are separate, so
// a window restored while another has the focus stays inactive.
TEST_F(TranslatorTest, TheWindowIsActiveOnlyWhileFocusedAndNotMinimised) {
    Frame();
    EXPECT_TRUE(input.windowActive());
    translator.FocusLost();
    Frame();
    EXPECT_FALSE(input.windowActive());
    translator.Minimised(true);
    translator.FocusGained();
    Frame();
    EXPECT_FALSE(input.windowActive()) << "focused but minimised";
    translator.Minimised(false);
    Frame();
    EXPECT_TRUE(input.windowActive());
}

// Ctrl travels with each key press and wheel step, so Ctrl+S and a plain S in one frame are
// told apart, and nothing carries into the next frame.
TEST_F(TranslatorTest, CtrlIsKeptWithEachKeyAndWheelStep) {
    translator.Key("S", true);
    translator.Key("H");
    translator.MouseWheel(1.0f, true);
    translator.MouseWheel(-3.0f);
    Frame();
    EXPECT_TRUE(input.GetKeyDown("S"));
    EXPECT_TRUE(input.GetKeyDownWithCtrl("S"));
    EXPECT_TRUE(input.GetKeyDown("H"));
    EXPECT_FALSE(input.GetKeyDownWithCtrl("H"));
    EXPECT_FLOAT_EQ(input.mouseScrollDelta(), -2.0f);
    EXPECT_FLOAT_EQ(input.ctrlScrollDelta(), 1.0f);
    Frame();
    EXPECT_FALSE(input.GetKeyDown("S"));
    EXPECT_FALSE(input.GetKeyDownWithCtrl("S"));
    EXPECT_FLOAT_EQ(input.ctrlScrollDelta(), 0.0f);
}

TEST_F(TranslatorTest, TouchesBeyondTheLimitAreIgnoredUntilOneLifts) {
    for (int f = 0; f < InputTranslator::kMaxTouches + 2; ++f) {
        translator.FingerDown(1, f, {1, 1});
    }
    EXPECT_EQ(static_cast<int>(Frame().size()), InputTranslator::kMaxTouches);
    translator.FingerUp(1, InputTranslator::kMaxTouches + 1);  // never got an id: nothing happens
    translator.FingerUp(1, 0);
    translator.FingerDown(1, 99, {1, 1});
    // The freed id 0 is handed out again at once; its new press waits for the frame after the
    // release, so game code sees the old touch end before the new one begins.
    auto touches = Frame();
    ASSERT_EQ(static_cast<int>(touches.size()), InputTranslator::kMaxTouches);
    EXPECT_EQ(touches.front(), std::make_pair(0, TouchPhase::Ended));
    touches = Frame();
    ASSERT_EQ(static_cast<int>(touches.size()), InputTranslator::kMaxTouches);
    EXPECT_EQ(touches.back(), std::make_pair(0, TouchPhase::Began));
}

}  // namespace
}  // namespace pm
