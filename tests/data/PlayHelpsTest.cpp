// The sorting helps, the fair pause and the keyboard on the real game scene: the edge filter
// leaves exactly the border pieces and every group within reach, gathering moves the loose
// pieces alone into the scatter's bands, the timer and the rating count only time played, and
// the keys act through the same paths and limits as the buttons and the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "GameSceneFixture.h"
#include "board/BoardLayout.h"
#include "board/PuzzlePiece.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/io/Preferences.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "play/BoardView.h"
#include "play/CameraController.h"
#include "play/ContinuePuzzle.h"
#include "play/GameManager.h"
#include "play/Hint.h"
#include "play/SortingHelps.h"

namespace pm {
namespace {

constexpr const char* kTab = "Canvas/SafeArea/PlayHelps/";
constexpr const char* kTray = "Canvas/SafeArea/PlayHelps/SortTray/";

struct PlayHelpsTest : GameSceneFixture {
    GameManager* gm = nullptr;
    SortingHelps* helps = nullptr;

    void Start(bool rotate = false) {
        Random::Global().Seed(7);  // the same board whatever ran before (60 seeds were tried)
        Preferences::Instance().SetInt("FirstGame", 1);
        Play(PlainPicture(400, 400), 4, rotate);
        Run(3.5f);  // scattered
        gm = GameManager::Instance();
        helps = SortingHelps::Instance();
        ASSERT_NE(gm, nullptr);
        ASSERT_NE(helps, nullptr);
        ASSERT_FALSE(gm->blockInput);
    }

    PuzzlePiece* Piece(int id) {
        for (PuzzlePiece* p : gm->puzzlePieces) {
            if (p->id == id) {
                return p;
            }
        }
        return nullptr;
    }
    static GameObject& Root(PuzzlePiece* p) { return PuzzlePiece::GetParent(p->gameObject()); }

    // Puts piece `left` at `spot`, on the empty board's area and more than a row from the bands,
    // where no other piece can be its neighbour, and `right` (its right neighbour) beside it, and joins them
    // as a drop does.
    void JoinBeside(int left, int right, glm::vec2 spot) {
        GameObject& a = Root(Piece(left));
        GameObject& b = Root(Piece(right));
        a.transform().SetRotation(glm::quat(1, 0, 0, 0));
        b.transform().SetRotation(glm::quat(1, 0, 0, 0));
        a.transform().SetPosition({spot.x, spot.y, a.transform().position().z});
        b.transform().SetPosition(Piece(left)->transform().position() + glm::vec3(1, 0, 0));
        Piece(right)->CheckConnections();
        ASSERT_EQ(&Root(Piece(left)), &Root(Piece(right))) << left << " and " << right;
    }

