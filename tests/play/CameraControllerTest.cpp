// The board camera against its limits: pans stop per axis, pinches clamp the size, the lock
// freezes everything and shows its overlay once.
#include <gtest/gtest.h>

#include <filesystem>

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

class EightAcross : public PuzzleBoard {
protected:
    void Awake() override {
        width = 8;
        SetCurrent(this);
    }
};

struct CameraFixture : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pm-camera-" + std::to_string(::getpid()));
    World world;
    CameraController* control = nullptr;
    Camera* camera = nullptr;
    GameObject* overlay = nullptr;

    void SetUp() override {
        Log::SetEcho(false);
        std::filesystem::create_directories(dir);
        DataFolder::SetOverride(dir);
        Preferences::Instance().DeleteAll();
        world.SetScreenSize(540, 960);
        world.RegisterScene("S", [this] {
            GameObject::Create("Board").AddComponent<EightAcross>();
            GameObject& cam = GameObject::Create("Camera");
            cam.transform().SetPosition({0, 0, -10});
            camera = &cam.AddComponent<Camera>();
            camera->orthographicSize = 10.0f;
            control = &cam.AddComponent<CameraController>();
            control->zoomSpeed = 0.02f;
            control->panSpeed = 0.5f;
            control->zoomInObj = &GameObject::Create("Focus");
            overlay = &GameObject::Create("LockOverlay");
            overlay->SetActive(false);
            control->_LockScreenTutorial = overlay;
        });
        world.LoadSceneNow("S");
        world.Frame(1.0f / 60.0f);  // start, and the limits one frame later
    }
    void TearDown() override {
        DataFolder::ClearOverride();
        std::filesystem::remove_all(dir);
        Log::SetEcho(true);
    }
    void Frame() { world.Frame(1.0f / 60.0f); }
    glm::vec3 Position() const { return control->transform().position(); }
};

TEST_F(CameraFixture, LimitsComeFromTheBoardCameraSize) {
    ASSERT_TRUE(control->limitsReady());
    EXPECT_FLOAT_EQ(control->maxZoom, 14.0f);
    EXPECT_FLOAT_EQ(control->minZoom, 5.0f);
    EXPECT_NEAR(control->upperRight->transform().position().x, 14.0f * 0.5625f, 1e-5);
    EXPECT_NEAR(control->lowerLeft->transform().position().y, -14.0f, 1e-5);
}

TEST_F(CameraFixture, PanStopsOnlyOnTheAxisThatWouldLeaveTheLimits) {
    control->transform().SetPosition({7.8f, 0.0f, -10.0f});
    Input& input = world.input();
    input.PointerDown(0, {270, 480});
    Frame();
    input.PointerMove(0, {260, 470});  // the board follows the finger: the camera goes +x, +y
    Frame();
    EXPECT_NEAR(Position().x, 7.8f, 1e-5) << "x would pass the right limit";
    EXPECT_NEAR(Position().y, 0.2f, 1e-5);
    input.PointerMove(0, {270, 480});
    Frame();
    EXPECT_NEAR(Position().x, 7.6f, 1e-5) << "away from the limit x moves again";
    input.PointerUp(0);
    Frame();
}

TEST_F(CameraFixture, PinchClampsTheSizeToTheLimits) {
    Input& input = world.input();
    input.PointerDown(0, {200, 480});
    input.PointerDown(1, {340, 480});
    Frame();
    for (int i = 1; i <= 40; ++i) {  // spreading: zoom in, down to the smallest size
        input.PointerMove(0, {200.0f - 10 * i, 480});
        input.PointerMove(1, {340.0f + 10 * i, 480});
        Frame();
        EXPECT_GE(camera->orthographicSize, control->minZoom);
    }
    EXPECT_FLOAT_EQ(camera->orthographicSize, control->minZoom);
    for (int i = 1; i <= 60; ++i) {  // closing: zoom out, up to the largest
        input.PointerMove(0, {std::min(260.0f, -200.0f + 10 * i), 480});
        input.PointerMove(1, {std::max(280.0f, 740.0f - 10 * i), 480});
        Frame();
        EXPECT_LE(camera->orthographicSize, control->maxZoom);
    }
    EXPECT_GT(camera->orthographicSize, 10.0f);
}

TEST_F(CameraFixture, LockFreezesTheCameraAndShowsItsOverlayOnce) {
    control->BlockMovement = true;
    Input& input = world.input();
    input.PointerDown(0, {270, 480});
    Frame();
    input.PointerMove(0, {200, 400});
    Frame();
    EXPECT_EQ(Position(), glm::vec3(0, 0, -10)) << "a locked camera does not pan";
    EXPECT_FALSE(overlay->activeSelf());
    input.PointerDown(1, {300, 500});
    Frame();
    input.PointerMove(1, {350, 550});
    Frame();
    EXPECT_FLOAT_EQ(camera->orthographicSize, 10.0f) << "nor zoom";
    EXPECT_TRUE(overlay->activeSelf()) << "the first pinch against the lock explains it";
    EXPECT_EQ(Preferences::Instance().GetInt("LockScreenTutorial"), 1);
    overlay->SetActive(false);
    input.PointerMove(1, {300, 500});
    Frame();
    EXPECT_FALSE(overlay->activeSelf()) << "only once";
}

}  // namespace
}  // namespace pm
