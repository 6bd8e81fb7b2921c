// The game's sound effects in the real game scene, on SDL's dummy audio driver: each thing the
// player does hands its own sound to the mixer once (picking a piece up, dropping it, a join, a
// turn, the finished picture, the coins' count-up, a button press), the sound switch silences
// them all, a join glows along its seam and the glow ends, the restore of a continued puzzle
// joins in silence, and playing never holds a frame up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GameSceneFixture.h"
#include "board/BoardLayout.h"
#include "board/JoinGlow.h"
#include "board/PuzzlePiece.h"
#include "data/AppScenes.h"
#include "menu/MainMenu.h"
#include "menu/SoundToggle.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/World.h"
#include "platform/io/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiSelectable.h"
#include "play/GameManager.h"
#include "saves/Catalogue.h"
#include "saves/SaveImportedManager.h"

namespace pm {
namespace {

struct SoundEventsTest : GameSceneFixture {
    GameManager* gm = nullptr;

    void StartGame(bool soundOn) {
        Preferences::Instance().SetInt("FirstGame", 1);
        Preferences::Instance().SetString("Sound", soundOn ? "on" : "off");
        SoundToggle::StartSoundEffects();  // as the program does before its first scene
        ASSERT_TRUE(SoundEffects::Instance().IsLoaded(Sound::Join));
        Play(PlainPicture(400, 400), 5, true);
        Run(3.0f);  // past the scatter
        gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        ASSERT_FALSE(gm->blockInput);
    }
    void TearDown() override {
        SoundEffects::Instance().Close();
        ui::Selectable::onAnyPress = nullptr;
        GameSceneFixture::TearDown();
    }

    glm::vec2 ScreenOf(glm::vec2 world2) {
        const glm::vec3 s = Camera::main()->WorldToScreenPoint({world2.x, world2.y, 0.0f});
        return {s.x, s.y};
    }
    PuzzlePiece* Piece(int id) { return gm->PieceById(id); }
    // A press on a piece lying alone at the board's centre, held `heldSec`, then let go.
    void PressAndLetGo(int id, float heldSec) {
        const glm::vec2 at(0.3f, -0.2f);  // no neighbour near: the scatter put them in the bands
        Piece(id)->transform().SetPosition({at.x, at.y, 0.0f});
        world->input().PointerDown(0, ScreenOf(at));
        world->Frame(kDt);
        ASSERT_EQ(gm->selectedPiece, Piece(id));
        Run(heldSec);
        world->input().PointerUp(0);
        world->Frame(kDt);
    }
    void DropHome(int id) { Piece(id)->DropGroupAt(PieceHome(gm->width, gm->height, id)); }
    void SolveRest() {
        for (int id = 0; id < gm->width * gm->height; ++id) {
            if (PuzzlePiece* p = Piece(id); p && !p->IsFullyConnected()) {
                DropHome(id);
            }
        }
    }