    // The save's write runs on a worker: frames run until it has come back.
    void SettleSave() {
        for (int i = 0; i < 3000 && gm->saving(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            world->Frame(kDt);
        }
        ASSERT_FALSE(gm->saving());
    }

    void Key(const std::string& name, bool ctrl = false) {
        world->input().KeyDown(name, ctrl);
        world->Frame(kDt);
    }

    glm::vec2 ScreenOf(glm::vec3 worldPoint) {
        const glm::vec3 s = Camera::main()->WorldToScreenPoint(worldPoint);
        return {s.x, s.y};
    }

    bool Pickable(PuzzlePiece* p) {
        const glm::vec3 c = p->transform().position();
        for (const RaycastHit2D& hit : Physics2D::RaycastAll({c.x, c.y}, {0.0f, 0.0f}, 0.0f)) {
            if (hit.collider->gameObject().GetComponent<PuzzlePiece>() == p) {
                return true;
            }
        }
        return false;
    }
};

// On a 4 × 4 board the inner pieces are 5, 6, 9 and 10. With the filter on, a loose inner piece
// is neither drawn nor within reach of a press; an inner piece joined to a border piece, and two
// inner pieces joined to each other, are groups and stay whole.
TEST_F(PlayHelpsTest, EdgesOnlyLeavesExactlyTheBorderPiecesAndEveryGroupPickable) {
    Start();
    ASSERT_EQ(gm->width, 4);
    ASSERT_EQ(gm->height, 4);
    JoinBeside(9, 10, {-1.8f, 0.6f});
    const std::set<int> inner = {5, 6, 9, 10};
    const std::set<int> grouped = {9, 10};
    TapWidget(*world, std::string(kTab) + "SortButton");
    TapWidget(*world, std::string(kTray) + "EdgesOnlyToggle");
    EXPECT_TRUE(helps->edgesOnly());
    for (PuzzlePiece* p : gm->puzzlePieces) {
        const bool want = !inner.count(p->id) || grouped.count(p->id);
        EXPECT_EQ(IsEdgePiece(*p), !inner.count(p->id)) << p->id;
        EXPECT_EQ(p->gameObject().activeInHierarchy(), want) << "piece " << p->id;
        EXPECT_EQ(Pickable(p), want) << "piece " << p->id;
    }

    // A press where a hidden piece lies picks nothing; the same press picks it once the filter is
    // off. The piece is moved to the board's middle first, where nothing else lies.
    PuzzlePiece* hidden = Piece(5);
    hidden->transform().SetPosition({0.0f, 0.0f, hidden->transform().position().z});
    world->Frame(kDt);
    const glm::vec2 at = ScreenOf(hidden->transform().position());
    world->input().PointerDown(0, at);
    world->Frame(kDt);
    EXPECT_EQ(gm->selectedPiece, nullptr);
    world->input().PointerUp(0);
    Run(0.1f);

    // Joined to a border piece, a hidden piece shows with its group at once.
    JoinBeside(4, 5, {-1.8f, -0.8f});
    world->Frame(kDt);
    EXPECT_TRUE(hidden->gameObject().activeInHierarchy());

    TapWidget(*world, std::string(kTray) + "EdgesOnlyToggle");
    EXPECT_FALSE(helps->edgesOnly());
    for (PuzzlePiece* p : gm->puzzlePieces) {
        EXPECT_TRUE(p->gameObject().activeInHierarchy()) << p->id;
    }
    Piece(6)->transform().SetPosition({0.0f, 0.0f, Piece(6)->transform().position().z});
    world->Frame(kDt);
    world->input().PointerDown(0, ScreenOf(Piece(6)->transform().position()));
    world->Frame(kDt);
    EXPECT_EQ(gm->selectedPiece, Piece(6)) << "without the filter the inner piece is picked";
    world->input().PointerUp(0);
    Run(0.3f);
}

// A hint with the filter on starts from a piece on view; a hidden neighbour it flies in shows
// from the start of its flight and joins, so hints alone still finish the board.
TEST_F(PlayHelpsTest, HintsWithTheEdgeFilterOnFlyHiddenNeighboursInAndFinishTheBoard) {
    Start();
    helps->SetEdgesOnly(true);
    Preferences::Instance().SetInt(kHintsKey, 100);
    int hints = 0;
    for (; hints < 60 && !gm->skipSave; ++hints) {
        // The neighbour the hint flies in, found as the hint finds it.
        PuzzlePiece* from = *std::find_if(
            gm->puzzlePieces.begin(), gm->puzzlePieces.end(),
            [&](PuzzlePiece* p) { return !p->IsFullyConnected() && p->gameObject().activeSelf(); });
        const glm::vec3 d = glm::normalize(from->GetEmptyConnection()->transform().localPosition());
        PuzzlePiece* flown = Piece(from->id + static_cast<int>(d.x + d.y * static_cast<float>(gm->width)));
        ASSERT_NE(flown, nullptr);
        gm->Hint();
        world->Frame(kDt);
        EXPECT_TRUE(flown->gameObject().activeInHierarchy()) << "piece " << flown->id << " flies in on view";
        Run(0.6f);
        for (PuzzlePiece* p : gm->puzzlePieces) {
            if (!IsLoosePiece(*p)) {
                EXPECT_TRUE(p->gameObject().activeInHierarchy()) << "grouped piece " << p->id;
            }
        }
    }
    EXPECT_TRUE(gm->skipSave) << "the hints finished the board";
    EXPECT_LE(hints, gm->width * gm->height - 1) << "every hint joined a pair";
}

// Gathering: every loose piece ends on a slot of the scatter's bands for that many pieces (the
// bands of the board's first view, wherever the camera is now), in a new order each time, while
// each group stays exactly where it was, to the bit.
TEST_F(PlayHelpsTest, GatherMovesOnlyLoosePiecesIntoTheBandsAndKeepsGroupsWhereTheyAre) {
    Start();
    JoinBeside(0, 1, {-1.8f, -0.8f});
    JoinBeside(9, 10, {-1.8f, 0.6f});
    std::map<int, glm::vec3> groupBefore;
    for (int id : {0, 1, 9, 10}) {
        groupBefore[id] = Piece(id)->transform().position();
    }
    TapWidget(*world, std::string(kTab) + "SortButton");
    Camera* cam = Camera::main();
    cam->transform().SetPosition({1.5f, -0.5f, cam->transform().position().z});  // the view moved

    auto gather = [&] {
        TapWidget(*world, std::string(kTray) + "GatherButton");
        EXPECT_TRUE(helps->gathering());
        EXPECT_TRUE(gm->blockInput) << "the board waits for the slide";
        Run(0.6f);
        EXPECT_FALSE(helps->gathering());
        EXPECT_FALSE(gm->blockInput);
        std::map<int, glm::vec2> loose;
        for (PuzzlePiece* p : gm->puzzlePieces) {
            if (groupBefore.count(p->id)) {
                EXPECT_EQ(p->transform().position(), groupBefore[p->id]) << "group piece " << p->id;
            } else {
                const glm::vec3 q = p->transform().position();
                loose[p->id] = {q.x, q.y};
            }
        }
        return loose;
    };
    const std::map<int, glm::vec2> first = gather();
    ASSERT_EQ(first.size(), 12u);
    const CameraController* view = CameraController::Instance();
    const auto* top = world->FindByPath("UpperRight")->GetComponent<ViewAnchor>();
    const auto* bottom = world->FindByPath("LowerLeft")->GetComponent<ViewAnchor>();
    const float size = view->originalSize;
    std::vector<glm::vec2> slots =
        ScatterSlots(size, cam->aspect(), 12, top->YFor(0.0f, size), bottom->YFor(0.0f, size));
    std::vector<glm::vec2> got;
    for (const auto& [id, q] : first) {
        got.push_back(q);
    }
    const auto byXY = [](glm::vec2 a, glm::vec2 b) { return a.y != b.y ? a.y < b.y : a.x < b.x; };
    std::sort(slots.begin(), slots.end(), byXY);
    std::sort(got.begin(), got.end(), byXY);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_NEAR(got[i].x, slots[i].x, 1e-4f) << i;
        EXPECT_NEAR(got[i].y, slots[i].y, 1e-4f) << i;
    }
    const std::map<int, glm::vec2> second = gather();
    EXPECT_NE(first, second) << "a new order";
}

TEST_F(PlayHelpsTest, GatherIsRefusedDuringTheScatterAndWhileAGroupIsHeld) {
    Random::Global().Seed(7);
    Preferences::Instance().SetInt("FirstGame", 1);
    Play(PlainPicture(400, 400), 4, false);
    Run(0.5f);
    helps = SortingHelps::Instance();
    ASSERT_NE(helps, nullptr);
    EXPECT_FALSE(helps->Gather()) << "the scatter is still running";
    Run(3.0f);
    gm = GameManager::Instance();
    PuzzlePiece* top = gm->puzzlePieces.back();
    world->input().PointerDown(0, ScreenOf(top->transform().position()));
    world->Frame(kDt);
    ASSERT_EQ(gm->selectedPiece, top);
    EXPECT_FALSE(helps->Gather());
    world->input().PointerUp(0);
    Run(0.3f);
    EXPECT_TRUE(helps->Gather());
}

// The timer stands while the pause panel is open, while the window has lost the focus and while
// it is minimised, and goes on from where it stood.
TEST_F(PlayHelpsTest, TheTimerStandsWhilePausedUnfocusedOrMinimised) {
    Start();
    const int at = gm->seconds;
    ASSERT_GE(at, 1);
    TapWidget(*world, std::string(kTab) + "PauseButton");
    ASSERT_TRUE(world->FindByPath("Canvas/SafeArea/PausePanel")->activeSelf());
    EXPECT_TRUE(gm->paused());
    Run(5.0f);
    EXPECT_EQ(gm->seconds, at);
    Key("Escape");  // the back key closes the pause panel first, and does not ask to leave
    EXPECT_FALSE(gm->paused());
    EXPECT_FALSE(gm->ExitPanel->activeSelf());
    Run(2.0f);
    EXPECT_EQ(gm->seconds, at + 2);

    world->input().WindowFocus(false);
    Run(4.0f);
    EXPECT_EQ(gm->seconds, at + 2) << "unfocused";
    world->input().WindowFocus(true);
    world->input().WindowMinimised(true);
    Run(4.0f);
    EXPECT_EQ(gm->seconds, at + 2) << "minimised";
    world->input().WindowMinimised(false);
    Run(1.0f);
    EXPECT_EQ(gm->seconds, at + 3);
    EXPECT_NEAR(gm->playedTime(), world->time() - 13.0, 0.05);
}

// A 4-across board finished in well under a minute of play earns three stars, however long it
// stood paused.
TEST_F(PlayHelpsTest, TheRatingCountsOnlyTimePlayed) {
    Start();
    gm->Pause();
    Run(90.0f);
    gm->Resume();
    Preferences::Instance().SetInt(kHintsKey, 100);
    for (int i = 0; i < 60 && !gm->skipSave; ++i) {
        gm->Hint();
        Run(0.6f);
    }
    ASSERT_TRUE(gm->skipSave) << "the hints finished the board";
    EXPECT_EQ(gm->minutes, 0);
    EXPECT_EQ(gm->ratedStars(), 3);
}

// + and - zoom and the arrows pan only with the lock open, and never past the camera's limits.
TEST_F(PlayHelpsTest, ZoomAndPanKeysStayWithinTheLimitsAndRespectTheLock) {
    Start();
    Camera* cam = Camera::main();
    CameraController* view = CameraController::Instance();
    const float size = cam->orthographicSize;
    Key("=");
    EXPECT_EQ(cam->orthographicSize, size) << "locked";
    Key("Right");
    EXPECT_EQ(cam->transform().position().x, 0.0f) << "locked";

    TapWidget(*world, "Canvas/SafeArea/TopBar/Right/LockButton");
    ASSERT_FALSE(view->BlockMovement);
    Key("=");
    EXPECT_LT(cam->orthographicSize, size);
    for (int i = 0; i < 40; ++i) {
        Key("Keypad +");
        ASSERT_GE(cam->orthographicSize, view->minZoom);
    }
    EXPECT_EQ(cam->orthographicSize, view->minZoom);
    for (int i = 0; i < 40; ++i) {
        Key("-");
        ASSERT_LE(cam->orthographicSize, view->maxZoom);
    }
    EXPECT_EQ(cam->orthographicSize, view->maxZoom);

    const glm::vec3 ur = world->FindByPath("CameraUpperRight")->transform().position();
    const glm::vec3 ll = world->FindByPath("CameraLowerLeft")->transform().position();
    const struct {
        const char* key;
        float x, y;
    } ends[] = {{"Right", ur.x, 0.0f}, {"Up", ur.x, ur.y}, {"Left", ll.x, ur.y}, {"Down", ll.x, ll.y}};
    for (const auto& end : ends) {
        for (int i = 0; i < 60; ++i) {
            Key(end.key);
        }
        EXPECT_EQ(cam->transform().position().x, end.x) << end.key;
        EXPECT_EQ(cam->transform().position().y, end.y) << end.key;
    }
}

// While a group is held, R turns it a quarter turn and Ctrl with the wheel turns it either way,
// about the point under the pointer; the wheel with Ctrl does not zoom then.
TEST_F(PlayHelpsTest, RAndCtrlWheelTurnTheHeldGroupAboutThePointer) {
    Start(true);
    JoinBeside(0, 1, {-0.5f, 0.0f});
    world->Frame(kDt);
    PuzzlePiece* held = Piece(1);
    GameObject& root = Root(held);
    TapWidget(*world, "Canvas/SafeArea/TopBar/Right/LockButton");  // the wheel could zoom
    Camera* cam = Camera::main();
    const float size = cam->orthographicSize;
    const glm::vec2 at = ScreenOf(held->transform().position() + glm::vec3(0.2f, 0.1f, 0.0f));
    world->input().PointerDown(0, at);
    Run(0.4f);  // held past the tap time
    ASSERT_EQ(gm->selectedPiece, held);
    const float angle = root.transform().angleZDeg();
    const glm::vec3 pointer = cam->ScreenToWorldPoint({at.x, at.y, 0.0f});
    const auto localUnderPointer = [&] {
        return glm::vec2(glm::inverse(held->transform().localToWorld()) *
                         glm::vec4(pointer.x, pointer.y, 0, 1));
    };
    const glm::vec2 before = localUnderPointer();

    Key("R");
    world->Frame(kDt);
    EXPECT_NEAR(std::fmod(root.transform().angleZDeg() - angle + 360.0f, 360.0f), 90.0f, 1e-3f);
    EXPECT_NEAR(glm::length(localUnderPointer() - before), 0.0f, 1e-3f) << "the same point stays under it";
    EXPECT_EQ(&Root(Piece(0)), &root) << "the group turns whole";

    world->input().Scroll(-1.0f, true);
    world->Frame(kDt);
    world->Frame(kDt);
    EXPECT_NEAR(std::fmod(root.transform().angleZDeg() - angle + 360.0f, 360.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(localUnderPointer() - before), 0.0f, 1e-3f);
    EXPECT_EQ(cam->orthographicSize, size) << "Ctrl with the wheel turns instead of zooming";
    world->input().PointerUp(0);
    Run(0.3f);

    // With turning off, R leaves a held group as it is.
    PersistantData::Instance()->useRotation = false;
    world->input().PointerDown(0, at);
    Run(0.4f);
    ASSERT_NE(gm->selectedPiece, nullptr);
    const float still = Root(gm->selectedPiece).transform().angleZDeg();
    Key("R");
    EXPECT_EQ(Root(gm->selectedPiece).transform().angleZDeg(), still);
    world->input().PointerUp(0);
    Run(0.3f);
}

// H is the hint control and Ctrl+S the save button: the same costs and the same record; a plain
// S saves nothing, and no key reaches the board while the pause panel is open.
TEST_F(PlayHelpsTest, HAsksAHintAndCtrlSSavesThroughTheButtonsPaths) {
    Start();
    Preferences::Instance().SetInt(kHintsKey, 3);
    gm->Pause();
    Key("H");
    EXPECT_EQ(Preferences::Instance().GetInt(kHintsKey, 0), 3) << "paused";
    gm->Resume();
    Key("H");
    EXPECT_TRUE(gm->blockHintExecution);
    Run(0.8f);
    EXPECT_EQ(Preferences::Instance().GetInt(kHintsKey, 0), 2) << "spent when the pair joined";

    Key("S");  // also the development key that switches to Serbian
    EXPECT_FALSE(gm->saving());
    EXPECT_TRUE(data->recordFile.empty());
    Key("E");  // back to English, for the tests after this one
    Key("S", true);
    EXPECT_TRUE(gm->saving());
    SettleSave();
    ASSERT_FALSE(data->recordFile.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(data->recordFile));
}

// The toggles are kept with the saved puzzle in the preferences, under its identity, and come back
// when it is continued; a puzzle saved with both off leaves no key behind.
TEST_F(PlayHelpsTest, TogglesAreStoredUnderTheRecordsIdentity) {
    Start();
    JoinBeside(9, 10, {-1.8f, 0.6f});  // two inner pieces: the filter must not hide them from the rejoin
    helps->SetEdgesOnly(true);
    helps->SetGhost(true);
    gm->SaveButton();
    SettleSave();
    const std::string id = data->saveStruct.ID;
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Preferences::Instance().GetInt(SortingHelps::PreferenceKey(id), 0), 3);
    EXPECT_TRUE(world->FindByPath("Ghost")->activeSelf());

    std::string error;
    ASSERT_TRUE(ContinueSavedPuzzle(data->recordFile, CategoryOfRecordFile(data->recordFile), &error))
        << error;
    world->LoadScene("GameScene");
    Run(1.0f);
    helps = SortingHelps::Instance();
    ASSERT_NE(helps, nullptr);
    EXPECT_TRUE(helps->edgesOnly());
    EXPECT_TRUE(helps->ghost());
    gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    ASSERT_EQ(gm->puzzlePieces.size(), 16u) << "the saved board";
    EXPECT_EQ(&Root(Piece(9)), &Root(Piece(10))) << "the saved group stands again";
    EXPECT_TRUE(Piece(9)->gameObject().activeInHierarchy());
    EXPECT_TRUE(Piece(10)->gameObject().activeInHierarchy());
    for (PuzzlePiece* p : gm->puzzlePieces) {
        EXPECT_EQ(p->gameObject().activeInHierarchy(), IsEdgePiece(*p) || !IsLoosePiece(*p))
            << "piece " << p->id;
    }
    helps->SetEdgesOnly(false);
    helps->SetGhost(false);
    helps->StoreFor(id);
    EXPECT_FALSE(Preferences::Instance().HasKey(SortingHelps::PreferenceKey(id)));
}

}  // namespace
}  // namespace pm
