// Hints on the real game scene: each hint takes the lowest unfinished piece, flies the true
// neighbour on its first free side into place, turned to the piece's angle, and joins them, so
// hints alone finish a board; a hint is spent only for that join; an unlocked camera glides to a
// pair that lands out of sight; the counters, shown or hidden, follow the stored balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>

#include "GameSceneFixture.h"
#include "board/PuzzlePiece.h"
#include "framework/PersonalUtility.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/io/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiText.h"
#include "play/CameraController.h"
#include "play/GameManager.h"
#include "play/Hint.h"
#include "play/SortingHelps.h"

namespace pm {
namespace {

GameObject& Root(PuzzlePiece* p) {
    return PuzzlePiece::GetParent(p->gameObject());
}

struct HintFixture : GameSceneFixture {
    GameManager* gm = nullptr;

    // A square board of `across` pieces, scattered (turned when `rotate`) with `seed`.
    void Start(int across, bool rotate, std::uint64_t seed, float scatterSec = 3.5f) {
        Random::Global().Seed(seed);
        Preferences::Instance().SetInt("FirstGame", 1);
        Play(PlainPicture(100 * across, 100 * across), across, rotate);
        Run(scatterSec);
        gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
    }
    int Hints() const { return Preferences::Instance().GetInt(kHintsKey, 0); }
    PuzzlePiece* Piece(int id) const {
        for (PuzzlePiece* p : gm->puzzlePieces) {
            if (p->id == id) {
                return p;
            }
        }
        return nullptr;
    }

