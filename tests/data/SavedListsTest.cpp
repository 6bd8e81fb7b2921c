// The menu's saved lists on the real menu scene: each list shows its folder's records (a damaged
// file skipped), a tap continues the puzzle with its own file and folder, and deleting asks first.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <limits>

#include "../saves/RecordTestSupport.h"
#include "GameSceneFixture.h"
#include "data/AppScenes.h"
#include "framework/SingletonExecutionManager.h"
#include "localization/Localization.h"
#include "localization/Notices.h"
#include "platform/io/FileUtil.h"
#include "platform/ui/UiEvents.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "play/GameManager.h"
#include "play/SavedLists.h"
#include "play/SavedPuzzleNotes.h"
#include "saves/SaveImportedManager.h"
#include "saves/SaveRecordFile.h"
#include "saves/SaveStructStream.h"
#include "saves/SavedPictureNames.h"

namespace pm {
namespace {

// Writes records into the real save folders, opens the real menu scene and works its lists by
// simulated taps, then checks the items, the shared data, the log and the files. Files must be in
// place before Menu and the tab tap, because a list is filled from its folder when its tab opens.
// Tap finds a widget by path and sends a press and a release; items are found by the record's ID,
// which names their object. The last tests cover the item texts, partly through plain functions
// that need no scene.
void Tap(World& world, const std::string& path) {
    GameObject* o = world.FindByPath(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(o->activeInHierarchy()) << path;
    const ScreenRect r = *o->GetComponent<ui::UiRect>()->screenRect();
    // Aims at the middle of the widget. The rect and the pointer count y from opposite edges, so
    // it is flipped: on a screen 960 high, a rect at y 100 with height 40 has its middle at 120
    // and is pressed at 840.
    world.input().PointerDown(0, {r.x + r.w / 2, static_cast<float>(world.screenHeight()) - (r.y + r.h / 2)});
    // Press and release get a frame each, so the interface sees them as two separate events.
    world.Frame(GameSceneFixture::kDt);
    world.input().PointerUp(0);
    world.Frame(GameSceneFixture::kDt);
}

struct SavedListsTest : GameSceneFixture {
    std::vector<std::string> lines;
    int token = 0;

    void SetUp() override {
        GameSceneFixture::SetUp();
        token = Log::AddListener([this](LogLevel, const std::string& l) { lines.push_back(l); });
        Preferences::Instance().SetInt("FirstGame", 1);
        // Made before the menu loads, so the manager is already there when the lists open. It also
        // sweeps stale temporaries as it starts, which is why the sweep test uses a fixture
        // without it.
        GameObject::Create("SaveImportedManager").AddComponent<SaveImportedManager>();
        world->RegisterScene("MainMenu", BuildMenuScene);
    }
    void TearDown() override {
        Log::RemoveListener(token);
        GameSceneFixture::TearDown();
    }
    // A record of a 3-across board of a 60 × 60 picture whose every byte differs from its
    // neighbours', followed by bytes of smaller levels, in `folder`.
    std::filesystem::path Write(const std::filesystem::path& folder, const std::string& id) {
        SaveStruct r = test::SampleRecord(3, 3, 60, 5);
        r.ID = id;
        r.devisions = 3;
        r.textureFormat = 3;
        // Level 0 takes 60 * 60 * 3 = 10800 bytes and a 30 by 30 level another 2700, filled with
        // one value. A loader that took too many bytes, or the wrong ones, would show it.
        r.savedTextureData.assign(60 * 60 * 3 + 30 * 30 * 3, 0xEE);
        for (std::size_t i = 0; i < 60 * 60 * 3; ++i) {
            // The i / 251 part shifts the pattern every 251 bytes; i * 7 alone would repeat every
            // 256. Byte 0 is 0, while byte 256 is 1792 + 1 = 1793, which is 1 as a byte.
            r.savedTextureData[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        }
        // With no thumbnail bytes in the record, the list still has to show an item for it.
        r.previewTextureData = {};
        // A path that is not the file's own, so a test fails if continuing goes by the record's
        // savePath instead of the file that was listed.
        r.savePath = "/somewhere/else.jpg";
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / (id + ".jpg");
        EXPECT_TRUE(WriteRecordFile(file, r).ok);
        return file;
    }
    // Two frames let the scene load and settle before the first tap looks for its widgets.
    void Menu() {
        world->LoadScene("MainMenu");
        world->Frame(kDt);
        world->Frame(kDt);
    }
    std::size_t Items(const std::string& list) {
        GameObject* content =
            world->FindByPath("Canvas/SafeArea/Browse/Pages/" + list + "/Scroll/Viewport/Content");
        EXPECT_NE(content, nullptr);
        std::size_t n = 0;
        for (Transform* t : content ? content->transform().children() : std::vector<Transform*>{}) {
            // Deleted items can still be children while they wait to be destroyed, so marked ones
            // are left out along with inactive ones. Each test adds 0 or 1. A missing list has
            // already failed the check above and counts as 0.
            n += t->gameObject().activeSelf() && !t->gameObject().destroyMarked();
        }
        return n;
    }
};

// Fixed IDs in the form a new record gets, 36 characters long. They serve as file name, as object
// name in the list and as key for the stored notes.
constexpr const char* kA = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
constexpr const char* kC = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";

TEST_F(SavedListsTest, EachListShowsItsFolderAndSkipsADamagedFile) {
    Write(InProgressFolder(), kA);
    Write(InProgressFolder(), kB);
    Write(ImportedFolder(), kC);
    // Seven bytes under a record's extension: too short to be a record, yet named so that the
    // listing tries it.
    test::WriteBytes(InProgressFolder() / "damaged.jpg", {0, 1, 0, 0, 0, 9, 9});
    Menu();
    Tap(*world, "Canvas/SafeArea/Browse/Tabs/ActivateInProgressTab");
    EXPECT_EQ(Items("InProgress"), 2u);
    EXPECT_NE(world->FindByPath(
                  std::string("Canvas/SafeArea/Browse/Pages/InProgress/Scroll/Viewport/Content/") + kA),
              nullptr);
    // Skipping is not silent: the log has to name the damaged file.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("damaged.jpg") != std::string::npos; }));
    Tap(*world, "Canvas/SafeArea/Browse/Tabs/ActivateCatalogueTab");
    EXPECT_EQ(Items("InProgress"), 0u) << "a hidden list is emptied";
    Tap(*world, "Canvas/SafeArea/Browse/Tabs/ActivateImportedTab");
    EXPECT_EQ(Items("Imported"), 1u);
    // The note for an empty list must stay hidden while the list has an item.
    EXPECT_FALSE(world->FindByPath("Canvas/SafeArea/Browse/Pages/Imported/Empty")->activeSelf());
}

TEST_F(SavedListsTest, ATapContinuesThePuzzleFromItsOwnFileAndFolder) {
    const std::filesystem::path file = Write(ImportedFolder(), kC);
    Menu();
    Tap(*world, "Canvas/SafeArea/Browse/Tabs/ActivateImportedTab");
    Tap(*world, std::string("Canvas/SafeArea/Browse/Pages/Imported/Scroll/Viewport/Content/") + kC);
    // The tap starts the scene change; these frames let the game scene load and cut its board.
    world->Frame(kDt);
    world->Frame(kDt);
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_TRUE(data->useLoadedData);
    // The category comes from the list the item was in; a later save needs it to stay in the
    // imported folder.
    EXPECT_EQ(data->savedCategory, SavedCategory::Imported);
    EXPECT_EQ(data->recordFile, file);
    EXPECT_EQ(data->saveStruct.ID, kC);
    // 3 across on a square picture gives 3 rows, so 9 pieces.
    EXPECT_EQ(GameManager::Instance()->puzzlePieces.size(), 9u);
    // The board is cut from the record's picture, level 0 of it byte for byte.
    const std::shared_ptr<Texture>& tex = GameManager::Instance()->tex;
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex, data->texutre);
    EXPECT_EQ(tex->name, kC);
    ASSERT_EQ(tex->width(), 60);
    ASSERT_EQ(tex->height(), 60);
    // The 2700 bytes of the smaller level must be gone.
    ASSERT_EQ(tex->data().size(), 60u * 60u * 3u);
    for (std::size_t i = 0; i < tex->data().size(); ++i) {
        // ASSERT stops at the first wrong byte, where EXPECT could report up to 10800 of them.
        ASSERT_EQ(tex->data()[i], static_cast<std::uint8_t>(i * 7 + i / 251)) << "byte " << i;
    }
}

// Hostile records in the list: each is listed by what its item shows, and a tap refuses it with
// the reason in the log and the player's words on the menu; the game scene never loads.
TEST_F(SavedListsTest, ATapOnAHostileRecordStaysOnTheMenuAndSaysWhy) {
    // One way to spoil a valid record, with the words the log must contain and the notice the
    // player must see. The spoilers are lambdas without captures, which is what lets them be
    // stored as plain function pointers.
    struct Case {
        const char* what;
        void (*spoil)(SaveStruct&);
        const char* logged;
        std::string_view notice;
    };
    const Case cases[] = {
        {"no edge states", [](SaveStruct& r) { r.states.clear(); }, "it has edge states for 0 pieces",
         Notices::kSavedPuzzleMismatch},
        {"a huge edge state", [](SaveStruct& r) { (*r.states[4])[0] = 1 << 30; },
         "piece 4 has the edge state 1073741824 on its up side", Notices::kSavedPuzzleDamaged},
        {"a place that is not a number",
         [](SaveStruct& r) { r.puzzleList[8].y = std::numeric_limits<float>::quiet_NaN(); },
         "piece 8's place", Notices::kSavedPuzzleDamaged},
        {"places beyond the largest board", [](SaveStruct& r) { r.puzzleList.resize(kMaxRecordPieces + 1); },
         "2241 elements, more than the 2240", Notices::kSavedPuzzleCannotBeOpened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(InProgressFolder());
        // Starts from a valid record read back from disk and spoils one thing, so the refusal can
        // be put down to that change alone. The spoiled record then overwrites the file.
        SaveStruct r = *ReadRecordFile(Write(InProgressFolder(), kA));
        c.spoil(r);
        ASSERT_TRUE(WriteRecordFile(InProgressFolder() / (std::string(kA) + ".jpg"), r).ok);
        Menu();
        Tap(*world, "Canvas/SafeArea/Browse/Tabs/ActivateInProgressTab");
        // The record is still listed, so the refusal has to come from the tap.
        ASSERT_EQ(Items("InProgress"), 1u);
        // Cleared after the listing, so that the reason found below was logged by the tap.
        lines.clear();
        Tap(*world, std::string("Canvas/SafeArea/Browse/Pages/InProgress/Scroll/Viewport/Content/") + kA);
        world->Frame(kDt);
        EXPECT_EQ(world->activeSceneName(), "MainMenu");
        // Nothing of the refused record may stay behind as a loaded game, or the next game started
        // could take it up.
        EXPECT_FALSE(data->useLoadedData);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(c.logged) != std::string::npos; }))
            << "nothing logged says " << c.logged;
        GameObject* notice = world->FindByPath("Canvas/Notice");
        ASSERT_TRUE(notice && notice->activeInHierarchy());
        EXPECT_EQ(notice->GetComponentInChildren<ui::Text>()->text, c.notice);
    }
}

// A link in a record folder may point anywhere, outside the data folder too: it is not listed
// (one log line says so), so nothing reads, continues, overwrites or deletes through it.
TEST_F(SavedListsTest, ALinkInARecordFolderIsNotListedAndItsTargetIsLeftAlone) {
    const test::TempDir outside("link-target");  // not under the data folder
    const std::filesystem::path target = Write(outside.path, kB);
    // The target is a complete record and the link carries a proper record name, so being a link
    // is the one reason left to skip it.
    const std::vector<std::uint8_t> before = test::ReadBytes(target);
    Write(InProgressFolder(), kA);
    std::filesystem::create_symlink(target, InProgressFolder() / (std::string(kB) + ".jpg"));
    Menu();
    Tap(*world, "Canvas/SafeArea/Browse/Tabs/ActivateInProgressTab");
    EXPECT_EQ(Items("InProgress"), 1u);
    EXPECT_EQ(world->FindByPath(
                  std::string("Canvas/SafeArea/Browse/Pages/InProgress/Scroll/Viewport/Content/") + kB),
              nullptr);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("symbolic link") != std::string::npos;
    }));
    EXPECT_EQ(test::ReadBytes(target), before);
}

