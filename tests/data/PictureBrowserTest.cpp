// The menu's picture browser over a real folder of real files: walking into folders and back,
// thumbnails made by the workers only for tiles on screen, a picture taken through the import's
// road, and the folders and files that must neither hang nor crash it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "GameSceneFixture.h"
#include "MenuWorld.h"
#include "data/Scenes.h"
#include "framework/SingletonExecutionManager.h"
#include "localization/Localization.h"
#include "menu/ImportPicture.h"
#include "menu/MainMenu.h"
#include "menu/PictureBrowser.h"
#include "menu/ReferenceHolder.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/ImageCodec.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiScrollRect.h"
#include "platform/ui/UiText.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60.0f;
const std::string kBrowser = "Canvas/PictureBrowser";
const std::string kTiles = kBrowser + "/Card/Grid/Viewport/Content/";

struct PictureBrowserTest : ::testing::Test, MenuWorld {
    fs::path pictures;

    void SetUp() override {
        OpenMenuWorld("pm-browser", 540, 960, true, "data");
        pictures = dir / "Pictures";
        fs::create_directories(pictures);
    }
    void TearDown() override { CloseMenuWorld(); }
    static void Picture(const fs::path& file, int w, int h) {
        Texture t(w, h, TextureFormat::RGB24);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                t.SetPixel(x, y,
                           Color32{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90, 255});
            }
        }
        ASSERT_TRUE(WritePngFile(file, t));
    }
    PictureBrowser& Open() {
        world->LoadSceneNow("Splash");
        Run(0.1f);
        EXPECT_EQ(world->activeSceneName(), "MainMenu");
        PictureBrowser& browser = *MainMenu::Instance()->pictureBrowser;
        browser.rootOverride = pictures;
        Tap("Canvas/SafeArea/Browse/Tabs/ActivateImportedTab");
        Run(0.1f);
        Tap("Canvas/SafeArea/Browse/Pages/Imported/OpenGallery");
        Run(0.1f);
        EXPECT_TRUE(browser.isOpen());
        return browser;
    }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) {
            world->Frame(kDt);
        }
    }
    // Frames until the workers have answered every thumbnail asked for (real time: they decode).
    void Settle(PictureBrowser& browser) {
        // Quiet for a few frames in a row: a frame may end between one batch and the next.
        for (int i = 0, quiet = 0; i < 600 && quiet < 4; ++i) {
            world->Frame(kDt);
            quiet = browser.thumbnailsInFlight() == 0 ? quiet + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void Tap(const std::string& path) { GameSceneFixture::TapWidget(*world, path); }
    void Back() {
        world->input().KeyDown("Escape");
        world->Frame(kDt);
        Run(0.1f);
    }
    bool Shown(const std::string& path) {
        GameObject* o = world->FindByPath(path);
        return o && o->activeInHierarchy();
    }
    // The tiles on screen in the order of the entries they show.
    std::vector<std::string> TileNames() {
        std::vector<std::pair<int, std::string>> shown;
        for (Transform* child : world->FindByPath(kTiles)->transform().children()) {
            if (child->gameObject().activeSelf()) {
                shown.emplace_back(child->gameObject().GetComponent<GalleryTile>()->entry,
                                   child->gameObject().name());
            }
        }
        std::sort(shown.begin(), shown.end());
        std::vector<std::string> names;
        for (const auto& [entry, name] : shown) {
            names.push_back(name);
        }
        return names;
    }
    GalleryTile& Tile(const std::string& name) {
        return *world->FindByPath(kTiles + name)->GetComponent<GalleryTile>();
    }
    std::string NoteText() {
        GameObject* note = world->FindByPath(kBrowser + "/Card/Note");
        return note && note->activeSelf() ? note->GetComponent<ui::Text>()->text : "";
    }
};

TEST_F(PictureBrowserTest, AnOpenBrowserFollowsTheWindowFromWideToNarrow) {
    for (int i = 0; i < 12; ++i) {
        Picture(pictures / ("p" + std::to_string(10 + i) + ".png"), 40, 30);
    }
    world->SetScreenSize(1920, 1080);
    PictureBrowser& browser = Open();
    Settle(browser);
    // The tiles of the first row, and a check that the card and every tile lie in the window.
    const auto firstRow = [&](const std::string& at) {
        ui::Canvas::UpdateAllCanvases();
        const float w = static_cast<float>(world->screenWidth());
        const ScreenRect card =
            *world->FindByPath(kBrowser + "/Card")->GetComponent<ui::UiRect>()->screenRect();
        EXPECT_GE(card.x, 0.0f) << at;
        EXPECT_LE(card.x + card.w, w + 0.5f) << at;
        float top = 1e9f;
        std::vector<ScreenRect> tiles;
        for (Transform* child : world->FindByPath(kTiles)->transform().children()) {
            if (!child->gameObject().activeSelf()) {
                continue;
            }
            const ScreenRect r = *child->gameObject().GetComponent<ui::UiRect>()->screenRect();
            EXPECT_GE(r.x, card.x) << at << ": " << child->gameObject().name();
            EXPECT_LE(r.x + r.w, card.x + card.w + 0.5f) << at << ": " << child->gameObject().name();
            const ScreenRect label =
                *child->Find("Name")->gameObject().GetComponent<ui::UiRect>()->screenRect();
            EXPECT_NEAR(label.y + label.h, r.y + r.h, 0.5f) << at << ": the name along the tile's foot";
            tiles.push_back(r);
            top = std::min(top, r.y);
        }
        return static_cast<int>(std::count_if(
            tiles.begin(), tiles.end(), [&](const ScreenRect& r) { return std::abs(r.y - top) < 1.0f; }));
    };
    EXPECT_EQ(firstRow("1920x1080"), 7);
    world->SetScreenSize(400, 800);
    Run(0.05f);
    EXPECT_EQ(firstRow("400x800"), 3) << "a phone's card of three columns";
    EXPECT_EQ(TileNames().front(), "p10.png") << "the same folder, from its top";
    // Twelve pictures in three columns are four rows: the grid scrolls as far as the last.
    const ScreenRect content = *world->FindByPath(kTiles)->GetComponent<ui::UiRect>()->screenRect();
    const ScreenRect tile = *world->FindByPath(kTiles)
                                 ->transform()
                                 .GetChild(0)
                                 ->gameObject()
                                 .GetComponent<ui::UiRect>()
                                 ->screenRect();
    EXPECT_GE(content.h, 4.0f * tile.h);
    world->SetScreenSize(1280, 720);
    Run(0.05f);
    EXPECT_EQ(firstRow("1280x720"), 7);
}

TEST_F(PictureBrowserTest, FoldersComeFirstAndUpAndTheBackKeyWalkBackThenClose) {
    fs::create_directories(pictures / "Summer" / "Beach");
    fs::create_directories(pictures / "autumn");
    Picture(pictures / "b.png", 40, 30);
    Picture(pictures / "Summer" / "sea.png", 40, 30);
    std::ofstream(pictures / "notes.txt") << "not listed";
    PictureBrowser& browser = Open();
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"autumn", "Summer", "b.png"}));
    EXPECT_FALSE(Shown(kBrowser + "/Card/Up"));
    Tap(kTiles + "Summer");
    Run(0.05f);
    EXPECT_EQ(browser.currentFolder(), fs::canonical(pictures / "Summer"));
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"Beach", "sea.png"}));
    EXPECT_EQ(world->FindByPath(kBrowser + "/Card/FolderName")->GetComponent<ui::Text>()->text, "Summer");
    Tap(kTiles + "Beach");
    Run(0.05f);
    EXPECT_EQ(NoteText(), "No pictures here.");
    Tap(kBrowser + "/Card/Up");
    Run(0.05f);
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"Beach", "sea.png"}));
    Back();
    EXPECT_EQ(browser.currentFolder(), pictures);
    Back();  // at the first folder the back key closes the browser: a cancel
    EXPECT_FALSE(browser.isOpen());
    EXPECT_FALSE(Shown(kBrowser));
    EXPECT_TRUE(Shown("Canvas/SafeArea/Browse/Pages/Imported"));
    EXPECT_FALSE(PersistantData::Instance()->loading->activeSelf());
    Back();  // the menu's own back action is back
    EXPECT_TRUE(Shown("Canvas/SafeArea/ExitConfirm"));
}

