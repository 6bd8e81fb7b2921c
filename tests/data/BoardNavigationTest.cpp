// Finding one's way on the real game scene: the scatter's top band lies wholly below the top bar
// in every window, and the tab's FitView button and the lock in the top bar glide the view back
// to the whole table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "GameSceneFixture.h"
#include "board/BoardLayout.h"
#include "board/PuzzlePiece.h"
#include "platform/render/Camera.h"
#include "play/CameraController.h"
#include "play/GameManager.h"

namespace pm {
namespace {

constexpr const char* kBar = "Canvas/SafeArea/TopBar";
constexpr const char* kLock = "Canvas/SafeArea/TopBar/Right/LockButton";
constexpr const char* kFit = "Canvas/SafeArea/PlayHelps/FitView";

struct BoardNavigationTest : GameSceneFixture {
    GameManager* gm = nullptr;
    CameraController* view = nullptr;

    // A fresh game on a 1000 x 700 picture cut `across`, in a w × h window, scattered.
    void Start(int w, int h, int across) {
        world->SetScreenSize(w, h);
        Preferences::Instance().SetInt("FirstGame", 1);
        Play(PlainPicture(1000, 700), across, true);
        Run(3.5f);
        gm = GameManager::Instance();
        view = CameraController::Instance();
        ASSERT_NE(gm, nullptr);
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(gm->blockInput) << "still scattering";
    }
    ScreenRect RectOf(const std::string& path) const {
        ui::Canvas::UpdateAllCanvases();
        GameObject* o = world->FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<ui::UiRect>()->screenRect().value_or(ScreenRect{}) : ScreenRect{};
    }
    // The window row (from the top) of a world height.
    float RowOf(float worldY) const {
        const glm::vec3 s = Camera::main()->WorldToScreenPoint({0.0f, worldY, 0.0f});
        return static_cast<float>(world->screenHeight()) - s.y;
    }
    float Size() const { return Camera::main()->orthographicSize; }
    // Zooms in at the window's upper right by the wheel, unlocked.
    void ZoomIntoACorner() {
        world->input().MouseMove({world->screenWidth() * 0.85f, world->screenHeight() * 0.8f});
        for (int i = 0; i < 5; ++i) {
            world->input().Scroll(1.0f);
            world->Frame(kDt);
        }
        ASSERT_FALSE(view->ShowsWholeTable());
        ASSERT_LT(Size(), view->maxZoom * 0.5f);
    }
};

// Every scattered piece, at every quarter turn, lies below the top bar's bottom edge: on a small
// and on the widest board, in phone, tablet and desktop windows from tall to very wide.
TEST_F(BoardNavigationTest, TheScattersTopRowLiesBelowTheTopBarInEveryWindow) {
    const struct {
        int w, h;
    } windows[] = {{360, 640}, {540, 960}, {1080, 2400}, {1280, 720}, {1920, 1080}, {2560, 1080}};
    for (const auto& win : windows) {
        for (const int across : {4, 40}) {
            SCOPED_TRACE(testing::Message() << across << " across at " << win.w << "x" << win.h);
            Start(win.w, win.h, across);
            const ScreenRect bar = RectOf(kBar);
            ASSERT_GT(bar.h, 0.0f);
            float highest = 1e9f;  // the top of the highest piece, window rows from the top
            for (const PuzzlePiece* p : gm->puzzlePieces) {
                highest = std::min(highest, RowOf(p->transform().position().y + kScatteredPieceReach));
            }
            EXPECT_GE(highest, bar.y + bar.h) << "a piece reaches under the bar";
            EXPECT_LT(highest, bar.y + bar.h + 0.5f * static_cast<float>(win.h) / (2.0f * Size()) + 8.0f)
                << "the top band keeps far from the bar";
        }
    }
}

// The tab's fit button and the lock in the top bar glide back to the whole table, which shows
// every piece; the tab fits the smallest window beside the board.
TEST_F(BoardNavigationTest, TheFitButtonAndTheLockGlideBackToTheWholeTable) {
    for (const auto& win : {glm::ivec2(360, 640), glm::ivec2(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << win.x << "x" << win.y);
        Start(win.x, win.y, 20);
        const ScreenRect fit = RectOf(kFit);
        const ScreenRect tab = RectOf("Canvas/SafeArea/PlayHelps");
        EXPECT_GE(tab.x, 0.0f);
        EXPECT_LE(tab.x + tab.w, static_cast<float>(win.x));
        EXPECT_GE(fit.y, tab.y);
        EXPECT_LE(fit.y + fit.h, tab.y + tab.h);
        EXPECT_GE(fit.y, RectOf(kBar).y + RectOf(kBar).h);

        TapWidget(*world, kLock);
        ASSERT_FALSE(view->BlockMovement);
        ZoomIntoACorner();
        TapWidget(*world, kFit);
        EXPECT_TRUE(view->gliding()) << "the view jumped";
        Run(0.5f);
        EXPECT_TRUE(view->ShowsWholeTable());
        const Camera* cam = Camera::main();
        for (const PuzzlePiece* p : gm->puzzlePieces) {
            const glm::vec3 s = cam->WorldToScreenPoint(p->transform().position());
            ASSERT_TRUE(s.x > 0.0f && s.x < win.x && s.y > 0.0f && s.y < win.y) << "piece " << p->id;
        }

        ZoomIntoACorner();
        TapWidget(*world, kLock);
        ASSERT_TRUE(view->BlockMovement);
        Run(0.5f);
        EXPECT_TRUE(view->ShowsWholeTable()) << "locking keeps the zoom it had";
    }
}

}  // namespace
}  // namespace pm