// Saves killed mid-write leave their temporaries: the first start after sweeps both folders of
// those no writer has touched for ten minutes, and leaves what another copy of the game is
// writing now, records, links and files of other names.
struct InterruptedSavesTest : GameSceneFixture {};

// Runs on the bare fixture because the sweep happens when SaveImportedManager is added: the files
// must exist and have their ages before that.
TEST_F(InterruptedSavesTest, StaleTemporariesOfBothFoldersGoAtStart) {
    const auto aged = [](const std::filesystem::path& file, int seconds) {
        std::filesystem::last_write_time(
            file, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds));
    };
    // The age is set after the bytes, since writing moves the modification time to now. The path
    // is returned so that the table below can create a file and name it in one expression.
    const auto write = [&](const std::filesystem::path& file, int ageSec) {
        std::filesystem::create_directories(file.parent_path());
        test::WriteBytes(file, std::vector<std::uint8_t>(1000, 7));
        aged(file, ageSec);
        return file;
    };
    const test::TempDir outside("sweep-target");
    const std::string id = kA;
    struct Entry {
        std::filesystem::path file;
        bool stays;
    };
    // The first entry is one minute over the limit and the fourth and fifth are days old, so age
    // alone must not condemn a file: its name has to be that of a temporary as well.
    const std::vector<Entry> entries{
        {write(InProgressFolder() / (id + ".jpg.tmp-4242-1"), kStaleTemporarySec + 60), false},
        {write(ImportedFolder() / (id + ".jpg.tmp-17-3"), 3 * 24 * 3600), false},
        {write(InProgressFolder() / (std::string(kB) + ".jpg.tmp-99-2"), 5), true},     // being written
        {write(InProgressFolder() / (std::string(kC) + ".jpg"), 3 * 24 * 3600), true},  // a record
        {write(ImportedFolder() / "notes.tmp-draft", 3 * 24 * 3600), true},             // not ours
    };
    const std::filesystem::path target = write(outside.path / "precious", 3 * 24 * 3600);
    const std::filesystem::path link = ImportedFolder() / (std::string(kB) + ".jpg.tmp-5-5");
    // The link has a temporary's name and points at an old file, so a sweep that followed it would
    // judge it stale.
    std::filesystem::create_symlink(target, link);
    GameObject::Create("SaveImportedManager").AddComponent<SaveImportedManager>();
    // Checked with no frame in between: the sweep has finished by the time the component is added.
    for (const Entry& e : entries) {
        EXPECT_EQ(std::filesystem::exists(e.file), e.stays) << e.file;
    }
    // is_symlink looks at the link itself, while exists on the target shows that nothing was
    // removed through it.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(SavedListsTest, DeletingAsksFirstAndCancelKeepsTheFile) {
    const std::filesystem::path file = Write(InProgressFolder(), kA);
    const std::filesystem::path bystander = dir / "else.jpg";
    test::WriteBytes(bystander, {1});
    // Stores 90 seconds and a picture name under the record's ID, to see them survive the cancel
    // and go with the deletion.
    SavedPuzzleNotes{90, "img_sunset"}.Store(kA);
    Menu();
    Tap(*world, "Canvas/SafeArea/Browse/Tabs/ActivateInProgressTab");
    world->Frame(kDt);  // the new items are laid out
    const std::string item =
        std::string("Canvas/SafeArea/Browse/Pages/InProgress/Scroll/Viewport/Content/") + kA;
    // The delete button lies inside an item that starts the puzzle when tapped, so this also
    // checks that the tap does not reach the item.
    Tap(*world, item + "/DeleteButton");
    GameObject* confirm = world->FindByPath("Canvas/DeleteConfirmation");
    ASSERT_NE(confirm, nullptr) << "in " << world->activeSceneName();
    ASSERT_TRUE(confirm->activeSelf());
    Tap(*world, "Canvas/DeleteConfirmation/Card/CancelButton");
    EXPECT_FALSE(world->FindByPath("Canvas/DeleteConfirmation")->activeSelf());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(SavedPuzzleNotes::Read(kA).secondsPlayed, 90);
    EXPECT_EQ(Items("InProgress"), 1u);
    Tap(*world, item + "/DeleteButton");
    Tap(*world, "Canvas/DeleteConfirmation/Card/DeleteButton");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(Preferences::Instance().HasKey(SavedPuzzleNotes::TimePlayedKey(kA)))
        << "its time goes with it";
    EXPECT_FALSE(Preferences::Instance().HasKey(SavedPuzzleNotes::PictureKey(kA)));
    // The manager may remove the listed file and nothing beside it.
    EXPECT_TRUE(std::filesystem::exists(bystander));
    EXPECT_EQ(Items("InProgress"), 0u);
    EXPECT_EQ(GameManager::Instance(), nullptr) << "deleting starts no game";
}

