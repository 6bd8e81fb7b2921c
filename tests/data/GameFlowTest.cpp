// The game scene's flow with its real interface: the timer, the back key, input routing around
// widgets, and the end-of-game presentation's timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "GameSceneFixture.h"
#include "board/PuzzlePiece.h"
#include "data/AppScenes.h"
#include "localization/Localization.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/io/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiEvents.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "play/GameManager.h"
#include "play/GameOverPresentation.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

struct GameFlowTest : GameSceneFixture {
    GameManager* gm = nullptr;

    void SetUp() override {
        GameSceneFixture::SetUp();
        Preferences::Instance().SetInt("FirstGame", 1);
        auto picture = std::make_shared<Texture>(400, 400, TextureFormat::RGB24);
        picture->Fill({120, 160, 200, 255});
        Play(picture, 5, false);
        Run(3.0f);  // past the scatter
        gm = GameManager::Instance();
    }
    GameObject* Find(const std::string& path) { return world->FindByPath(path); }
    std::string TextAt(const std::string& path) {
        GameObject* o = Find(path);
        auto* t = o ? o->GetComponent<ui::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // Window pixels (top-left origin) → an input position (bottom-left origin).
    glm::vec2 Screen(glm::vec2 topLeft) { return {topLeft.x, 960.0f - topLeft.y}; }
    glm::vec2 ScreenOf(const glm::vec3& world3) {
        const glm::vec3 s = Camera::main()->WorldToScreenPoint(world3);
        return {s.x, s.y};
    }
    void Solve() { SolveBoard(*gm); }
};

TEST_F(GameFlowTest, TimerCountsFromTheSceneStart) {
    // The scene started just under 3 s ago: the first tick comes 3 s after the start.
    EXPECT_EQ(TextAt("Canvas/SafeArea/TopBar/Timer"), "0:00");
    Run(0.05f);
    EXPECT_EQ(TextAt("Canvas/SafeArea/TopBar/Timer"), "0:01");
    Run(8.0f);
    EXPECT_EQ(TextAt("Canvas/SafeArea/TopBar/Timer"), "0:09");
    Run(51.0f);
    EXPECT_EQ(TextAt("Canvas/SafeArea/TopBar/Timer"), "1:00");
}

TEST_F(GameFlowTest, BackKeyOpensTheExitPanelUnlessInputIsBlocked) {
    GameObject* panel = Find("Canvas/SafeArea/ExitPanel");
    ASSERT_NE(panel, nullptr);
    gm->blockInput = true;
    world->input().KeyDown("Escape");
    world->Frame(kDt);
    EXPECT_FALSE(panel->activeSelf());
    gm->blockInput = false;
    world->input().KeyDown("Escape");
    world->Frame(kDt);
    EXPECT_TRUE(panel->activeSelf());
}

TEST_F(GameFlowTest, PressOverAWidgetTakesNoPieceAndReleaseOverOneStillDrops) {
    // Put a piece under the top bar's timer and press there: the bar takes the press.
    PuzzlePiece* piece = gm->puzzlePieces.front();
    const glm::vec3 underBar = Camera::main()->ScreenToWorldPoint({270.0f, 960.0f - 35.0f, 0.0f});
    piece->transform().SetPosition({underBar.x, underBar.y, 0.0f});
    Input& input = world->input();
    input.PointerDown(0, Screen({270.0f, 35.0f}));
    world->Frame(kDt);
    EXPECT_EQ(gm->selectedPiece, nullptr);
    input.PointerUp(0);
    world->Frame(kDt);

    // A press on a free piece takes it; releasing over the bar drops it.
    piece->transform().SetPosition({0.0f, 0.0f, 0.0f});
    input.PointerDown(0, ScreenOf({0.0f, 0.0f, 0.0f}));
    world->Frame(kDt);
    EXPECT_EQ(gm->selectedPiece, piece);
    EXPECT_TRUE(gm->blockCamera);
    input.PointerMove(0, Screen({270.0f, 35.0f}));
    world->Frame(kDt);
    Run(0.3f);
    input.PointerUp(0);
    world->Frame(kDt);
    EXPECT_EQ(gm->selectedPiece, nullptr);
    EXPECT_FALSE(gm->blockCamera);
}

TEST_F(GameFlowTest, EndOfGameShowsThePictureThenStarsAndCoinsOnTime) {
    Solve();
    ASSERT_TRUE(gm->blockInput);
    ASSERT_TRUE(gm->skipSave);
    const int stars = gm->ratedStars();
    ASSERT_EQ(stars, 3) << "a board 5 across finished within a minute";
    GameObject* picture = Find("FullPicture");
    ASSERT_TRUE(picture && picture->activeInHierarchy());
    EXPECT_NEAR(picture->transform().position().x, 0.0f, 1e-4);
    for (PuzzlePiece* p : gm->puzzlePieces) {
        EXPECT_FALSE(p->spriteRenderer->enabled()) << "the pieces' own pictures go at once";
    }
    auto filled = [&] {
        int n = 0;
        for (Star* s : gm->stars) {
            n += s->_Image->sprite == s->_Filled ? 1 : 0;
        }
        return n;
    };
    const std::string coins = "Canvas/SafeArea/GameOver/Card/Reward/CoinTextGameOver";
    EXPECT_EQ(filled(), 0);
    Run(0.9f);
    EXPECT_FALSE(Find("Canvas/SafeArea/GameOver")->activeSelf());
    Run(0.2f);  // t = 1.1 s
    EXPECT_TRUE(Find("Canvas/SafeArea/GameOver")->activeSelf());
    EXPECT_EQ(TextAt(coins), "+0");
    EXPECT_EQ(Preferences::Instance().GetInt("Coins"), 6);
    Run(1.95f);  // t = 3.05 s: the first star
    EXPECT_EQ(filled(), 1);
    Run(0.5f);  // 3.55 s
    EXPECT_EQ(filled(), 2);
    Run(0.5f);  // 4.05 s: the third star; the coins count without a sign
    EXPECT_EQ(filled(), 3);
    Run(0.3f);
    EXPECT_EQ(TextAt(coins).find('+'), std::string::npos);
    Run(1.5f);
    EXPECT_EQ(TextAt(coins), "+6");
    EXPECT_TRUE(gm->puzzlePieces.empty()) << "every piece is gone a second after its fade";
    EXPECT_EQ(data->assignStarsNum, 3);
}

// Each piece keeps its own fade: its highlights lose fadeOutSpeed of alpha a second while its
// sprite's alpha is above zero, and it goes a second after that. A piece already clear goes a
// second after the end, one half clear a third of a second before the rest.
TEST_F(GameFlowTest, EachPieceFadesOnItsOwnAlphaAndGoesASecondAfter) {
    ASSERT_GE(gm->puzzlePieces.size(), 3u);
    PuzzlePiece* clear = gm->puzzlePieces[0];
    PuzzlePiece* half = gm->puzzlePieces[1];
    PuzzlePiece* full = gm->puzzlePieces[2];
    clear->spriteRenderer->color.a = 0.0f;
    half->spriteRenderer->color.a = 0.5f;
    ASSERT_FALSE(full->highlights.empty());
    SpriteRenderer* highlight = full->highlights.front();
    const float start = highlight->color.a;
    ASSERT_GT(start, 0.5f);
    Solve();
    ASSERT_TRUE(gm->blockInput);
    const float step = gm->fadeOutSpeed * kDt;
    EXPECT_NEAR(highlight->color.a, start - step, 1e-5f) << "the first step comes with the end";
    EXPECT_NEAR(half->highlights.front()->color.a, start - step, 1e-5f);
    EXPECT_NEAR(clear->highlights.front()->color.a, start, 1e-5f) << "a clear piece does not fade";
    world->Frame(kDt);
    world->Frame(kDt);
    EXPECT_NEAR(highlight->color.a, start - 3 * step, 1e-5f);
    const auto inPlay = [&](PuzzlePiece* p) {
        return std::find(gm->puzzlePieces.begin(), gm->puzzlePieces.end(), p) != gm->puzzlePieces.end();
    };
    // Frames since the end at which each piece left the list.
    std::vector<int> gone(3, -1);
    const std::vector<PuzzlePiece*> watched = {clear, half, full};
    for (int frame = 3; frame < 180; ++frame) {
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (gone[i] < 0 && !inPlay(watched[i])) {
                gone[i] = frame;
            }
        }
        world->Frame(kDt);
    }
    const auto near = [](int frame, float seconds) { return std::abs(frame * kDt - seconds) <= 3 * kDt; };
    EXPECT_TRUE(near(gone[0], 1.0f)) << gone[0];
    EXPECT_TRUE(near(gone[1], 0.5f / gm->fadeOutSpeed + 1.0f)) << gone[1];
    EXPECT_TRUE(near(gone[2], 1.0f / gm->fadeOutSpeed + 1.0f)) << gone[2];
    EXPECT_LT(gone[0], gone[1]);
    EXPECT_LT(gone[1], gone[2]);
    EXPECT_TRUE(gm->puzzlePieces.empty());
}

