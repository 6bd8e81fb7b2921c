// The board camera against its limits: pans stop per axis, pinches clamp the size, the lock
// freezes everything and shows its overlay once; the wheel's notches reach readable pieces in a
// few steps on every board and stop at the whole table, and F and the lock glide back to it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "board/BoardLayout.h"
#include "board/PuzzleBoard.h"
#include "framework/SingletonExecutionManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/Camera.h"
#include "play/CameraController.h"

namespace pm {
namespace {

// A board of `across` pieces across (8 unless a test builds another).
class TestBoard : public PuzzleBoard {
public:
    static inline int across = 8;

protected:
    void Awake() override {
        width = across;
        SetCurrent(this);
    }
};

struct CameraFixture : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pm-camera-" + std::to_string(::getpid()));
    std::unique_ptr<World> world;
    CameraController* control = nullptr;
    Camera* camera = nullptr;
    GameObject* overlay = nullptr;
    LockFieldMove* lock = nullptr;

    void SetUp() override {
        Log::SetEcho(false);
        std::filesystem::create_directories(dir);
        DataFolder::SetOverride(dir);
        Build(540, 960, 10.0f);
    }
    // A fresh scene in a window of w × h pixels whose board camera starts at `size`, on a board
    // `across` pieces across, with its lock button: it locks at the start, as in every game, and
    // is opened here (the tests lock it where they need it).
    void Build(int w, int h, float size, int across = 8) {
        world.reset();
        Preferences::Instance().DeleteAll();
        world = std::make_unique<World>();
        world->SetScreenSize(w, h);
        TestBoard::across = across;
        SingletonExecutionManager::Install(*world);  // the lock reaches the camera's single instance
        world->RegisterScene("S", [this, size] {
            GameObject::Create("Board").AddComponent<TestBoard>();
            GameObject& cam = GameObject::Create("Camera");
            cam.transform().SetPosition({0, 0, -10});
            camera = &cam.AddComponent<Camera>();
            camera->orthographicSize = size;
            control = &cam.AddComponent<CameraController>();
            control->zoomInObj = &GameObject::Create("Focus");
            overlay = &GameObject::Create("LockOverlay");
            overlay->SetActive(false);
            control->_LockScreenTutorial = overlay;
            lock = &GameObject::Create("LockButton").AddComponent<LockFieldMove>();
        });
        world->LoadSceneNow("S");
        world->Frame(1.0f / 60.0f);  // start, and the limits one frame later
        lock->Deactivate();
    }
    // The board camera's size for a 1000 x 700 picture cut `across` in a w × h window.
    static float BoardSize(int w, int h, int across) {
        return CalculateDevisions(1000, 700, across, static_cast<float>(w) / static_cast<float>(h))
            .orthographicSize;
    }
    float Size() const { return camera->orthographicSize; }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) {
            Frame();
        }
    }
    // Whether the view holds the table (the view the board opened with) whole.
    bool ShowsTable() const {
        const glm::vec3 p = Position();
        const float halfH = Size(), halfW = Size() * camera->aspect();
        const glm::vec2 t = control->tableHalfExtent;
        return std::fabs(p.x) + t.x <= halfW + 1e-4f && std::fabs(p.y) + t.y <= halfH + 1e-4f;
    }
    void TearDown() override {
        world.reset();
        DataFolder::ClearOverride();
        std::filesystem::remove_all(dir);
        Log::SetEcho(true);
    }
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

TEST_F(CameraFixture, LimitsComeFromTheBoardCameraSize) {
    ASSERT_TRUE(control->limitsReady());
    EXPECT_FLOAT_EQ(control->maxZoom, 10.0f * (1.0f + CameraController::kFitMargin)) << "the whole table";
    EXPECT_FLOAT_EQ(control->minZoom, 5.0f);
    EXPECT_NEAR(control->upperRight->transform().position().x, control->maxZoom * 0.5625f, 1e-5);
    EXPECT_NEAR(control->lowerLeft->transform().position().y, -control->maxZoom, 1e-5);
}