TEST_F(PictureBrowserTest, ThumbnailsAreMadeForRowsOnScreenOnlyAFewAtATimeOnAFewTiles) {
    for (int i = 0; i < 300; ++i) {
        Picture(pictures / ("p" + std::to_string(100 + i) + ".png"), 64, 48);
    }
    std::ofstream(pictures / "zz_broken.png") << "these are not pixels";
    PictureBrowser& browser = Open();
    const auto state = [&browser](const std::string& name) {
        const int i = browser.EntryIndex(fs::path(browser.currentFolder()) / name);
        EXPECT_GE(i, 0) << name;
        return i < 0 ? GalleryEntry::Thumbnail::Waiting
                     : browser.entries()[static_cast<std::size_t>(i)].state;
    };
    world->Frame(kDt);
    world->Frame(kDt);
    EXPECT_LE(browser.thumbnailsInFlight(), browser.maxThumbnailsAtOnce);
    Settle(browser);
    EXPECT_EQ(state("p100.png"), GalleryEntry::Thumbnail::Shown);
    const GalleryTile& first = Tile("p100.png");
    ASSERT_NE(first.thumbnail->sprite, nullptr);
    EXPECT_EQ(first.thumbnail->sprite->texture->width(), 64);  // small pictures keep their size
    // Far down the list nothing was decoded, and only the rows in view have tiles.
    EXPECT_EQ(state("p399.png"), GalleryEntry::Thumbnail::Waiting);
    EXPECT_EQ(state("zz_broken.png"), GalleryEntry::Thumbnail::Waiting);
    const std::size_t tiles = world->FindByPath(kTiles)->transform().children().size();
    EXPECT_LT(tiles, 40u);
    // Scrolled to the end, the last rows get theirs; the broken one its mark.
    world->FindByPath(kBrowser + "/Card/Grid")
        ->GetComponent<ui::ScrollRect>()
        ->SetVerticalNormalizedPosition(0.0f);
    Settle(browser);
    EXPECT_EQ(state("p399.png"), GalleryEntry::Thumbnail::Shown);
    EXPECT_EQ(state("zz_broken.png"), GalleryEntry::Thumbnail::Unreadable);
    EXPECT_EQ(Tile("zz_broken.png").thumbnail->sprite, browser.unreadableSprite);
    EXPECT_EQ(Tile("p399.png").thumbnail->sprite,
              browser.entries()[browser.EntryIndex(pictures / "p399.png")].sprite);
    EXPECT_EQ(world->FindByPath(kTiles + "p100.png"), nullptr);  // its tile shows a later row now
    EXPECT_EQ(world->FindByPath(kTiles)->transform().children().size(), tiles);
    // The middle was scrolled past, never in view: never decoded.
    EXPECT_EQ(state("p250.png"), GalleryEntry::Thumbnail::Waiting);
}

