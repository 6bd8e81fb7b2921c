// The shared game state: its creation, its start (coins, the one-time conversion of old saved
// puzzles), the info box and the language keys.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../localization/LocalizationFixture.h"
#include "../platform/FileTestSupport.h"
#include "RecordTestSupport.h"
#include "localization/LocalizationComponent.h"
#include "localization/Notices.h"
#include "platform/core/GameObject.h"
#include "platform/io/FileUtil.h"
#include "platform/render/ImageCodec.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiText.h"
#include "saves/PersistantData.h"
#include "saves/SaveImportedManager.h"
#include "saves/SaveRecordFile.h"
#include "saves/SavedPictureNames.h"

namespace pm {
namespace {

// Boots a small world around the shared game state and checks what it leaves in memory, in
// preferences and on disk. Tests put old saves, preferences or a language table in place first,
// then call Boot, which builds the state object with its info box, and step frames so that
// start-up and timed work can run. Conversion is judged by the files left behind, messages by the
// box and its text, and pending pictures by a real worker thread.
struct PersistantDataTest : LocalizationFixture {
    // Null until Boot has run. The objects belong to the world, so the fixture only points at
    // them.
    PersistantData* data = nullptr;
    ui::Text* info = nullptr;
    // Stays with the fixture after Boot, so a test can compare the component's copy with what it
    // was given.
    DataHolder catalogue;