TEST_F(GameFlowTest, CoinsSaturateInsteadOfWrappingRound) {
    data->coinsCount = std::numeric_limits<std::int32_t>::max() - 2;
    Solve();
    Run(1.2f);
    EXPECT_EQ(Preferences::Instance().GetInt("Coins"), std::numeric_limits<std::int32_t>::max());
}

// A group put down where it was picked up lies exactly where it was: the lift while it is held
// is undone on the drop.
TEST_F(GameFlowTest, AGroupDroppedWithoutMovingStaysWhereItWas) {
    PuzzlePiece* piece = gm->puzzlePieces.front();
    const glm::vec3 home(0.3f, -0.2f, 0.0f);
    piece->transform().SetPosition(home);
    Input& input = world->input();
    input.PointerDown(0, ScreenOf(home));
    world->Frame(kDt);
    ASSERT_EQ(gm->selectedPiece, piece);
    Run(0.4f);  // held past a tap, so the drop does not turn it
    EXPECT_GT(glm::length(piece->transform().position() - home), 0.01f) << "a held group is lifted";
    input.PointerUp(0);
    world->Frame(kDt);
    EXPECT_NEAR(piece->transform().position().x, home.x, 1e-4);
    EXPECT_NEAR(piece->transform().position().y, home.y, 1e-4);
}