TEST_F(PictureBrowserTest, APictureOpensThePicturePanelAndOneThatCannotBeReadKeepsTheBrowser) {
    Picture(pictures / "wide.png", 1024, 768);
    std::ofstream(pictures / "fake.jpg") << "not a picture";
    PictureBrowser& browser = Open();
    Tap(kTiles + "fake.jpg");
    Run(0.05f);
    EXPECT_TRUE(browser.isOpen());
    GameObject* info = PersistantData::Instance()->infoText.get()
                           ? &PersistantData::Instance()->infoText->gameObject()
                           : nullptr;
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->activeInHierarchy());
    EXPECT_EQ(PersistantData::Instance()->infoText->text, "This file is not a picture the game can read.");
    Back();  // the browser still answers the back key
    EXPECT_FALSE(browser.isOpen());

    Tap("Canvas/SafeArea/Browse/Pages/Imported/OpenGallery");
    Run(0.1f);
    Tap(kTiles + "wide.png");
    Run(0.5f);
    EXPECT_FALSE(browser.isOpen());
    EXPECT_TRUE(Shown("Canvas/SafeArea/SelectPanel"));
    const Sprite* shown = ReferenceHolder::Instance()->SelectedImage->sprite.get();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->rect.w, 512);
    EXPECT_EQ(shown->rect.h, 384);
    EXPECT_EQ(PersistantData::Instance()->savedCategory, SavedCategory::Imported);
    Back();  // the picture panel's back, not the browser's
    EXPECT_TRUE(Shown("Canvas/SafeArea/Browse"));
    EXPECT_FALSE(browser.isOpen());

    // A file dropped on the window while the browser shows: the browser gives way to it.
    Run(0.5f);
    Tap("Canvas/SafeArea/Browse/Tabs/ActivateImportedTab");
    Run(0.1f);
    Tap("Canvas/SafeArea/Browse/Pages/Imported/OpenGallery");
    Run(0.1f);
    ASSERT_TRUE(browser.isOpen());
    ImportInbox::Post(pictures / "wide.png");
    Run(0.5f);
    EXPECT_FALSE(browser.isOpen());
    EXPECT_FALSE(Shown(kBrowser));
    EXPECT_TRUE(Shown("Canvas/SafeArea/SelectPanel"));
    Back();
    EXPECT_TRUE(Shown("Canvas/SafeArea/Browse"));
}

TEST_F(PictureBrowserTest, LoopingLinksAndFoldersThatCannotBeOpenedNeitherHangNorCrash) {
    fs::create_directories(pictures / "gone");
    fs::create_directory_symlink(pictures, pictures / "self");  // a link to the folder itself
    fs::create_symlink(pictures / "a", pictures / "b.png");     // b -> a -> b
    fs::create_symlink(pictures / "b.png", pictures / "a");
    fs::create_symlink(pictures / "nowhere", pictures / "dangling.jpg");
    Picture(pictures / "one.png", 20, 20);
    PictureBrowser& browser = Open();
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"gone", "self", "one.png"}));
    for (int i = 0; i < 3; ++i) {  // walking into the link stays in the same real folder
        Tap(kTiles + "self");
        Run(0.05f);
        EXPECT_EQ(browser.currentFolder(), fs::canonical(pictures));
    }
    // A folder that went away (or cannot be read) between the listing and the tap.
    fs::remove(pictures / "gone");
    Tap(kTiles + "gone");
    Run(0.05f);
    EXPECT_EQ(NoteText(), "This folder cannot be opened.");
    EXPECT_TRUE(TileNames().empty());
    EXPECT_TRUE(Shown(kBrowser + "/Card/Up"));
    // No pictures folder at all.
    for (int i = 0; i < 5; ++i) {  // four folders back, then closed
        EXPECT_TRUE(browser.isOpen()) << i;
        Back();
    }
    EXPECT_FALSE(browser.isOpen());
    browser.rootOverride = dir / "missing";
    Tap("Canvas/SafeArea/Browse/Pages/Imported/OpenGallery");
    Run(0.1f);
    EXPECT_EQ(NoteText(), "No pictures folder was found.");
}

}  // namespace
}  // namespace pm