    struct Step {
        std::string what;
        std::function<void()> act;
        std::vector<Sound> sounds;  // what it plays, once each
    };
    std::vector<Step> Steps() {
        return {
            {"a press held past a tap, then let go alone",
             [this] { PressAndLetGo(7, 0.4f); },
             {Sound::PickUp, Sound::Drop}},
            {"a tap turns the group",
             [this] { PressAndLetGo(7, 0.05f); },
             {Sound::PickUp, Sound::Drop, Sound::Turn}},
            {"a drop next to nothing", [this] { DropHome(0); }, {Sound::Drop}},
            {"a drop that joins", [this] { DropHome(1); }, {Sound::Join}},
            {"a button",
             [this] { TapWidget(*world, "Canvas/SafeArea/TopBar/Right/LockButton"); },
             {Sound::Button}},
            {"the last drop", [this] { SolveRest(); }, {}},  // counted below: joins, then the finish
        };
    }
    static std::vector<int> Counts() {
        std::vector<int> c;
        for (std::size_t i = 0; i < kSoundCount; ++i) {
            c.push_back(SoundEffects::Instance().PlayCount(static_cast<Sound>(i)));
        }
        return c;
    }
};

TEST_F(SoundEventsTest, EachEventPlaysItsSoundOnce) {
    StartGame(true);
    for (const Step& step : Steps()) {
        const std::vector<int> before = Counts();
        step.act();
        const std::vector<int> after = Counts();
        if (step.sounds.empty()) {
            continue;
        }
        for (std::size_t i = 0; i < kSoundCount; ++i) {
            int want = 0;
            for (Sound s : step.sounds) {
                want += static_cast<std::size_t>(s) == i ? 1 : 0;
            }
            EXPECT_EQ(after[i] - before[i], want)
                << step.what << ": " << SoundEffects::FileName(static_cast<Sound>(i));
        }
    }
    EXPECT_EQ(SoundEffects::Instance().PlayCount(Sound::Finish), 1) << "the picture whole";
    const int coinsBefore = SoundEffects::Instance().PlayCount(Sound::Coin);
    EXPECT_EQ(coinsBefore, 0) << "no coin before the count-up";
    Run(5.5f);  // the coins count up from 4 s after the finish for a second
    const int coins = SoundEffects::Instance().PlayCount(Sound::Coin);
    EXPECT_GE(coins, 2) << "a ping as the count moves on, and one as the sum lands";
    EXPECT_LE(coins, 15) << "pings spaced out, not one a frame";
    EXPECT_EQ(SoundEffects::Instance().PlayCount(Sound::Finish), 1);
}

TEST_F(SoundEventsTest, TheSwitchOffSilencesEveryEvent) {
    StartGame(false);
    for (const Step& step : Steps()) {
        step.act();
    }
    Run(5.5f);
    ASSERT_TRUE(gm->skipSave) << "the game was played to its end";
    EXPECT_EQ(SoundEffects::Instance().TotalPlays(), 0);
}

TEST_F(SoundEventsTest, AJoinGlowsAlongItsSeamAndTheGlowEnds) {
    StartGame(true);
    DropHome(0);
    EXPECT_EQ(JoinGlow::Alive(), 0) << "a drop without a join";
    DropHome(1);
    ASSERT_EQ(JoinGlow::Alive(), 1);
    GameObject* glow = world->FindByPath("JoinGlow");
    ASSERT_NE(glow, nullptr);
    // On the seam between the two pieces, upright like it.
    const glm::vec3 a = Piece(0)->transform().position(), b = Piece(1)->transform().position();
    EXPECT_NEAR(glow->transform().position().x, (a.x + b.x) / 2, 1e-4);
    EXPECT_NEAR(glow->transform().position().y, (a.y + b.y) / 2, 1e-4);
    EXPECT_NEAR(std::fmod(glow->transform().angleZDeg() + 360.0f, 180.0f), 90.0f, 1e-3);
    Run(0.1f);
    EXPECT_GT(glow->GetComponent<SpriteRenderer>()->color.a, 0.5f) << "bright a moment after";
    Run(JoinGlow::kDurationSec);
    EXPECT_EQ(JoinGlow::Alive(), 0);
    EXPECT_EQ(world->FindByPath("JoinGlow"), nullptr) << "gone once faded";
}

TEST_F(SoundEventsTest, PlayingNeverHoldsAFrameUp) {
    StartGame(true);
    // A hundred sounds at once, as a scripted solve's frame of many drops asks for: each call
    // only hands the mixer a buffer it holds.
    using Clock = std::chrono::steady_clock;
    double worstMs = 0.0;
    for (int i = 0; i < 700; ++i) {
        const auto t0 = Clock::now();
        SoundEffects::Instance().Play(static_cast<Sound>(i % kSoundCount));
        worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    EXPECT_EQ(SoundEffects::Instance().TotalPlays(), 700);
    EXPECT_LT(worstMs, 4.0) << "a frame at 60 per second has 16 ms";
}

// A continued puzzle's groups are joined again by the restore: those joins are not the player's,
// and make no snap and no glow.
struct RestoredJoinsTest : GameSceneFixture {
    void SetUp() override {
        GameSceneFixture::SetUp();
        WithMenu();
        SoundToggle::StartSoundEffects();
    }
    void TearDown() override {
        SoundEffects::Instance().Close();
        ui::Selectable::onAnyPress = nullptr;
        GameSceneFixture::TearDown();
    }
    void RunUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < until) {
            world->Frame(kDt);
        }
    }
};

TEST_F(RestoredJoinsTest, TheRestoreJoinsInSilenceWithoutAGlow) {
    world->LoadScene("MainMenu");
    Run(0.2f);
    PlayFromMenu("Classics", "img_sunset", 5);
    Run(3.0f);
    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    for (int id : {0, 1, 2}) {
        gm->PieceById(id)->DropGroupAt(PieceHome(gm->width, gm->height, id));
    }
    ASSERT_EQ(SoundEffects::Instance().PlayCount(Sound::Join), 2);
    const std::uint64_t firstId = gm->instanceId();
    gm->BackToMenu();
    RunUntil([&] { return ListRecords(InProgressFolder(), 0, -1).size() == 1 && MainMenu::Instance(); });
    const std::vector<ListedRecord> saved = ListRecords(InProgressFolder(), 0, -1);
    ASSERT_EQ(saved.size(), 1u);
    Run(0.5f);  // the glows of the game before are long gone
    SoundEffects::Instance().ResetCounts();
    TapWidget(*world, "Canvas/SafeArea/Browse/Tabs/ActivateInProgressTab");
    Run(0.1f);
    TapWidget(*world,
              "Canvas/SafeArea/Browse/Pages/InProgress/Scroll/Viewport/Content/" + saved[0].record.ID);
    int glows = 0;
    for (int frame = 0; frame < 40; ++frame) {
        world->Frame(kDt);
        glows = std::max(glows, JoinGlow::Alive());
    }
    gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    ASSERT_NE(gm->instanceId(), firstId);
    PuzzlePiece* p0 = gm->PieceById(0);
    PuzzlePiece* p2 = gm->PieceById(2);
    ASSERT_TRUE(p0 && p2);
    ASSERT_EQ(&PuzzlePiece::GetParent(p0->gameObject()), &PuzzlePiece::GetParent(p2->gameObject()))
        << "the saved group was joined again";
    EXPECT_EQ(glows, 0);
    EXPECT_EQ(SoundEffects::Instance().PlayCount(Sound::Join), 0);
    EXPECT_EQ(SoundEffects::Instance().PlayCount(Sound::Drop), 0);
}

}  // namespace
}  // namespace pm