TEST_F(CameraFixture, PanStopsOnlyOnTheAxisThatWouldLeaveTheLimits) {
    const float step = 10.0f * 2.0f * 10.0f / 960.0f;  // 10 pixels of a view 20 units tall
    const float nearEdge = control->upperRight->transform().position().x - 0.1f;
    control->transform().SetPosition({nearEdge, 0.0f, -10.0f});
    Input& input = world->input();
    input.PointerDown(0, {270, 480});
    Frame();
    input.PointerMove(0, {260, 470});  // the board follows the finger: the camera goes +x, +y
    Frame();
    EXPECT_NEAR(Position().x, nearEdge, 1e-5) << "x would pass the right limit";
    EXPECT_NEAR(Position().y, step, 1e-5);
    input.PointerMove(0, {270, 480});
    Frame();
    EXPECT_NEAR(Position().x, nearEdge - step, 1e-5) << "away from the limit x moves again";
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

// --- Notches, the whole table, the fit and the lock -------------------------------------------

// From the whole table the wheel reaches readable pieces (a cell a twelfth of the window's height,
// or as close as the camera may come where that is farther) in 5 to 7 notches on every board that
// needs any, and the wheel out stops at the view of the whole table with a small margin: small,
// phone-wide and the widest boards, in a phone-sized and a large window.
TEST_F(CameraFixture, AFewNotchesTakeEveryBoardFromTheWholeTableToReadablePieces) {
    const struct {
        int across, w, h;
    } cases[] = {{4, 360, 640},    {4, 1920, 1080}, {14, 360, 640},
                 {14, 1920, 1080}, {40, 360, 640},  {40, 1920, 1080}};
    for (const auto& c : cases) {
        Build(c.w, c.h, BoardSize(c.w, c.h, c.across), c.across);
        SCOPED_TRACE(testing::Message() << c.across << " across at " << c.w << "x" << c.h);
        Input& input = world->input();
        input.MouseMove({c.w * 0.5f, c.h * 0.5f});
        control->FitView();
        Run(0.6f);
        ASSERT_TRUE(control->ShowsWholeTable());
        const float readable = static_cast<float>(c.h) / 12.0f;
        const auto cellPixels = [&] { return static_cast<float>(c.h) / (2.0f * Size()); };
        int notches = 0;
        while (cellPixels() < readable - 0.01f && Size() > control->minZoom && notches < 60) {
            input.Scroll(1.0f);
            Frame();
            ++notches;
        }
        if (c.across > 4) {
            EXPECT_GE(notches, 5) << "a notch jumps too far";
            EXPECT_LE(notches, 7);
        } else {
            EXPECT_EQ(notches, 0) << "the whole table already shows readable pieces";
        }
        if (control->minZoom <= CameraController::kReadableSize) {
            EXPECT_GE(cellPixels(), readable - 0.01f);
        } else {
            EXPECT_FLOAT_EQ(Size(), control->minZoom);
        }

        // The floor: the wheel out stops at the whole table, a few percent beyond it.
        for (int i = 0; i < 40; ++i) {
            input.Scroll(-1.0f);
            Frame();
            ASSERT_LE(Size(), control->maxZoom) << "notch " << i;
        }
        EXPECT_FLOAT_EQ(Size(), control->maxZoom);
        EXPECT_TRUE(ShowsTable());
        EXPECT_GE(control->maxZoom, control->originalSize * 1.02f) << "no margin around the table";
        EXPECT_LE(control->maxZoom, control->originalSize * 1.05f) << "far past the whole table";
    }
}

// A 4-across board steps as it always has: 0.8 units a notch, in and out, + and - alike, at
// both window shapes; and notches out retrace the notches in on every board.
TEST_F(CameraFixture, ASmallBoardStepsAsBeforeAndNotchesRetraceThemselves) {
    const struct { int w, h; } windows[] = {{360, 640}, {1920, 1080}};
    for (const auto& win : windows) {
        Build(win.w, win.h, BoardSize(win.w, win.h, 4), 4);
        SCOPED_TRACE(testing::Message() << "4 across at " << win.w << "x" << win.h);
        world->input().MouseMove({win.w * 0.5f, win.h * 0.5f});
        float before = Size();
        while (before - control->wheelZoomStep > control->minZoom) {
            world->input().Scroll(1.0f);
            Frame();
            EXPECT_NEAR(before - Size(), 0.8f, 1e-4f);
            before = Size();
        }
        world->input().KeyDown("-");
        Frame();
        EXPECT_NEAR(Size() - before, 0.8f, 1e-4f) << "- steps as a notch out";
        world->input().KeyDown("=");
        Frame();
        EXPECT_NEAR(Size(), before, 1e-4f) << "+ steps as a notch in";
    }
    for (const int across : {4, 14, 40}) {
        const float fit = CameraController::MaxZoomFor(BoardSize(1920, 1080, across));
        const float closest = CameraController::MinZoomFor(BoardSize(1920, 1080, across), across);
        float size = fit;
        for (int i = 0; i < 3; ++i) {
            size = CameraController::Notched(size, 1.0f, closest, fit, 0.8f);
        }
        EXPECT_NEAR(CameraController::Notched(size, -3.0f, closest, fit, 0.8f), fit, fit * 1e-5f) << across;
        EXPECT_NEAR(CameraController::Notched(size, -1.5f, closest, fit, 0.8f),
                    CameraController::Notched(CameraController::Notched(size, -1.0f, closest, fit, 0.8f),
                                              -0.5f, closest, fit, 0.8f),
                    1e-4f)
            << "a notch and a half is a notch and half of the next";
    }
}

// F glides back to the whole table from wherever the view is (not in one jump), the player's
// wheel ends the glide where it stands, and a pinch never takes the view past the whole table.
TEST_F(CameraFixture, FGlidesBackToTheWholeTable) {
    Build(1920, 1080, BoardSize(1920, 1080, 40), 40);
    Input& input = world->input();
    input.MouseMove({1700, 150});  // the upper right: the top band's corner
    for (int i = 0; i < 6; ++i) {
        input.Scroll(1.0f);
        Frame();
    }
    const glm::vec3 corner = Position();
    const float close = Size();
    ASSERT_GT(corner.x, 5.0f);
    ASSERT_LT(close, 8.0f);
    input.KeyDown("F");
    Frame();
    Frame();
    EXPECT_TRUE(control->gliding());
    EXPECT_GT(Size(), close);
    EXPECT_LT(Size(), control->maxZoom * 0.9f) << "the view jumped";
    Run(0.5f);
    EXPECT_FALSE(control->gliding());
    EXPECT_TRUE(control->ShowsWholeTable());
    EXPECT_TRUE(ShowsTable());

    input.Scroll(3.0f);
    Frame();
    input.KeyDown("F");
    Frame();
    Frame();
    input.Scroll(1.0f);  // the player's own zoom stops the glide
    Frame();
    EXPECT_FALSE(control->gliding());
    const float stood = Size();
    Run(0.5f);
    EXPECT_EQ(Size(), stood);
    EXPECT_FALSE(control->ShowsWholeTable());

    input.PointerDown(0, {860, 540});  // closing fingers zoom out: no farther than the table
    input.PointerDown(1, {1060, 540});
    Frame();
    for (int i = 1; i <= 90; ++i) {
        input.PointerMove(0, {860.0f + i, 540});
        input.PointerMove(1, {1060.0f - i, 540});
        Frame();
        ASSERT_LE(Size(), control->maxZoom);
    }
}

// Locking the camera glides it back to the whole table, where it stays; a locked camera follows a
// change of the window's shape so the whole table stays in view.
TEST_F(CameraFixture, LockingGlidesBackToTheWholeTableAndKeepsItInView) {
    Build(1280, 720, BoardSize(1280, 720, 20), 20);
    Input& input = world->input();
    input.MouseMove({200, 600});
    for (int i = 0; i < 4; ++i) {
        input.Scroll(1.0f);
        Frame();
    }
    ASSERT_FALSE(control->ShowsWholeTable());
    lock->Button_OnClickEvent();
    ASSERT_TRUE(control->BlockMovement);
    Frame();
    EXPECT_TRUE(control->gliding()) << "the lock jumped or stayed";
    Run(0.5f);
    EXPECT_TRUE(control->ShowsWholeTable());
    EXPECT_TRUE(ShowsTable());

    world->SetScreenSize(720, 1280);  // the window turned on its side
    Frame();
    Run(0.5f);
    EXPECT_TRUE(control->ShowsWholeTable());
    EXPECT_TRUE(ShowsTable()) << "size " << Size() << " at aspect " << camera->aspect();
    EXPECT_GT(control->maxZoom, control->originalSize * 1.5f) << "a tall window needs a farther view";

    camera->orthographicSize = control->originalSize;  // as the board opened, a little closer
    input.KeyDown("F");
    Frame();
    Run(0.5f);
    EXPECT_TRUE(control->ShowsWholeTable()) << "F acts while locked too";
}

}  // namespace
}  // namespace pm
