// The board camera against its limits: pans stop per axis, pinches clamp the size, the lock
// freezes everything and shows its overlay once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "board/PuzzleBoard.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/Camera.h"
#include "play/CameraController.h"

namespace pm {
namespace {

// Stands in for a full board. It sets only the width and registers itself as the current board,
// without calling the base Awake.
class EightAcross : public PuzzleBoard {
protected:
    void Awake() override {
        width = 8;
        SetCurrent(this);
    }
};

// Each test gets a new world, a private data folder and silent logging. The raw pointers refer to
// objects inside the world and own nothing, so they dangle once the world is reset until Build's
// scene function fills them again.
struct CameraFixture : ::testing::Test {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pm-camera-" + std::to_string(::getpid()));
    std::unique_ptr<World> world;
    CameraController* control = nullptr;
    Camera* camera = nullptr;
    GameObject* overlay = nullptr;

    // The folder override must be in force before Build, because Build wipes the preferences.
    void SetUp() override {
        Log::SetEcho(false);
        std::filesystem::create_directories(dir);
        DataFolder::SetOverride(dir);
        Build(540, 960, 10.0f);
    }
    // A fresh scene in a window of w × h pixels whose board camera starts at `size`.
    void Build(int w, int h, float size) {
        // The old world goes first, so none of its objects outlive the wiped preferences. The wipe
        // also removes the LockScreenTutorial mark, which would otherwise carry over from one test
        // to the next.
        world.reset();
        Preferences::Instance().DeleteAll();
        world = std::make_unique<World>();
        // The window size is set before the scene loads, so the camera and its limits start from
        // the right aspect ratio.
        world->SetScreenSize(w, h);
        world->RegisterScene("S", [this, size] {
            // The board is created before the camera, so it already exists when the controller is
            // added.
            GameObject::Create("Board").AddComponent<EightAcross>();
            GameObject& cam = GameObject::Create("Camera");
            cam.transform().SetPosition({0, 0, -10});
            camera = &cam.AddComponent<Camera>();
            camera->orthographicSize = size;
            control = &cam.AddComponent<CameraController>();
            control->zoomInObj = &GameObject::Create("Focus");
            overlay = &GameObject::Create("LockOverlay");
            // The overlay starts hidden, so a test that later finds it active knows it was shown
            // during play.
            overlay->SetActive(false);
            control->_LockScreenTutorial = overlay;
        });
        world->LoadSceneNow("S");
        world->Frame(1.0f / 60.0f);  // start, and the limits one frame later
    }
    void TearDown() override {
        // The world is destroyed while the override still holds, and the folder is deleted only
        // after the override is lifted.
        world.reset();
        DataFolder::ClearOverride();
        std::filesystem::remove_all(dir);
        Log::SetEcho(true);
    }
    // Advances one sixtieth of a second. Tests feed input first and then call this, so the
    // controller sees that input in the step.
    void Frame() { world->Frame(1.0f / 60.0f); }
    glm::vec3 Position() const { return control->transform().position(); }
    glm::vec2 OnScreen(glm::vec3 worldPoint) const {
        const glm::vec3 s = camera->WorldToScreenPoint(worldPoint);
        return {s.x, s.y};
    }
    glm::vec3 UnderScreen(glm::vec2 screen) const {
        return camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    }
};

// 0.5625 is 540 / 960, so the right limit lies at 14 × 0.5625 = 7.875: half the width of the view
// at its largest size, just as 14 is half its height.
TEST_F(CameraFixture, LimitsComeFromTheBoardCameraSize) {
    ASSERT_TRUE(control->limitsReady());
    EXPECT_FLOAT_EQ(control->maxZoom, 14.0f);
    EXPECT_FLOAT_EQ(control->minZoom, 5.0f);
    EXPECT_NEAR(control->upperRight->transform().position().x, 14.0f * 0.5625f, 1e-5);
    EXPECT_NEAR(control->lowerLeft->transform().position().y, -14.0f, 1e-5);
}

TEST_F(CameraFixture, PanStopsOnlyOnTheAxisThatWouldLeaveTheLimits) {
    const float step = 10.0f * 2.0f * 10.0f / 960.0f;  // 10 pixels of a view 20 units tall
    // The right limit is 7.875 and one step is about 0.208, so 7.8 + 0.208 would pass it while y
    // has plenty of room.
    control->transform().SetPosition({7.8f, 0.0f, -10.0f});
    Input& input = world->input();
    input.PointerDown(0, {270, 480});
    Frame();
    input.PointerMove(0, {260, 470});  // the board follows the finger: the camera goes +x, +y
    Frame();
    EXPECT_NEAR(Position().x, 7.8f, 1e-5) << "x would pass the right limit";
    EXPECT_NEAR(Position().y, step, 1e-5);
    // The finger returns to where it began, yet x ends at 7.8 - step and not at 7.8. Each move
    // counts from the finger's previous place, so the blocked move leaves no debt to work off.
    input.PointerMove(0, {270, 480});
    Frame();
    EXPECT_NEAR(Position().x, 7.8f - step, 1e-5) << "away from the limit x moves again";
    input.PointerUp(0);
    Frame();
}

// The point of the board under the finger stays under it, in windows of every shape and at every
// zoom: at the board's starting size and after zooming in as far as the camera goes.
TEST_F(CameraFixture, OneFingerPanKeepsTheBoardUnderTheFinger) {
    struct Case {
        int w, h;
        float size;
    };
    const Case cases[] = {
        {540, 960, 10.0f}, {360, 640, 7.3f}, {1280, 720, 8.0f}, {1920, 540, 8.42f}, {1080, 2400, 12.5f}};
    for (const Case& c : cases) {
        for (const bool zoomedIn : {false, true}) {
            // Every case starts from a rebuilt scene, so no pan or zoom carries over. Build
            // replaces the World, which is why the input reference below is taken only afterwards.
            Build(c.w, c.h, c.size);
            control->BlockMovement = false;
            const glm::vec2 centre(c.w * 0.5f, c.h * 0.5f);
            if (zoomedIn) {
                world->input().MouseMove(centre);
                for (int i = 0; i < 40; ++i) {
                    world->input().Scroll(1.0f);
                    Frame();
                }
                ASSERT_FLOAT_EQ(camera->orthographicSize, control->minZoom);
            }
            const std::string what =
                std::to_string(c.w) + "x" + std::to_string(c.h) + (zoomedIn ? " zoomed" : "");
            Input& input = world->input();
            glm::vec2 finger = centre;
            // Taken before the press, while the camera is still at rest. Every later check uses
            // this same point, so small errors that add up along the path would show.
            const glm::vec3 grabbed = UnderScreen(finger);
            input.PointerDown(0, finger);
            Frame();
            // These are offsets from the previous position, not positions. Their sum stays within
            // 53 pixels sideways and 78 upwards of the centre, so no limit stops the pan and
            // breaks the match.
            const glm::vec2 path[] = {{13, -7}, {40, 25}, {-3, 60}, {-90, -11}, {0.5f, 0.25f}, {22, -48}};
            for (const glm::vec2 step : path) {
                finger += step;
                input.PointerMove(0, finger);
                Frame();
                const glm::vec2 seen = OnScreen(grabbed);
                EXPECT_NEAR(seen.x, finger.x, 1.0f) << what;
                EXPECT_NEAR(seen.y, finger.y, 1.0f) << what;
            }
            input.PointerUp(0);
            Frame();
        }
    }
}

TEST_F(CameraFixture, PinchClampsTheSizeToTheLimits) {
    Input& input = world->input();
    input.PointerDown(0, {200, 480});
    input.PointerDown(1, {340, 480});
    Frame();
    // The gap grows from 140 to 940 pixels. Checking inside the loop catches a size that dips
    // below the limit for just one frame.
    for (int i = 1; i <= 40; ++i) {  // spreading: zoom in, down to the smallest size
        input.PointerMove(0, {200.0f - 10 * i, 480});
        input.PointerMove(1, {340.0f + 10 * i, 480});
        Frame();
        EXPECT_GE(camera->orthographicSize, control->minZoom);
    }
    EXPECT_FLOAT_EQ(camera->orthographicSize, control->minZoom);
    for (int i = 1; i <= 60; ++i) {  // closing: zoom out, up to the largest
        // The min and max halt the fingers at 260 and 280 from step 46 on, so they never cross.
        // The last gap of 20 is smaller than the first one of 140, so the size must end above its
        // starting 10.
        input.PointerMove(0, {std::min(260.0f, -200.0f + 10 * i), 480});
        input.PointerMove(1, {std::max(280.0f, 740.0f - 10 * i), 480});
        Frame();
        EXPECT_LE(camera->orthographicSize, control->maxZoom);
    }
    EXPECT_GT(camera->orthographicSize, 10.0f);
}

TEST_F(CameraFixture, LockFreezesTheCameraAndShowsItsOverlayOnce) {
    control->BlockMovement = true;
    Input& input = world->input();
    input.PointerDown(0, {270, 480});
    Frame();
    input.PointerMove(0, {200, 400});
    Frame();
    EXPECT_EQ(Position(), glm::vec3(0, 0, -10)) << "a locked camera does not pan";
    EXPECT_FALSE(overlay->activeSelf());
    // The first finger is still down at (200, 400), so this makes a pinch, and the next move
    // widens it.
    input.PointerDown(1, {300, 500});
    Frame();
    input.PointerMove(1, {350, 550});
    Frame();
    EXPECT_FLOAT_EQ(camera->orthographicSize, 10.0f) << "nor zoom";
    EXPECT_TRUE(overlay->activeSelf()) << "the first pinch against the lock explains it";
    EXPECT_EQ(Preferences::Instance().GetInt("LockScreenTutorial"), 1);
    // Hidden by hand, so a second showing would be noticed when the same pinch goes on.
    overlay->SetActive(false);
    input.PointerMove(1, {300, 500});
    Frame();
    EXPECT_FALSE(overlay->activeSelf()) << "only once";
}

// The pointer sits off centre, so the zoom may shift the camera sideways as well. Zooming out
// therefore also checks x against both side limits, with a little slack for rounding.
TEST_F(CameraFixture, WheelZoomStaysWithinTheLimits) {
    control->BlockMovement = false;
    Input& input = world->input();
    input.MouseMove({100, 700});
    for (int i = 0; i < 60; ++i) {
        input.Scroll(1.0f);
        Frame();
        ASSERT_GE(camera->orthographicSize, control->minZoom) << "step " << i;
    }
    EXPECT_FLOAT_EQ(camera->orthographicSize, control->minZoom);
    for (int i = 0; i < 60; ++i) {
        input.Scroll(-1.0f);
        Frame();
        ASSERT_LE(camera->orthographicSize, control->maxZoom) << "step " << i;
        const glm::vec3 p = Position();
        ASSERT_LE(p.x, control->upperRight->transform().position().x + 1e-4f);
        ASSERT_GE(p.x, control->lowerLeft->transform().position().x - 1e-4f);
    }
    EXPECT_FLOAT_EQ(camera->orthographicSize, control->maxZoom);
}

// Spreading two fingers glides the camera toward the point between them far enough to see; closing
// them glides it back toward the board's centre.
TEST_F(CameraFixture, PinchGlidesVisiblyTowardTheFingers) {
    control->BlockMovement = false;
    Input& input = world->input();
    // Both fingers in the upper right of the board: the focus lies up and to the right.
    input.PointerDown(0, {380, 700});
    input.PointerDown(1, {420, 740});
    Frame();
    const glm::vec3 focus = control->zoomInObj->transform().position();
    ASSERT_GT(focus.x, 1.0f);
    ASSERT_GT(focus.y, 1.0f);
    for (int i = 1; i <= 20; ++i) {  // a spread of about 300 pixels in a third of a second
        // Both fingers move equally far in opposite directions, so the midpoint stays put and any
        // camera movement comes from the zoom, not from a drag.
        input.PointerMove(0, {380.0f - 5.0f * i, 700.0f - 5.0f * i});
        input.PointerMove(1, {420.0f + 5.0f * i, 740.0f + 5.0f * i});
        Frame();
    }
    const glm::vec3 spread = Position();
    EXPECT_GT(glm::length(glm::vec2(spread)), 1.0f) << "the glide toward the fingers is too small to see";
    // The camera must end no farther from the focus than it began, which rules out a large
    // overshoot or a glide the wrong way.
    EXPECT_LE(glm::length(glm::vec2(spread - focus)), glm::length(glm::vec2(focus - glm::vec3(0, 0, -10))));
    // Retraces the spread step by step, back to the fingers' first positions.
    for (int i = 19; i >= 0; --i) {
        input.PointerMove(0, {380.0f - 5.0f * i, 700.0f - 5.0f * i});
        input.PointerMove(1, {420.0f + 5.0f * i, 740.0f + 5.0f * i});
        Frame();
    }
    EXPECT_LT(glm::length(glm::vec2(Position())), glm::length(glm::vec2(spread)) - 0.5f)
        << "closing the fingers glides back toward the centre";
}

}  // namespace
}  // namespace pm
