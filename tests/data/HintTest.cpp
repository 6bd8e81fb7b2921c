// Hints on the real game scene: each hint takes the lowest unfinished piece, flies the true
// neighbour on its first free side into place and joins them, so hints alone finish a board; the
// counters, shown or hidden, follow the stored balance.
#include <gtest/gtest.h>

#include <algorithm>

#include "GameSceneFixture.h"
#include "board/PuzzlePiece.h"
#include "framework/PersonalUtility.h"
#include "platform/core/GameObject.h"
#include "platform/io/Preferences.h"
#include "platform/render/ImageCodec.h"
#include "platform/ui/UiText.h"
#include "play/GameManager.h"
#include "play/Hint.h"

namespace pm {
namespace {

struct HintTest : GameSceneFixture {
    GameManager* gm = nullptr;

    void SetUp() override {
        GameSceneFixture::SetUp();
        Preferences::Instance().SetInt("FirstGame", 1);
        Play(PlainPicture(400, 200), 4, false);
        Run(3.5f);  // scattered
        gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
    }
    static GameObject& Root(PuzzlePiece* p) { return PuzzlePiece::GetParent(p->gameObject()); }
};

int JoinedSides(const GameManager& gm) {
    int n = 0;
    for (PuzzlePiece* p : gm.puzzlePieces) {
        n += static_cast<int>(p->connectedDirections.size());
    }
    return n;
}

// Each hint joins at least one pair and puts its connector back; the first one, on a board with
// nothing at the centre, joins exactly the lowest unfinished piece and its neighbour on the
// piece's first free side, placed on that side in the unturned frame. Later hints pull their
// piece to the centre over the groups already there, so the flown neighbour may join one of
// those instead; hints alone still finish the board, and the last one ends the game.
TEST_F(HintTest, HintsJoinAPairEachAndFinishTheBoard) {
    const int pieces = static_cast<int>(gm->puzzlePieces.size());
    ASSERT_EQ(pieces, gm->width * gm->height);
    Preferences::Instance().SetInt(kHintsKey, 100);
    int hints = 0;
    bool wentUp = false;
    while (!std::all_of(gm->puzzlePieces.begin(), gm->puzzlePieces.end(),
                        [](PuzzlePiece* p) { return p->IsFullyConnected(); })) {
        ASSERT_LT(hints, 3 * pieces) << "hints do not finish the board";
        PuzzlePiece* piece = *std::find_if(gm->puzzlePieces.begin(), gm->puzzlePieces.end(),
                                           [](PuzzlePiece* p) { return !p->IsFullyConnected(); });
        GameObject* connector = piece->GetEmptyConnection();
        ASSERT_NE(connector, nullptr);
        const glm::vec3 before = connector->transform().localPosition();
        const glm::vec3 d = glm::normalize(before);
        const int offset = static_cast<int>(d.x + d.y * static_cast<float>(gm->width));
        wentUp = wentUp || offset == gm->width;
        PuzzlePiece* target = nullptr;
        for (PuzzlePiece* p : gm->puzzlePieces) {
            if (p->id == piece->id + offset) {
                target = p;
            }
        }
        ASSERT_NE(target, nullptr) << "piece " << piece->id << " offset " << offset;
        const int joinedBefore = JoinedSides(*gm);

        gm->Hint();
        EXPECT_TRUE(gm->blockHintExecution) << "the flight starts at once";
        Run(0.6f);
        EXPECT_FALSE(gm->blockHintExecution);
        EXPECT_EQ(connector->transform().localPosition(), before) << "the connector is back in its place";
        EXPECT_GE(JoinedSides(*gm), joinedBefore + 2) << "hint " << hints << " joined nothing";
        ++hints;
        EXPECT_EQ(Preferences::Instance().GetInt(kHintsKey, 0), 100 - hints);
        if (hints == 1) {
            EXPECT_EQ(&Root(piece), &Root(target)) << piece->id << " and " << target->id;
            const glm::vec3 gap = target->transform().position() - piece->transform().position();
            EXPECT_NEAR(gap.x, static_cast<float>(offset == 1 ? 1 : offset == -1 ? -1 : 0), 0.05f) << offset;
            EXPECT_NEAR(gap.y,
                        static_cast<float>(offset == gm->width    ? 1
                                           : offset == -gm->width ? -1
                                                                  : 0),
                        0.05f)
                << offset;
        }
    }
    EXPECT_TRUE(wentUp) << "no hint went up: the board did not exercise the mirrored side";
    EXPECT_TRUE(gm->blockInput) << "the last hint ended the game";
    // With the picture whole a request does nothing and spends nothing.
    gm->Hint();
    EXPECT_EQ(Preferences::Instance().GetInt(kHintsKey, 0), 100 - hints);
}

TEST_F(HintTest, UpdateAllHintsReachesHiddenCounters) {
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