// The first game's card tells of turning a piece only when the game turns its pieces, in the
// player's language.
TEST_F(GameSceneFixture, TheFirstGameCardTellsOfTurningOnlyWhenPiecesTurn) {
    const struct {
        bool rotate;
        const char* language;
        const char* turnLine;
    } cases[] = {{false, "en", "Tap a piece to turn it."},
                 {true, "en", "Tap a piece to turn it."},
                 {false, "sr", "Dodirni deo da ga okreneš."},
                 {true, "sr", "Dodirni deo da ga okreneš."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.rotate ? ", turning" : ", not turning"));
        Localization::SetLanguage(c.language);
        Preferences::Instance().SetInt("FirstGame", 0);
        Play(PlainPicture(400, 400), 4, c.rotate);
        Run(1.0f);
        GameObject* card = world->FindByPath("Canvas/SafeArea/Tutorial");
        ASSERT_TRUE(card && card->activeInHierarchy()) << "the first game shows its card";
        const std::string shown =
            world->FindByPath("Canvas/SafeArea/Tutorial/Card/Message")->GetComponent<ui::Text>()->text;
        EXPECT_EQ(shown.find(c.turnLine) != std::string::npos, c.rotate) << shown;
        EXPECT_NE(shown.find(c.language == std::string("sr") ? "Prevuci deo" : "Drag a piece"),
                  std::string::npos)
            << shown;
    }
    Localization::Unload();
}

