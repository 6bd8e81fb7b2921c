// The loading screen's minimum time, its closing and its notifications; the scene switcher.
#include "framework/LoadingScreen.h"

#include <gtest/gtest.h>

#include "framework/SplashScreenManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace pm {
namespace {

// Shows, closes and steps a loading screen in frames of 0.1 s, watching its bar and counting its
// open and close notifications. Close() is a request: the screen hides in a later frame, once the
// minimum time given to Show() has passed. Show() starts that time again and drops a request made
// before it. The last test steps a scene switcher past its delay in the same way.
constexpr float kDt = 0.1f;

struct LoadingScreenTest : ::testing::Test {
    World world;
    LoadingScreen* screen = nullptr;
    ui::Image* bar = nullptr;
    int opened = 0;
    int closed = 0;

    LoadingScreenTest() {
        Log::SetEcho(false);
        world.RegisterScene("S", [this] {
            GameObject& o = GameObject::Create("Loading");
            screen = &o.AddComponent<LoadingScreen>();
            GameObject& fill = GameObject::Create("Fill", &o.transform());
            bar = &fill.AddComponent<ui::Image>();
            screen->progressImage = bar;
            screen->loadingText = &GameObject::Create("Text", &o.transform()).AddComponent<ui::Text>();
            // The object is left inactive, so the first Show() is what makes it visible.
            o.SetActive(false);
        });
        world.LoadSceneNow("S");
        screen->OnOpen.AddListener([this] { ++opened; });
        screen->OnClose.AddListener([this] { ++closed; });
    }
    ~LoadingScreenTest() override { Log::SetEcho(true); }
    bool shown() const { return screen->gameObject().activeSelf(); }
};

TEST_F(LoadingScreenTest, ShowZeroThenCloseHidesOnTheNextFrame) {
    screen->UpdateText("old");
    // Show() also wipes the text set before it, so "old" doesn't appear on the newly opened
    // screen.
    screen->Show(0.0f);
    EXPECT_TRUE(shown());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(screen->loadingText->text, "");
    screen->Close();
    EXPECT_TRUE(shown());
    world.Frame(kDt);
    EXPECT_FALSE(shown());
    EXPECT_EQ(closed, 1);
}

TEST_F(LoadingScreenTest, TheBarFillsOverTheMinimumTimeBeforeAnAskedCloseHides) {
    world.Frame(kDt);  // the minimum time counts down by the last frame's duration
    screen->Show(2.0f);
    screen->Close();
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.0f);
    float last = 0.0f;
    // 19 frames make 1.9 of the 2 seconds, so the bar should stand near 0.95. The tolerance of
    // 0.051 allows one frame of 0.05 either way.
    for (int i = 0; i < 19; ++i) {
        world.Frame(kDt);
        ASSERT_TRUE(shown()) << "frame " << i;
        EXPECT_GT(bar->fillAmount, last);
        last = bar->fillAmount;
    }
    EXPECT_NEAR(last, 0.95f, 0.051f);
    for (int i = 0; i < 3; ++i) {
        world.Frame(kDt);
    }
    EXPECT_FALSE(shown());
    EXPECT_EQ(closed, 1);
}

TEST_F(LoadingScreenTest, WithoutCloseItStaysNearlyFullAndAShowRestartsTheTime) {
    screen->Close();  // before Show: a later Show clears it
    screen->Show(1.0f);
    // Four seconds pass against a minimum of one; without a request to close, time alone must not
    // hide the screen.
    for (int i = 0; i < 40; ++i) {
        world.Frame(kDt);
    }
    EXPECT_TRUE(shown());
    EXPECT_GT(bar->fillAmount, 0.85f);
    // Showing a screen that is already visible counts as another opening and sets the bar back to
    // 0.
    screen->Show(1.0f);
    EXPECT_EQ(opened, 2);
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.0f);
    screen->Close();
    world.Frame(kDt);
    EXPECT_TRUE(shown()) << "the restarted minimum time holds it";
    // With the frame above this makes 1.3 s, past the restarted second. The single close
    // notification also shows that the request made before the first Show() had no effect.
    for (int i = 0; i < 12; ++i) {
        world.Frame(kDt);
    }
    EXPECT_FALSE(shown());
    EXPECT_EQ(closed, 1);
    // Progress is held between 0 and 1, so 7 fills the bar and -1 empties it.
    screen->UpdateProgress(7.0f);
    EXPECT_FLOAT_EQ(bar->fillAmount, 1.0f);
    screen->UpdateProgress(-1.0f);
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.0f);
}

TEST(SplashScreenManager, LoadsTheNamedSceneAfterItsDelay) {
    Log::SetEcho(false);
    World world;
    world.RegisterScene("First", [] {
        auto& manager = GameObject::Create("Switcher").AddComponent<SplashScreenManager>();
        manager.nextSceneName = "Next";
        manager.loadSceneBackupDelay = 0.5f;
    });
    world.RegisterScene("Next", [] {});
    world.LoadSceneNow("First");
    // Four frames reach 0.4 s, short of the 0.5 s delay; three more reach 0.7 s, which leaves room
    // for the load itself.
    for (int i = 0; i < 4; ++i) {
        world.Frame(kDt);
    }
    EXPECT_EQ(world.activeSceneName(), "First");
    for (int i = 0; i < 3; ++i) {
        world.Frame(kDt);
    }
    EXPECT_EQ(world.activeSceneName(), "Next");
    Log::SetEcho(true);
}

}  // namespace
}  // namespace pm