    // A catalogue of two pictures (files in the asset folder), ids "img_a" and "img_b".
    void MakeCatalogue() {
        auto category = std::make_shared<ImageCategory>();
        category->name = "Test";
        for (const char* id : {"img_a", "img_b"}) {
            Texture t(32, 24, TextureFormat::RGB24);
            // The fifth letter of the id gives the red value: 'a' is 97, so 194, and 'b' is 98, so
            // 196. The two pictures therefore differ, and a record made from the wrong one is
            // noticed.
            t.Fill({static_cast<std::uint8_t>(id[4] * 2), 80, 40, 255});
            const std::filesystem::path file = dir / "assets" / (std::string(id) + ".png");
            test::WriteBytes(file, *EncodePng(t));
            category->imageDataList.push_back({std::make_shared<PictureSource>(file, id), false, id});
        }
        catalogue.imageCategories.push_back(category);
        // Filled in so the creation test can see that this field does not survive in the component
        // while the category list does.
        catalogue.folderLocation = "somewhere";
    }
    // MakeCatalogue, old saves and preset preferences have to come before this call: the catalogue
    // is copied here, and the rest is read as the game starts.
    void Boot() {
        Start([this] {
            GameObject& shared = GameObject::Create("PersistantData");
            data = &shared.AddComponent<PersistantData>();
            data->dataHolder = catalogue;
            GameObject& canvas = GameObject::Create("Canvas", &shared.transform());
            canvas.AddComponent<ui::Canvas>();
            GameObject& box = GameObject::Create("InfoBox", &canvas.transform());
            box.AddComponent<ui::VerticalLayoutGroup>();
            GameObject& text = GameObject::Create("InfoText", &box.transform());
            info = &text.AddComponent<ui::Text>();
            info->text = "Leave";
            text.AddComponent<LocalizationComponent>();
            data->infoText = info;
            // Hidden from the outset, so a box found active later was opened by a message.
            box.SetActive(false);
            GameObject::Create("SaveImportedManager").AddComponent<SaveImportedManager>();
        });
    }
    // Needs Boot first, as it goes from the text up to its parent. It works while the box is
    // inactive too.
    GameObject& Box() { return info->transform().parent()->gameObject(); }
    // Rotation is on so that a converted record with it off shows a real change. The record's own
    // picture is 2 by 2, so a converted size of 32 by 24 can only have come from the catalogue.
    SaveStruct LegacyRecord() {
        SaveStruct old = test::SampleRecord(2, 2, 2, 5);
        old.useRotation = true;
        return old;
    }
};

TEST_F(PersistantDataTest, CreationKeepsOneInstanceAndCopiesTheCatalogueList) {
    MakeCatalogue();
    Boot();
    ASSERT_EQ(PersistantData::Instance(), data);
    EXPECT_EQ(data->selectedCateogryIndex, -1);
    EXPECT_EQ(data->savedCategory, SavedCategory::None);
    ASSERT_EQ(data->dataHolder.imageCategories.size(), 1u);
    EXPECT_EQ(data->dataHolder.imageCategories[0].get(), catalogue.imageCategories[0].get())
        << "the category records are shared";
    EXPECT_TRUE(data->dataHolder.folderLocation.empty());
    // A second copy, as a later scene brings one, removes itself.
    world->RegisterScene("Second",
                         [] { GameObject::Create("PersistantData").AddComponent<PersistantData>(); });
    world->LoadSceneNow("Second");
    // The count below is taken after a frame has run, so a removal put off until the end of the
    // frame has happened too.
    Frames(1);
    EXPECT_EQ(PersistantData::Instance(), data);
    EXPECT_EQ(world->FindObjectsOfType<PersistantData>().size(), 1u);
}

TEST_F(PersistantDataTest, StartLoadsCoinsAndConvertsOldSavesOnceLeavingUnreadableOnes) {
    MakeCatalogue();
    Preferences::Instance().SetInt("Coins", 42);
    const SaveStruct old = LegacyRecord();
    ASSERT_TRUE(WriteRecordFile(dir / "data" / "img_b.dat", old).ok);
    // This picture comes first in the catalogue, so the test also shows that a failed file does
    // not keep the next one from being converted.
    test::WriteBytes(dir / "data" / "img_a.dat", {1, 2, 3});  // not a record
    Boot();
    Frames(1);
    EXPECT_EQ(data->CoinsCount(), 42);
    // The flag is stored even though one file could not be read, so that file is not tried again
    // at the next start.
    EXPECT_EQ(Preferences::Instance().GetInt("MajorUpdate1.0.4", 0), 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "img_a.dat")) << "an unreadable old file stays";
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "img_b.dat"));
    EXPECT_TRUE(LoggedContaining("img_a.dat"));
    const auto listed = ListRecords(InProgressFolder(), 0, -1);
    ASSERT_EQ(listed.size(), 1u);
    const SaveStruct& record = listed[0].record;
    EXPECT_EQ(listed[0].file, InProgressFolder() / (record.ID + ".jpg"));
    EXPECT_EQ(record.savePath, listed[0].file.string());
    // The new ID is not the picture's five-letter id, which is why the lists need SavedPictureName
    // to get back to "img_b".
    EXPECT_EQ(record.ID.size(), 36u);
    EXPECT_FALSE(record.useRotation);
    EXPECT_EQ(record.texWidth, 32);
    EXPECT_EQ(record.texHeigth, 24);
    EXPECT_EQ(record.textureFormat, 3);
    // Raw pixels, not the PNG file: 32 * 24 * 3 = 2304 bytes, taken from the second catalogue
    // entry.
    EXPECT_EQ(record.savedTextureData,
              catalogue.imageCategories[0]->imageDataList[1].sprite->texture()->data());
    // The preview is stored as an encoded image. A converted record gets a see-through one, a
    // single pixel wide, instead of a view of the puzzle.
    auto thumb = DecodeImage(record.previewTextureData);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width(), 1);
    EXPECT_EQ(thumb->GetPixel(0, 0).a, 0);
    EXPECT_EQ(SavedPictureName(record.ID), "img_b") << "the lists name the catalogue picture";
    // The pieces come over unchanged.
    const auto pieces = [](const SaveStruct& r) {
        // Only the piece fields go into a blank record, because the conversion replaces the ID,
        // path, picture and rotation setting, and a dump of the whole record would differ.
        SaveStruct p;
        p.puzzleType = r.puzzleType;
        p.devisions = r.devisions;
        p.states = r.states;
        p.puzzleList = r.puzzleList;
        p.rotationList = r.rotationList;
        return test::Dump(p);
    };
    EXPECT_EQ(pieces(record), pieces(old));
}