// The back key closes the card on top first, whichever it is; only with no card open does it
// ask to leave. A card opened over another goes first.
TEST_F(GameFlowTest, BackKeyClosesTheCardOnTopBeforeAskingToLeave) {
    const std::string safe = "Canvas/SafeArea/";
    GameObject* exitPanel = Find(safe + "ExitPanel");
    ASSERT_NE(exitPanel, nullptr);
    const auto back = [&] {
        world->input().KeyDown("Escape");
        world->Frame(kDt);
        Run(0.5f);  // the animated cards close by their clip
    };
    const auto show = [&](const std::string& path) { return [this, path] { Find(path)->SetActive(true); }; };
    const struct {
        std::string card;
        std::function<void()> open;
    } cards[] = {
        {"GetHintsPopup",
         [&] {
             Preferences::Instance().SetInt("Hints", 0);
             TapWidget(*world, safe + "TopBar/Left/Hint");
         }},
        {"PausePanel", [&] { TapWidget(*world, safe + "PlayHelps/PauseButton"); }},
        {"PreviewPanel",
         [&] {
             TapWidget(*world, safe + "TopBar/Left/PreviewButton");
             Run(0.5f);
         }},
        {"PlayHelps/SortTray", [&] { TapWidget(*world, safe + "PlayHelps/SortButton"); }},
        {"Tutorial", show(safe + "Tutorial")},
        {"LockTutorial", show(safe + "LockTutorial")},
        {"NotEnoughSpacePopup", show(safe + "NotEnoughSpacePopup")},
        {"NotEnoughSpacePopupNoBack", show(safe + "NotEnoughSpacePopupNoBack")},
        {"ExitPanel", [&] { TapWidget(*world, safe + "TopBar/Left/ExitButton"); }},
    };
    for (const auto& c : cards) {
        SCOPED_TRACE(c.card);
        GameObject* card = Find(safe + c.card);
        ASSERT_NE(card, nullptr);
        c.open();
        ASSERT_TRUE(card->activeInHierarchy()) << "the card did not open";
        back();
        EXPECT_FALSE(card->activeInHierarchy()) << "the back key left the card open";
        EXPECT_FALSE(exitPanel->activeSelf()) << "the back key asked to leave while a card was open";
    }
    // The exit panel asked for over the pause panel goes first, then the pause panel.
    TapWidget(*world, safe + "PlayHelps/PauseButton");
    gm->BackButton();
    back();
    EXPECT_FALSE(exitPanel->activeSelf());
    EXPECT_TRUE(Find(safe + "PausePanel")->activeSelf());
    back();
    EXPECT_FALSE(Find(safe + "PausePanel")->activeSelf());
    EXPECT_FALSE(exitPanel->activeSelf());
    // No card open: the back key asks to leave.
    back();
    EXPECT_TRUE(exitPanel->activeSelf());
}

// Two games won in one run, through the real menu: each win adds its coins to what the last one
// left, and the second game's top bar shows the balance the first one earned.
struct TwoGamesTest : GameSceneFixture {
    void SetUp() override {
        GameSceneFixture::SetUp();
        world->RegisterScene("MainMenu", BuildMenuScene);
        Preferences::Instance().SetInt("FirstGame", 1);
        Preferences::Instance().SetInt("Coins", 10);
        data->dataHolder = LoadBuiltInCatalogue();
    }
    // From the menu, the built-in picture 6 across, solved within the minute: 3 stars, 6 coins.
    void WinOnce() {
        PlayFromMenu("Classics", "img_sunset", 6);
        Run(2.8f);
        GameManager* gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        ASSERT_EQ(gm->width, 6);
        SolveBoard(*gm);
        ASSERT_EQ(gm->ratedStars(), 3);
        Run(1.2f);
        TapWidget(*world, "Canvas/SafeArea/GameOver/Card/MenuButton");
        world->Frame(kDt);
    }
};

TEST_F(TwoGamesTest, TwoWinsInOneRunAddUp) {
    world->LoadScene("MainMenu");
    Run(0.1f);
    WinOnce();
    EXPECT_EQ(Preferences::Instance().GetInt("Coins"), 16);
    EXPECT_EQ(data->coinsCount, 16) << "the menu takes the balance again";
    PlayFromMenu("Classics", "img_sunset", 6);
    GameObject* counter = world->FindByPath("Canvas/SafeArea/TopBar/Right/Coins/CoinText");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->GetComponent<ui::Text>()->text, "16");
    world->LoadScene("MainMenu");
    Run(0.1f);
    WinOnce();
    EXPECT_EQ(Preferences::Instance().GetInt("Coins"), 22);
}

}  // namespace
}  // namespace pm