// Sets a file's modification time to noon of a local day.
void Touch(const std::filesystem::path& file, int year, int month, int day) {
    std::tm local{};
    // tm counts years from 1900 and months from 0, so 7 March 2026 becomes 126, 2 and 7.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    // Noon is far from both ends of the day, so an hour's shift cannot change the date shown.
    local.tm_hour = 12;
    // A negative value leaves it to mktime to find out whether summer time applies on that day.
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    // File times run on their own clock, whose epoch may differ from the system clock's, hence the
    // conversion.
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(when));
}

TEST_F(SavedListsTest, EachItemShowsItsPicturesNameItsBoardAndTheDayItWasSaved) {
    // Write has to come first, because it sets the modification time that Touch then replaces.
    Touch(Write(InProgressFolder(), kA), 2026, 3, 7);
    RememberSavedPictureName(kA, "mountain_sunset");
    Touch(Write(InProgressFolder(), kB), 2027, 1, 3);  // saved before names were kept
    Touch(Write(ImportedFolder(), kC), 2026, 12, 25);
    RememberSavedPictureName(kC, "IMG_2034 holiday");
    Menu();
    const auto text = [&](const std::string& list, const std::string& id, const std::string& line) {
        GameObject* o = world->FindByPath("Canvas/SafeArea/Browse/Pages/" + list +
                                          "/Scroll/Viewport/Content/" + id + "/" + line);
        EXPECT_NE(o, nullptr) << id << "/" << line;
        return o ? o->GetComponent<ui::Text>()->text : std::string();
    };
    for (const char* language : {"en", "sr"}) {
        SCOPED_TRACE(language);
        Localization::SetLanguage(language);
        // Tapped after the language is set, so the list is filled again with texts in that
        // language. On the second round the imported tab is open, which makes this a real change
        // of tab.
        Tap(*world, "Canvas/SafeArea/Browse/Tabs/ActivateInProgressTab");
        const bool sr = std::string(language) == "sr";
        // The same in both languages: a picture's name is tidied but not translated, unlike the
        // fallback for a record without one.
        EXPECT_EQ(text("InProgress", kA, "Name"), "Mountain sunset");
        EXPECT_EQ(text("InProgress", kA, "Pieces"), "3 \u00d7 3 = 9");
        // The day comes from the file's modification time, and neither format pads it with zeros.
        EXPECT_EQ(text("InProgress", kA, "Date"), sr ? "7. 3. 2026." : "7 Mar 2026");
        EXPECT_EQ(text("InProgress", kB, "Name"), sr ? "Sa\u010duvana slagalica" : "Saved puzzle");
        EXPECT_EQ(text("InProgress", kB, "Date"), sr ? "3. 1. 2027." : "3 Jan 2027");
        Tap(*world, "Canvas/SafeArea/Browse/Tabs/ActivateImportedTab");
        EXPECT_EQ(text("Imported", kC, "Name"), "IMG_2034 holiday") << "an imported file's name as it is";
        EXPECT_EQ(text("Imported", kC, "Date"), sr ? "25. 12. 2026." : "25 Dec 2026");
    }
}