TEST_F(PersistantDataTest, WithTheFlagStoredNoOldSaveIsLookedAt) {
    MakeCatalogue();
    // Set before Boot, since start-up reads it. The save below is one that would be converted
    // without it.
    Preferences::Instance().SetInt("MajorUpdate1.0.4", 1);
    ASSERT_TRUE(WriteRecordFile(dir / "data" / "img_b.dat", LegacyRecord()).ok);
    Boot();
    Frames(1);
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "img_b.dat"));
    EXPECT_TRUE(ListRecords(InProgressFolder(), 0, -1).empty());
    EXPECT_EQ(PersistantData::GetSaveFilePath("img_b"), dir / "data" / "img_b.dat");
}

TEST_F(PersistantDataTest, AnInfoBoxMessageShowsInTheLanguageAndAFollowingOneRestartsTheTime) {
    Boot();
    Frames(2);
    Localization::SetLanguage("sr");
    data->InfoBox("Leave");
    EXPECT_TRUE(Box().activeSelf());
    EXPECT_EQ(info->text, "Izađi");
    auto* layout = Box().GetComponent<ui::VerticalLayoutGroup>();
    EXPECT_FALSE(layout->enabled()) << "the box rests its layout for a frame";
    Frames(1);
    EXPECT_TRUE(layout->enabled());
    Frames(60);  // one second
    data->InfoBox("How to play");
    EXPECT_EQ(info->text, "Kako se igra");
    Frames(90);  // 2.5 s after the first call, 1.5 s after the second
    EXPECT_TRUE(Box().activeSelf()) << "the second message keeps its own two seconds";
    // 130 frames since the second call, just past its 120. Had the first call's timer kept
    // running, it would have closed the box during the 90 frames before.
    Frames(40);
    EXPECT_FALSE(Box().activeSelf());
    // A text the table lacks shows as given.
    data->InfoBox("Only English");
    EXPECT_EQ(info->text, "Only English");
}

// Preferences that cannot be written (the full-disk seam, on while its marker stands): the first
// frame after the failure says so in the player's language, and no later failure says it again.
TEST_F(PersistantDataTest, PreferencesThatCannotBeWrittenAreToldOnceARun) {
    const std::string key(Notices::kProgressNotStored);
    // The English text is itself the key, so the "en" table maps it to itself and only "sr"
    // changes what is shown.
    WriteTable(R"({"TextDictionary": {"en": {")" + key + R"(": ")" + key + R"("},
                                      "sr": {")" +
               key + R"(": "Napredak ne može da se sačuva."}}})");
    Boot();
    Frames(2);
    Localization::SetLanguage("sr");
    Preferences& prefs = Preferences::Instance();
    ASSERT_TRUE(prefs.Save());
    Frames(1);
    EXPECT_FALSE(Box().activeSelf()) << "a write that works tells nothing";

    const std::filesystem::path marker = dir / "disk-is-full";
    test::WriteBytes(marker, {});
    test::EnvGuard env;
    env.Set(kTestDiskFullVariable, marker.string());
    prefs.SetInt("Coins", 16);
    EXPECT_FALSE(prefs.Save());
    // A failed save opens nothing by itself; the component notices it in the next frame, so the
    // flag is still off here.
    EXPECT_FALSE(data->toldProgressNotStored());
    Frames(1);
    EXPECT_TRUE(Box().activeSelf());
    EXPECT_EQ(info->text, "Napredak ne može da se sačuva.");
    EXPECT_TRUE(data->toldProgressNotStored());
    // 2.5 seconds, enough for the box to close, so that a second message would be seen as it
    // opening again.
    Frames(150);
    EXPECT_FALSE(Box().activeSelf());
    prefs.SetInt("Coins", 22);  // tries again and fails again
    EXPECT_FALSE(prefs.Save());
    Frames(5);
    EXPECT_FALSE(Box().activeSelf()) << "told once a run";

    std::filesystem::remove(marker);
    prefs.SetInt("Hints", 3);  // room again: the next change stores everything
    EXPECT_FALSE(prefs.SaveFailed());
    // A second object over the same folder reads what is on disk. The 22 was set while writing
    // failed, so finding it shows that the value was kept and written along with the later change.
    Preferences reread(dir / "data");
    ASSERT_EQ(reread.Load(), Preferences::LoadResult::Loaded);
    EXPECT_EQ(reread.GetInt("Coins"), 22);
}

