// What a player earns is kept: the stars of a catalogue puzzle however it came to be finished, the
// time played across a save and a continue (and not while the first-game card covers the board),
// and the puzzle itself when the program is closed in the middle of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "GameSceneFixture.h"
#include "board/PuzzlePiece.h"
#include "data/AppScenes.h"
#include "menu/Catalogue.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "play/CloseSave.h"
#include "play/ContinuePuzzle.h"
#include "play/GameManager.h"
#include "play/GameOverPresentation.h"
#include "play/SavedPuzzleNotes.h"
#include "saves/SaveImportedManager.h"
#include "saves/SaveRecordFile.h"

namespace pm {
namespace {

constexpr const char* kPictureList =
    "Canvas/SafeArea/Browse/Pages/Catalogue/Category/Pictures/Viewport/Content/";
constexpr const char* kInProgressList = "Canvas/SafeArea/Browse/Pages/InProgress/Scroll/Viewport/Content/";
constexpr const char* kTimer = "Canvas/SafeArea/TopBar/Timer";

struct EarnedTest : GameSceneFixture {
    void SetUp() override {
        GameSceneFixture::SetUp();
        WithMenu();
    }
    GameManager& Game() {
        GameManager* gm = GameManager::Instance();
        EXPECT_NE(gm, nullptr);
        return *gm;
    }
    std::string TextAt(const std::string& path) {
        GameObject* o = world->FindByPath(path);
        auto* t = o ? o->GetComponent<ui::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // Frames until `done`, sleeping a little between them: a save's file is written (and flushed)
    // on a worker, which a busy machine may keep for seconds. At most 30 s of real time.
    template <typename Done>
    void RunUntil(Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            world->Frame(kDt);
        }
    }
    std::vector<ListedRecord> Saved() { return ListRecords(InProgressFolder(), 0, -1); }
    // The filled stars of the catalogue card of `id` (0 when it shows none).
    int CardStars(const std::string& id) {
        GameObject* item = world->FindByPath(std::string(kPictureList) + id);
        auto* card = item ? item->GetComponent<ScrollImageItem>() : nullptr;
        EXPECT_NE(card, nullptr) << id;
        if (!card || !card->_StarContainer || !card->_StarContainer->activeSelf()) {
            return 0;
        }
        int filled = 0;
        for (Star* star : card->stars) {
            filled += star->_Image->sprite == star->_Filled;
        }
        return filled;
    }
};

// A catalogue puzzle saved and left, continued from the in-progress list and finished within its
// three-star time: the picture's stars are kept (and its card shows them), the clock went on from
// the save, and what was kept beside the finished puzzle's record goes with it.
TEST_F(EarnedTest, AContinuedCataloguePuzzleKeepsItsTimeAndEarnsItsPictureItsStars) {
    world->LoadScene("MainMenu");
    Run(0.1f);
    PlayFromMenu("Classics", "img_sunset", 6);
    Run(2.8f + 40.0f);  // past the scatter, then 40 s of play
    GameManager* first = &Game();
    // A new controller may be made where the old one was: told apart by identity, not address.
    const std::uint64_t firstId = first->instanceId();
    const int played = first->secondsPlayed();
    ASSERT_GE(played, 39);
    first->BackToMenu();
    RunUntil([&] { return GameManager::Instance() != first; });
    const std::vector<ListedRecord> saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    const std::string id = saved[0].record.ID;
    EXPECT_EQ(SavedPuzzleNotes::Read(id).secondsPlayed, played);
    EXPECT_EQ(SavedPuzzleNotes::Read(id).pictureId, "img_sunset");
    EXPECT_EQ(Preferences::Instance().GetInt("sunset", 0), 0) << "no stars before a finish";

    TapWidget(*world, "Canvas/SafeArea/Browse/Tabs/ActivateInProgressTab");
    Run(0.1f);
    TapWidget(*world, kInProgressList + id);
    Run(0.6f);
    GameManager& gm = Game();
    ASSERT_NE(gm.instanceId(), firstId);
    EXPECT_EQ(gm.secondsPlayed(), played) << "the clock goes on from the save";
    char shown[16];
    std::snprintf(shown, sizeof shown, "%d:%02d", played / 60, played % 60);
    EXPECT_EQ(TextAt(kTimer), shown);
    SolveBoard(gm);
    ASSERT_TRUE(gm.skipSave);
    EXPECT_EQ(gm.ratedStars(), 3);
    EXPECT_EQ(Preferences::Instance().GetInt("sunset", 0), 3) << "the picture's stars are kept at the finish";
    Run(1.2f);
    EXPECT_EQ(Preferences::Instance().GetInt("Coins", 0), 6);

    TapWidget(*world, "Canvas/SafeArea/GameOver/Card/MenuButton");
    Run(0.2f);
    EXPECT_TRUE(Saved().empty()) << "the finished puzzle's record goes";
    EXPECT_FALSE(Preferences::Instance().HasKey(SavedPuzzleNotes::TimePlayedKey(id)));
    EXPECT_FALSE(Preferences::Instance().HasKey(SavedPuzzleNotes::PictureKey(id)));
    TapWidget(*world, "Canvas/SafeArea/Browse/Tabs/ActivateCatalogueTab");
    TapWidget(*world, "Canvas/SafeArea/Browse/Pages/Catalogue/Categories/Viewport/Content/Classics");
    Run(0.1f);
    EXPECT_EQ(CardStars("img_sunset"), 3);
    EXPECT_EQ(CardStars("img_mosaic"), 0);
}

// The time kept beside a record is the time of a continued puzzle on the command line's road too,
// and the stars rate all of it: 3:50 before the save and 15 s after is 4:05, one star at 6 across.
// A save after the continue keeps the whole count; a stored time that makes no sense is 0.
TEST_F(EarnedTest, TheStarsRateTheTimeBeforeTheSaveAndAfterIt) {
    data->texutre = PlainPicture(400, 400);
    data->devision = 6;
    data->savedCategory = SavedCategory::None;
    data->selectedImageID = "img_sunset";
    world->LoadScene("GameScene");
    Run(3.5f);
    Game().SaveButton();
    RunUntil([&] { return !Saved().empty() && !Game().saving(); });
    ASSERT_EQ(Saved().size(), 1u);
    const ListedRecord record = Saved()[0];
    SavedPuzzleNotes{230, "img_sunset"}.Store(record.record.ID);

    std::string error;
    ASSERT_TRUE(ContinueSavedPuzzle(record.file, SavedCategory::InProgress, &error, nullptr)) << error;
    world->LoadScene("GameScene");
    Run(0.1f);
    EXPECT_EQ(TextAt(kTimer), "3:50");
    Run(15.0f);
    EXPECT_EQ(Game().secondsPlayed(), 230 + 13) << "the first tick comes 3 s after the start";
    const int beforeSecondSave = Game().secondsPlayed();
    Game().SaveButton();
    RunUntil([&] { return !Game().saving(); });
    EXPECT_EQ(SavedPuzzleNotes::Read(record.record.ID).secondsPlayed, beforeSecondSave);
    Run(2.0f);
    SolveBoard(Game());
    EXPECT_EQ(Game().ratedStars(), 1);
    EXPECT_EQ(Preferences::Instance().GetInt("sunset", 0), 1);

    Preferences::Instance().SetInt(SavedPuzzleNotes::TimePlayedKey(record.record.ID), -50);
    EXPECT_EQ(SavedPuzzleNotes::Read(record.record.ID).secondsPlayed, 0);
}

// A better finish raises a picture's stars, a worse one leaves them; a picture that is not in the
// catalogue (the player's own, one from the command line) keeps nothing.
TEST_F(EarnedTest, OnlyABetterFinishOfACataloguePictureRaisesItsStars) {
    struct Case {
        const char* picture;
        int stored, finish, expected;
    };
    const Case cases[] = {{"img_sunset", 0, 1, 1}, {"img_sunset", 3, 2, 3}, {"img_sunset", 1, 3, 3},
                          {"img_sunset", 2, 0, 2}, {"sunset", 0, 3, 0},     {"", 0, 3, 0}};
    for (const Case& c : cases) {
        Preferences::Instance().DeleteAll();
        if (c.stored) {
            Preferences::Instance().SetInt("sunset", c.stored);
        }
        KeepBestStars(data->dataHolder, c.picture, c.finish);
        EXPECT_EQ(Preferences::Instance().GetInt("sunset", 0), c.expected)
            << "picture '" << c.picture << "', stored " << c.stored << ", finished with " << c.finish;
    }
}

// The first game's card covers the board: the clock stands until it is closed.
TEST_F(EarnedTest, TheClockStandsWhileTheFirstGameCardIsUp) {
    Preferences::Instance().SetInt("FirstGame", 0);
    Play(PlainPicture(400, 400), 5, false);
    Run(10.0f);
    GameObject* card = world->FindByPath("Canvas/SafeArea/Tutorial");
    ASSERT_TRUE(card && card->activeSelf());
    EXPECT_EQ(Game().secondsPlayed(), 0);
    EXPECT_TRUE(Game().paused());
    TapWidget(*world, "Canvas/SafeArea/Tutorial/Card/OkButton");
    ASSERT_FALSE(card->activeSelf());
    // The card came up 0.5 s after the start: 2.5 s of the first tick's 3 are still to come.
    Run(2.4f);
    EXPECT_EQ(Game().secondsPlayed(), 0);
    Run(0.2f);
    EXPECT_EQ(Game().secondsPlayed(), 1);
}

// Closing the program: what the close does in each state of the game.
TEST(CloseSaveTest, TheCloseSavesOnlyAPuzzleInPlayAndWaitsForTheSave) {
    struct Case {
        CloseFacts facts;
        CloseStep step;
        const char* what;
    };
    const auto facts = [](bool complete, bool settling, bool moving, bool saving, bool savedForClose) {
        return CloseFacts{true, complete, settling, moving, saving, savedForClose};
    };
    const Case cases[] = {
        {CloseFacts{}, CloseStep::Close, "in the menu"},
        {facts(false, false, false, false, false), CloseStep::Save, "in play"},
        {facts(false, true, false, false, false), CloseStep::Close, "while scattering"},
        {facts(true, true, false, false, false), CloseStep::Close, "finished"},
        {facts(false, false, true, false, false), CloseStep::Wait,
         "while a hint or a gathering moves pieces"},
        {facts(false, false, false, true, false), CloseStep::Wait, "while the player's save runs"},
        {facts(false, false, false, true, true), CloseStep::Wait, "while its own save runs"},
        {facts(false, false, false, false, true), CloseStep::Close, "once its save has ended"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextCloseStep(c.facts), c.step) << c.what;
    }
}

// In the real game scene: no save while scattering; in play the close saves, waits for the file,
// and the record is there with its time; a finished puzzle closes at once.
TEST_F(EarnedTest, ClosingInPlaySavesThePuzzleBeforeTheEnd) {
    Play(PlainPicture(400, 400), 4, false);
    Run(1.0f);
    EXPECT_TRUE(ReadyToClose()) << "while scattering";
    EXPECT_FALSE(std::filesystem::exists(InProgressFolder()) && !Saved().empty());

    Run(10.0f);
    const int played = Game().secondsPlayed();
    ASSERT_FALSE(ReadyToClose()) << "the save starts";
    bool ready = false;
    RunUntil([&] { return ready = ReadyToClose(); });
    ASSERT_TRUE(ready);
    const std::vector<ListedRecord> saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].record.puzzleList.size(), 16u);
    EXPECT_EQ(SavedPuzzleNotes::Read(saved[0].record.ID).secondsPlayed, played);

    SolveBoard(Game());
    EXPECT_TRUE(ReadyToClose()) << "a finished puzzle";
}

}  // namespace
}  // namespace pm