TEST(SavedItemTexts, NamesBoardsAndDates) {
    EXPECT_EQ(ShownPictureName("mountain_sunset", SavedCategory::InProgress), "Mountain sunset");
    EXPECT_EQ(ShownPictureName("waves_umang", SavedCategory::None), "Waves umang");
    // Outside the imported list underscores become spaces and the first letter a capital; the
    // player's own file name is left as it is.
    EXPECT_EQ(ShownPictureName("my_photo", SavedCategory::Imported), "my_photo");
    EXPECT_EQ(ShownPictureName("", SavedCategory::InProgress), "");
    SaveStruct r;
    // For 1000 by 700 cut 8 across, a column is 125 wide and 700 / 125 = 5.6, shown as 6 rows. For
    // 400 by 10 a column is 50 wide but the picture is just 10 high, so the text is empty.
    const struct {
        int w, h, across;
        const char* text;
    } boards[] = {
        {1024, 1024, 10, "10 \u00d7 11 = 110"},  // the board's rows, not the float quotient's
        {1000, 700, 8, "8 \u00d7 6 = 48"},
        {400, 10, 8, ""},  // no board at all
    };
    for (const auto& b : boards) {
        r.texWidth = b.w;
        r.texHeigth = b.h;
        r.devisions = b.across;
        EXPECT_EQ(PiecesText(r), b.text) << b.w << "x" << b.h << " cut " << b.across;
    }
    EXPECT_EQ(DateText({2027, 1, 3}, "en"), "3 Jan 2027");
    EXPECT_EQ(DateText({2026, 12, 31}, "sr"), "31. 12. 2026.");
    EXPECT_EQ(DateText({2026, 5, 9}, ""), "9 May 2026") << "a language without its own format";
}