TEST_F(PersistantDataTest, AnInfoBoxRightAfterALanguageSwitchLeavesItsRelayoutRunning) {
    Boot();
    // The relayout now runs on the same component as the info box's timer. If InfoBox stopped
    // everything running there, the fitters would stay off.
    Localization::SetRelayoutHost([this]() -> Component* { return data; });
    Frames(2);
    GameObject& fitted = GameObject::Create("Fitted");
    auto& fitter = fitted.AddComponent<ui::ContentSizeFitter>();
    Frames(1);
    Localization::SetLanguage("sr");
    EXPECT_FALSE(fitter.enabled()) << "the fitters rest for a frame";
    // Called in the same frame as the switch, before the relayout has had its frame to turn the
    // fitter back on.
    data->InfoBox("Leave");
    Frames(2);
    EXPECT_TRUE(fitter.enabled()) << "the switch's relayout was stopped by the info box";
}

// A picture on its way from a worker: Picture() waits for the worker's texture, and a picture set
// in the meantime (another choice before the scene loaded) wins over it.
TEST_F(PersistantDataTest, APendingPictureIsWaitedForUnlessAnotherWasSetMeanwhile) {
    Boot();
    auto made = std::make_shared<Texture>(4, 3, TextureFormat::RGB24);
    data->pendingTexutre = std::make_shared<PendingPicture>();
    // The worker holds its own reference to the pending picture, because Picture() clears the
    // component's pointer while Finish may still be returning.
    std::thread worker([pending = data->pendingTexutre, made] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pending->Finish(made);
    });
    EXPECT_EQ(data->Picture(), made);
    EXPECT_EQ(data->texutre, made);
    EXPECT_EQ(data->pendingTexutre, nullptr);
    // The checks above are EXPECT, not ASSERT: leaving the test before this join would destroy a
    // running thread and end the program.
    worker.join();

    auto chosen = std::make_shared<Texture>(2, 2, TextureFormat::RGB24);
    data->texutre = nullptr;
    // Nobody ever finishes this one, so a Picture() that waited for it would hang the test.
    data->pendingTexutre = std::make_shared<PendingPicture>();
    data->texutre = chosen;
    EXPECT_EQ(data->Picture(), chosen) << "nothing waits for a picture that was overridden";
    EXPECT_EQ(data->pendingTexutre, nullptr);
}

// The development keys switch the language only when testing is switched on; in a player's game
// S and E do nothing and store nothing.
TEST_F(PersistantDataTest, KeysSAndESwitchTheLanguageOnlyWhenTestingIsOn) {
    Boot();
    Frames(2);
    Localization::SetLanguage("en");
    // Cleared after the language is set, so a stored value found below can only come from the key
    // press.
    Preferences::Instance().DeleteKey("Language");
    world->input().KeyDown("S");
    Frames(1);
    EXPECT_EQ(Localization::LanguageKey(), "en") << "a player's S switched the language";
    EXPECT_FALSE(Preferences::Instance().HasKey("Language")) << "a player's S stored a language";
    data->developmentKeys = true;
    world->input().KeyDown("S");
    Frames(1);
    EXPECT_EQ(Localization::LanguageKey(), "sr");
    EXPECT_EQ(Preferences::Instance().GetString("Language"), "sr");
    world->input().KeyDown("E");
    Frames(1);
    EXPECT_EQ(Localization::LanguageKey(), "en");
    data->toggleLoad();
    EXPECT_TRUE(data->useLoadedData);
}

}  // namespace
}  // namespace pm