    // The pair the next hint takes, found as a player reads the rule: the lowest unfinished
    // piece on view (any unfinished piece when none on view is), and the true neighbour on its
    // first free side.
    struct Pair {
        PuzzlePiece* piece = nullptr;
        PuzzlePiece* target = nullptr;
        GameObject* connector = nullptr;
        glm::vec3 side{0.0f};
        int offset = 0;
    };
    Pair NextPair() const {
        const SortingHelps* helps = SortingHelps::Instance();
        Pair pair;
        for (bool onViewOnly : {true, false}) {
            for (PuzzlePiece* p : gm->puzzlePieces) {
                if (!p->IsFullyConnected() && (!onViewOnly || !helps || helps->Shown(*p))) {
                    pair.piece = p;
                    break;
                }
            }
            if (pair.piece) {
                break;
            }
        }
        if (!pair.piece) {
            return pair;
        }
        pair.connector = pair.piece->GetEmptyConnection();
        pair.side = glm::normalize(pair.connector->transform().localPosition());
        pair.offset = static_cast<int>(pair.side.x + pair.side.y * static_cast<float>(gm->width));
        pair.target = Piece(pair.piece->id + pair.offset);
        return pair;
    }
    static bool JoinedOn(const PuzzlePiece& p, glm::vec3 side) {
        return std::any_of(p.connectedDirections.begin(), p.connectedDirections.end(),
                           [&](const glm::vec3& d) { return glm::length(d - side) < 1e-4f; });
    }
    // Whether the piece's centre lies in the camera's view.
    static bool InView(const PuzzlePiece& p) {
        const Camera* cam = Camera::main();
        const glm::vec3 c = cam->transform().position();
        const glm::vec3 at = p.transform().position();
        return std::fabs(at.x - c.x) < cam->orthographicSize * cam->aspect() &&
               std::fabs(at.y - c.y) < cam->orthographicSize;
    }
};

// --- Every hint joins its pair ---------------------------------------------------------------

// A hint joins the pair it chose on every board: the piece and the neighbour end in one group
// with that side joined, the neighbour one step from the piece on that side in the piece's
// turned frame; one hint is spent for each, and hints alone finish the board. Turned boards
// scatter their pieces at random quarter angles, so a neighbour flown at its own angle would not
// join; later hints pull their piece onto the groups already at the centre, where the flown
// neighbour could join one of those first. With "Edges only" on, the 6-across boards keep a
// hidden middle that no border piece touches.
struct HintBoard {
    int across;
    bool rotate;
    bool edgesOnly;
    std::uint64_t seed;
};

void PrintTo(const HintBoard& b, std::ostream* os) {
    *os << b.across << " across, " << (b.rotate ? "turned" : "upright") << (b.edgesOnly ? ", edges only" : "")
        << ", seed " << b.seed;
}

struct HintBoardTest : HintFixture, ::testing::WithParamInterface<HintBoard> {};

TEST_P(HintBoardTest, EveryHintJoinsItsPairAndHintsFinishTheBoard) {
    const HintBoard board = GetParam();
    Start(board.across, board.rotate, board.seed);
    const int pieces = static_cast<int>(gm->puzzlePieces.size());
    ASSERT_EQ(pieces, gm->width * gm->height);
    if (board.rotate) {
        ASSERT_TRUE(std::any_of(gm->puzzlePieces.begin(), gm->puzzlePieces.end(), [](PuzzlePiece* p) {
            return p->transform().angleZDeg() != 0.0f;
        })) << "the scatter turned nothing";
    }
    if (board.edgesOnly) {
        SortingHelps::Instance()->SetEdgesOnly(true);
    }
    Preferences::Instance().SetInt(kHintsKey, 100);
    int hints = 0;
    bool wentUp = false;
    while (!std::all_of(gm->puzzlePieces.begin(), gm->puzzlePieces.end(),
                        [](PuzzlePiece* p) { return p->IsFullyConnected(); })) {
        ASSERT_LT(hints, pieces) << "hints do not finish the board";
        const Pair pair = NextPair();
        ASSERT_NE(pair.target, nullptr) << "piece " << pair.piece->id << " offset " << pair.offset;
        const glm::vec3 before = pair.connector->transform().localPosition();
        wentUp = wentUp || pair.offset == gm->width;
        const std::string what = "hint " + std::to_string(hints + 1) + ": " + std::to_string(pair.piece->id) +
                                 " and " + std::to_string(pair.target->id);

        gm->Hint();
        EXPECT_TRUE(gm->blockHintExecution) << what << ": the flight starts at once";
        Run(0.6f);
        ++hints;
        EXPECT_FALSE(gm->blockHintExecution);
        EXPECT_EQ(pair.connector->transform().localPosition(), before)
            << "the connector is back in its place";
        EXPECT_EQ(&Root(pair.piece), &Root(pair.target)) << what;
        EXPECT_TRUE(JoinedOn(*pair.piece, pair.side)) << what << ": the side is not joined";
        const float angle = pair.piece->transform().angleZDeg();
        const glm::vec3 step = Transform::AngleZ(angle) * glm::vec3(pair.offset == 1    ? 1
                                                                    : pair.offset == -1 ? -1
                                                                                        : 0,
                                                                    pair.offset == gm->width    ? 1
                                                                    : pair.offset == -gm->width ? -1
                                                                                                : 0,
                                                                    0);
        const glm::vec3 gap = pair.target->transform().position() - pair.piece->transform().position();
        EXPECT_NEAR(gap.x, step.x, 0.05f) << what << " at " << angle;
        EXPECT_NEAR(gap.y, step.y, 0.05f) << what << " at " << angle;
        EXPECT_EQ(Hints(), 100 - hints) << what << ": one spent";
        if (board.edgesOnly) {
            EXPECT_TRUE(pair.piece->gameObject().activeSelf() && pair.target->gameObject().activeSelf())
                << what << ": the joined pair shows";
        }
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    EXPECT_TRUE(wentUp) << "no hint went up: the board did not exercise the mirrored side";
    EXPECT_TRUE(gm->blockInput) << "the last hint ended the game";
    // With the picture whole a request does nothing and spends nothing.
    gm->Hint();
    EXPECT_EQ(Hints(), 100 - hints);
}

INSTANTIATE_TEST_SUITE_P(Boards, HintBoardTest,
                         ::testing::Values(HintBoard{4, false, false, 1}, HintBoard{5, false, false, 2},
                                           HintBoard{4, true, false, 1}, HintBoard{4, true, false, 2},
                                           HintBoard{4, true, false, 3}, HintBoard{5, true, false, 1},
                                           HintBoard{5, true, false, 2}, HintBoard{5, true, false, 3},
                                           HintBoard{6, false, true, 4}, HintBoard{6, true, true, 5}));

// --- A hint is spent only for its join ---------------------------------------------------------

struct HintTest : HintFixture {};

// A request during the scatter or with a group in the hand flies nothing and spends nothing; a
// press during the flight picks up nothing, so nothing pulls the pair apart; the hint is spent
// when the pair joins, and not at all when the player leaves before.
TEST_F(HintTest, AHintIsSpentOnlyWhenItsPairJoins) {
    Start(4, true, 11, 0.5f);
    Preferences::Instance().SetInt(kHintsKey, 3);
    ASSERT_TRUE(gm->blockInput) << "still scattering";
    gm->Hint();
    EXPECT_FALSE(gm->blockHintExecution) << "a hint flew into the scatter";
    Run(3.0f);
    ASSERT_FALSE(gm->blockInput);
    EXPECT_EQ(Hints(), 3);

    // A group in the hand.
    const Pair held = NextPair();
    World& w = *world;
    const glm::vec3 s = Camera::main()->WorldToScreenPoint(held.piece->transform().position());
    w.input().PointerDown(0, {s.x, s.y});
    Run(0.3f);
    ASSERT_NE(gm->selectedPiece, nullptr);
    gm->Hint();
    EXPECT_FALSE(gm->blockHintExecution) << "a hint flew with a group in the hand";
    w.input().PointerUp(0);
    Run(0.3f);
    EXPECT_EQ(Hints(), 3);

    // A press on the flying neighbour during the flight.
    const Pair pair = NextPair();
    gm->Hint();
    Run(0.1f);
    ASSERT_TRUE(gm->blockHintExecution);
    EXPECT_EQ(Hints(), 3) << "spent before the join";
    const glm::vec3 t = Camera::main()->WorldToScreenPoint(pair.target->transform().position());
    w.input().PointerDown(0, {t.x, t.y});
    Run(0.1f);
    EXPECT_EQ(gm->selectedPiece, nullptr) << "a flying piece was picked up";
    Run(0.4f);
    w.input().PointerUp(0);
    Run(0.1f);
    EXPECT_EQ(&Root(pair.piece), &Root(pair.target));
    EXPECT_EQ(Hints(), 2);

    // Leaving mid-flight: nothing joined, nothing spent.
    gm->Hint();
    Run(0.1f);
    ASSERT_TRUE(gm->blockHintExecution);
    world->LoadScene("GameScene");
    Run(0.5f);
    EXPECT_EQ(Hints(), 2) << "a hint cut short by leaving was spent";
}

// --- The view follows a hint out of sight ------------------------------------------------------

// On a big board zoomed in at a corner the pair lands at the board's centre, out of view: an
// unlocked camera glides there (not in one jump) and ends with both pieces in view; a locked
// camera stays; a pair already in view moves no camera.
TEST_F(HintTest, AnUnlockedCameraGlidesToAPairOutOfSight) {
    Start(10, false, 3);
    Preferences::Instance().SetInt(kHintsKey, 10);
    CameraController* view = CameraController::Instance();
    Camera* cam = Camera::main();
    ASSERT_TRUE(view && cam && view->limitsReady());
    const float z = cam->transform().position().z;
    const glm::vec3 corner(view->upperRight->transform().position().x * 0.8f,
                           view->lowerLeft->transform().position().y * 0.8f, z);
    const auto zoomInAtTheCorner = [&] {
        cam->orthographicSize = view->minZoom;
        cam->transform().SetPosition(corner);
    };

    ASSERT_TRUE(view->BlockMovement) << "a game starts locked";
    zoomInAtTheCorner();
    Pair pair = NextPair();
    gm->Hint();
    Run(0.8f);
    ASSERT_EQ(&Root(pair.piece), &Root(pair.target));
    EXPECT_EQ(cam->transform().position(), corner) << "a locked camera moved";
    EXPECT_EQ(cam->orthographicSize, view->minZoom);
    EXPECT_FALSE(InView(*pair.piece)) << "the fixture's pair was in view anyway";

    TapWidget(*world, "Canvas/SafeArea/TopBar/Right/LockButton");
    ASSERT_FALSE(view->BlockMovement);
    zoomInAtTheCorner();
    pair = NextPair();
    gm->Hint();
    Run(0.1f);
    EXPECT_TRUE(view->gliding());
    const glm::vec3 early = cam->transform().position();
    EXPECT_NE(early, corner) << "the glide has not begun";
    EXPECT_FALSE(InView(*pair.piece) && InView(*pair.target)) << "the view jumped";
    Run(0.7f);
    EXPECT_FALSE(view->gliding());
    ASSERT_EQ(&Root(pair.piece), &Root(pair.target));
    EXPECT_TRUE(InView(*pair.piece)) << "piece " << pair.piece->id << " out of view";
    EXPECT_TRUE(InView(*pair.target)) << "piece " << pair.target->id << " out of view";
    EXPECT_EQ(cam->orthographicSize, view->minZoom) << "the glide zoomed";

    // The whole board in view: the next pair lands in sight, the camera stays.
    cam->orthographicSize = view->originalSize;
    cam->transform().SetPosition({0.0f, 0.0f, z});
    pair = NextPair();
    gm->Hint();
    Run(0.8f);
    ASSERT_EQ(&Root(pair.piece), &Root(pair.target));
    EXPECT_EQ(cam->transform().position(), glm::vec3(0.0f, 0.0f, z));
}

// --- Counters ----------------------------------------------------------------------------------

TEST_F(HintTest, UpdateAllHintsReachesHiddenCounters) {
    Start(4, false, 1);
    ASSERT_NE(GetHintsPopup::Instance(), nullptr) << "the hidden popup registers";
    EXPECT_FALSE(GetHintsPopup::Instance()->gameObject().activeSelf());
    Preferences::Instance().SetInt(kHintsKey, 7);
    HintNumberUpdate::UpdateAllHints();
    std::vector<HintNumberUpdate*> counters = PersonalUtility::FindComponentsInScene<HintNumberUpdate>();
    ASSERT_EQ(counters.size(), 2u) << "the top bar's and the popup's";
    for (HintNumberUpdate* c : counters) {
        EXPECT_EQ(c->gameObject().GetComponent<ui::Text>()->text, "7") << c->gameObject().name();
    }
    // With none left the request opens the popup and nothing moves.
    Preferences::Instance().SetInt(kHintsKey, 0);
    const glm::vec3 at = gm->puzzlePieces.front()->transform().position();
    gm->Hint();
    EXPECT_TRUE(GetHintsPopup::Instance()->gameObject().activeSelf());
    EXPECT_FALSE(gm->blockHintExecution);
    Run(0.5f);
    EXPECT_EQ(gm->puzzlePieces.front()->transform().position(), at);
    EXPECT_EQ(Preferences::Instance().GetInt(kHintsKey, -1), 0);
}

}  // namespace
}  // namespace pm