TEST_F(SavedListsTest, TheEmptyNoteComesBackWhenTheLastItemIsDeleted) {
    Write(InProgressFolder(), kA);
    Write(InProgressFolder(), kB);
    RememberSavedPictureName(kA, "sunset");
    Menu();
    Tap(*world, "Canvas/SafeArea/Browse/Tabs/ActivateInProgressTab");
    world->Frame(kDt);
    const std::string content = "Canvas/SafeArea/Browse/Pages/InProgress/Scroll/Viewport/Content/";
    // Held by reference through both deletions, so the menu must not be rebuilt in between.
    GameObject& note = *world->FindByPath("Canvas/SafeArea/Browse/Pages/InProgress/Empty");
    EXPECT_FALSE(note.activeSelf());
    Tap(*world, content + kA + "/DeleteButton");
    Tap(*world, "Canvas/DeleteConfirmation/Card/DeleteButton");
    EXPECT_FALSE(note.activeSelf()) << "one puzzle is still listed";
    EXPECT_FALSE(Preferences::Instance().HasKey(SavedPictureNameKey(kA))) << "its name goes with it";
    // Lets the remaining item be laid out in its new place before the next tap reads its rect.
    world->Frame(kDt);
    Tap(*world, content + kB + "/DeleteButton");
    Tap(*world, "Canvas/DeleteConfirmation/Card/DeleteButton");
    // Counted right after the tap: the item may still await destruction, which is why Items leaves
    // marked ones out.
    EXPECT_EQ(Items("InProgress"), 0u);
    EXPECT_TRUE(note.activeSelf()) << "the list says it has nothing again";
}

}  // namespace
}  // namespace pm
