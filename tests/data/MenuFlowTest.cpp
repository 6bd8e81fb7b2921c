// The menu scene as the player meets it, built by the real scene builders from the shipped
// catalogue: the first-start gift, the back key through the panels, coin and advertisement
// locks, stars, and coming back from a game to where the player left.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "GameSceneFixture.h"
#include "MenuWorld.h"
#include "ads/AdManager.h"
#include "content/DownloadLoadingScreen.h"
#include "content/FirebaseManager.h"
#include "data/Scenes.h"
#include "framework/SingletonExecutionManager.h"
#include "localization/Localization.h"
#include "localization/Notices.h"
#include "menu/Catalogue.h"
#include "menu/ImportPicture.h"
#include "menu/MainMenu.h"
#include "menu/ReferenceHolder.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/ImageCodec.h"
#include "platform/services/DesktopAdsProvider.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiScrollRect.h"
#include "platform/ui/UiText.h"
#include "play/GameOverPresentation.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

// The fixed frame step. Run turns seconds into frames with it, so timing in these tests does not
// depend on the machine's speed.
constexpr float kDt = 1.0f / 60.0f;
// The three prefixes end in a slash so that an object's name can be appended. This one has to be
// defined first: the other two are built from it, and globals in one file are initialized in
// order.
const std::string kBrowse = "Canvas/SafeArea/Browse/Pages/Catalogue/";
const std::string kGrid = kBrowse + "Categories/Viewport/Content/";
const std::string kList = kBrowse + "Category/Pictures/Viewport/Content/";

// Fixture that drives the menu by widget paths. A test puts preferences or settings in place,
// calls Start, then alternates Tap or Back with Run, which steps the frames that fades and timers
// need, and reads the outcome through Shown, the preferences and the shared PersistantData.
struct MenuFlowTest : ::testing::Test, MenuWorld {
    // The portrait window of 540 by 960 is part of the tests' arithmetic: 270 is used below as the
    // middle of the screen.
    void SetUp() override { OpenMenuWorld("pm-menu-flow", 540, 960); }
    void TearDown() override { CloseMenuWorld(); }
    // Goes through Splash as a real start does; six frames are enough to reach the menu. Whatever
    // the start-up is to read must be stored before this call.
    void Start() {
        world->LoadSceneNow("Splash");
        Run(0.1f);
        ASSERT_EQ(world->activeSceneName(), "MainMenu");
    }
    void Run(float seconds) {
        // Adding a half rounds to the nearest frame count. 0.4 seconds are 24 frames, and a float
        // quotient a hair under 24 would otherwise be cut to 23.
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) {
            world->Frame(kDt);
        }
    }
    void Tap(const std::string& path) { GameSceneFixture::TapWidget(*world, path); }
    void Back() {
        world->input().KeyDown("Escape");
        world->Frame(kDt);
        Run(0.4f);  // the cross-fade
    }
    // True only if the object exists and its whole chain of parents is active. A false result
    // covers both a hidden object and one that is not in the scene.
    bool Shown(const std::string& path) {
        GameObject* o = world->FindByPath(path);
        return o && o->activeInHierarchy();
    }
    PersistantData& data() { return *PersistantData::Instance(); }
    // Looks among the pictures of the category's list, so that category must have been opened
    // first; the result is dereferenced.
    ScrollImageItem& Item(const std::string& id) {
        GameObject* o = world->FindByPath(kList + id);
        EXPECT_NE(o, nullptr) << id;
        return *o->GetComponent<ScrollImageItem>();
    }
    // Counts stars by the sprite they display, which is what the player sees, and not by a stored
    // number.
    static int FilledStars(const ScrollImageItem& item) {
        // The stars inside a hidden container are not visible, whatever sprites they hold, so they
        // count as none.
        if (!item._StarContainer->activeSelf()) {
            return 0;
        }
        int n = 0;
        for (const Star* star : item.stars) {
            n += star->_Image->sprite == star->_Filled ? 1 : 0;
        }
        return n;
    }
};

TEST_F(MenuFlowTest, TheFirstStartGivesFiveHintsOnceAndTheMenuOpensOnTheCatalogue) {
    Start();
    EXPECT_EQ(Preferences::Instance().GetInt("Hints"), 5);
    EXPECT_EQ(Preferences::Instance().GetInt("FirstOpen"), 1);
    EXPECT_TRUE(Shown("Canvas/SafeArea/Browse/Pages/Catalogue/Categories"));
    EXPECT_FALSE(data().useLoadedData);
    // Later tests build on this number: packs added to the catalogue are expected after these
    // eight.
    ASSERT_EQ(MainMenu::Instance()->categoryButtons.size(), 8u);
    // The gift is told in the info box, not given silently.
    const auto infoShown = [this] {
        // The text is a child of the box, so the parent's own active flag tells whether the box is
        // up. The pointer is tested first because the text may not be set.
        return data().infoText &&
               data().infoText->gameObject().transform().parent()->gameObject().activeSelf();
    };
    EXPECT_TRUE(infoShown());
    EXPECT_EQ(data().infoText->text, Notices::kFreeHints);
    // Half a second more than the box's two seconds, so the check does not fall on the moment of
    // closing.
    Run(2.5f);
    EXPECT_FALSE(infoShown()) << "for its two seconds";
    // Two differs from the gift of five, so a second gift would show whether it set the count or
    // added to it.
    Preferences::Instance().SetInt("Hints", 2);
    world->LoadScene("MainMenu");
    Run(0.1f);
    EXPECT_EQ(Preferences::Instance().GetInt("Hints"), 2) << "the gift is given once";
    EXPECT_FALSE(infoShown()) << "and told once";
}

TEST_F(MenuFlowTest, TheBackKeyWalksShapePictureListGridThenAsksToExit) {
    // The way in is grid, category, picture, shape. Each panel must hide the one before it, and
    // the backs below undo the steps one at a time.
    Start();
    Tap(kGrid + "Classics");
    Tap(kList + "img_sunset");
    // The panels cross-fade, so the old one is only gone once these frames have run.
    Run(0.4f);
    ASSERT_TRUE(Shown("Canvas/SafeArea/SelectPanel"));
    EXPECT_FALSE(Shown("Canvas/SafeArea/Browse"));
    Tap("Canvas/SafeArea/SelectPanel/Controls/ActivatePickAPuzzleType");
    Run(0.4f);
    ASSERT_TRUE(Shown("Canvas/SafeArea/PuzzleTypePanel"));
    EXPECT_FALSE(Shown("Canvas/SafeArea/SelectPanel"));

    Back();
    EXPECT_TRUE(Shown("Canvas/SafeArea/SelectPanel"));
    EXPECT_FALSE(Shown("Canvas/SafeArea/PuzzleTypePanel"));
    Back();
    EXPECT_FALSE(Shown("Canvas/SafeArea/SelectPanel"));
    EXPECT_TRUE(Shown(kList + "img_sunset")) << "back on the category's pictures";
    EXPECT_FALSE(Shown(kBrowse + "Categories"));
    // The picture list and the grid are two views of one page, so this back swaps them and must
    // not yet ask about leaving.
    Back();
    EXPECT_TRUE(Shown(kGrid + "Classics"));
    EXPECT_FALSE(Shown(kBrowse + "Category"));
    EXPECT_FALSE(Shown("Canvas/SafeArea/ExitConfirm"));
    Back();
    EXPECT_TRUE(Shown("Canvas/SafeArea/ExitConfirm"));
    // Declining through the button closes the question and leaves the menu running.
    Tap("Canvas/SafeArea/ExitConfirm/Card/Buttons/ExitConfirmHide");
    EXPECT_FALSE(Shown("Canvas/SafeArea/ExitConfirm"));
}

// Every popup and panel of the menu that the back key can meet closes first; the page under it
// (an open category) stays, and the next back steps back from the page.
TEST_F(MenuFlowTest, TheBackKeyClosesThePopupOnTopBeforeLeavingThePage) {
    Start();
    Tap(kGrid + "Classics");
    ASSERT_TRUE(Shown(kList + "img_sunset"));
    GameObject* download = nullptr;
    // Found by its component, while the other cards are found by path.
    for (DownloadLoadingScreen* screen : world->FindObjectsOfType<DownloadLoadingScreen>(true)) {
        download = &screen->gameObject();
    }
    ASSERT_NE(download, nullptr);
    // The pointers are collected once, before any card opens. A path that finds nothing gives
    // null, which the loop reports under the card's name.
    const std::pair<const char*, GameObject*> cards[] = {
        {"ExitConfirm", world->FindByPath("Canvas/SafeArea/ExitConfirm")},
        {"NotEnoughCoins", world->FindByPath("Canvas/SafeArea/NotEnoughCoins")},
        {"UnlockPanel", world->FindByPath("Canvas/SafeArea/UnlockPanel")},
        {"ContinueSolvingPanel", world->FindByPath("Canvas/SafeArea/ContinueSolvingPanel")},
        {"DeleteConfirmation", world->FindByPath("Canvas/DeleteConfirmation")},
        {"ChangeBackgroundPanel", world->FindByPath("Canvas/ChangeBackgroundPanel")},
        {"DownloadLoadingScreen", download},
    };
    // The category is opened once and has to survive all seven rounds, so one back press may close
    // the card and do nothing else.
    for (const auto& [name, card] : cards) {
        SCOPED_TRACE(name);
        ASSERT_NE(card, nullptr);
        // Switched on directly, without the action that normally opens it, so the back key has to
        // go by what is active on screen.
        card->SetActive(true);
        Back();
        EXPECT_FALSE(card->activeInHierarchy()) << "the back key left it open";
        EXPECT_TRUE(Shown(kList + "img_sunset")) << "the back key left the category under it";
        EXPECT_FALSE(Shown("Canvas/SafeArea/ExitConfirm"));
    }
    Back();
    EXPECT_TRUE(Shown(kGrid + "Classics")) << "with no popup open, back leaves the category";
}

TEST_F(MenuFlowTest, APictureDroppedOnTheShapePanelOpensThePicturePanelAlone) {
    Start();
    Tap(kGrid + "Classics");
    Tap(kList + "img_sunset");
    Run(0.4f);
    Tap("Canvas/SafeArea/SelectPanel/Controls/ActivatePickAPuzzleType");
    Run(0.4f);
    ASSERT_TRUE(Shown("Canvas/SafeArea/PuzzleTypePanel"));
    const std::filesystem::path file = dir / "dropped.png";
    // The picture is deliberately larger than the size kept, so the import has to scale it.
    ASSERT_TRUE(WritePngFile(file, Texture(800, 600, TextureFormat::RGB24)));
    // Posting only hands the file over; the import takes place during the frames that follow.
    ImportInbox::Post(file);
    Run(0.5f);
    EXPECT_TRUE(Shown("Canvas/SafeArea/SelectPanel"));
    EXPECT_FALSE(Shown("Canvas/SafeArea/PuzzleTypePanel"));
    EXPECT_FALSE(Shown("Canvas/SafeArea/Browse"));
    ASSERT_TRUE(data().texutre);
    // The longer side comes down to 512 and the other follows in proportion: 600 * 512 / 800 =
    // 384.
    EXPECT_EQ(data().texutre->width(), 512);
    EXPECT_EQ(data().texutre->height(), 384);
    EXPECT_EQ(data().savedCategory, SavedCategory::Imported);
    // The shape panel was open before the drop, yet back goes straight to browsing, so the import
    // must not leave that panel as a step to return to.
    Back();
    EXPECT_FALSE(Shown("Canvas/SafeArea/SelectPanel"));
    EXPECT_TRUE(Shown("Canvas/SafeArea/Browse"));
}

TEST_F(MenuFlowTest, TheTabsShowOnePageAndTheCatalogueComesBackOnItsGrid) {
    Start();
    // A category is left open on purpose before the tabs change, to see whether it comes back with
    // the catalogue.
    Tap(kGrid + "Water");
    ASSERT_TRUE(Shown(kBrowse + "Category"));
    Tap("Canvas/SafeArea/Browse/Tabs/ActivateInProgressTab");
    // No game has been started in this test, so the page has its empty notice to show.
    EXPECT_TRUE(Shown("Canvas/SafeArea/Browse/Pages/InProgress/Empty"));
    EXPECT_FALSE(Shown(kBrowse + "Category"));
    EXPECT_EQ(world->FindByPath("Canvas/SafeArea/TopBar/Title")->GetComponent<ui::Text>()->text,
              "In progress");
    Tap("Canvas/SafeArea/Browse/Tabs/ActivateImportedTab");
    EXPECT_TRUE(Shown("Canvas/SafeArea/Browse/Pages/Imported"));
    EXPECT_FALSE(Shown("Canvas/SafeArea/Browse/Pages/InProgress"));
    Tap("Canvas/SafeArea/Browse/Tabs/ActivateCatalogueTab");
    EXPECT_TRUE(Shown(kGrid + "Water"));
    EXPECT_FALSE(Shown(kBrowse + "Category")) << "the grid, not the category left open";
    // Were the category still remembered as open, this press would be spent on closing it and the
    // exit question would not appear.
    Back();
    EXPECT_TRUE(Shown("Canvas/SafeArea/ExitConfirm"));
}

TEST_F(MenuFlowTest, CoinsUnlockACategoryOnlyWhenTheyReachItsPrice) {
    struct Case {
        int coins;
        bool unlocks;
        int left;
    };
    // One coin below the price and exactly the price, so both sides of the comparison are tested.
    // Fifteen coins buy the category and leave 0; fourteen buy nothing and stay 14.
    for (const Case c : {Case{14, false, 14}, Case{15, true, 0}}) {
        SCOPED_TRACE(std::to_string(c.coins) + " coins for a price of 15");
        // Both cases share one world, so the preferences are wiped between them. The coins go in
        // before Start, because the balance is taken from there when the scenes load.
        Preferences::Instance().DeleteAll();
        Preferences::Instance().SetInt("Coins", c.coins);
        Start();
        EXPECT_TRUE(Shown(kGrid + "Everyday/Price"));
        Tap(kGrid + "Everyday");
        ASSERT_TRUE(Shown(kBrowse + "Category/Lock"));
        EXPECT_EQ(
            world->FindByPath(kBrowse + "Category/Lock/Card/Cost/Price")->GetComponent<ui::Text>()->text,
            "15");
        Tap(kBrowse + "Category/Lock/Card/OnPackPurchase");
        // The balance is held in memory and in the preferences. A purchase must change both, or
        // the coins would return at the next start.
        EXPECT_EQ(data().CoinsCount(), c.left);
        EXPECT_EQ(Preferences::Instance().GetInt("Coins"), c.left);
        EXPECT_EQ(Preferences::Instance().GetInt("unlock_everyday"), c.unlocks ? 1 : 0);
        // A refused purchase leaves the lock in place with the popup over it; a successful one
        // removes the lock and opens no popup.
        EXPECT_EQ(Shown(kBrowse + "Category/Lock"), !c.unlocks);
        EXPECT_EQ(Shown("Canvas/SafeArea/NotEnoughCoins"), !c.unlocks);
        // Reads the tile's own flag, because the grid is hidden behind the open category and Shown
        // would be false in both cases.
        EXPECT_EQ(world->FindByPath(kGrid + "Everyday/Price")->activeSelf(), !c.unlocks);
    }
}

TEST_F(MenuFlowTest, APictureKeepsItsBestStarsAndAFirstFinishStoresItsOwn) {
    Preferences::Instance().SetInt("sunset", 3);
    Start();
    struct Case {
        const char* id;
        const char* key;
        int carried;
        int shown;
    };
    // The first picture has a stored best of 3 and comes back with 2, so 3 stays. The second has
    // nothing stored and comes back with 1, so 1 is shown and saved.
    for (const Case c : {Case{"img_sunset", "sunset", 2, 3}, Case{"img_mosaic", "mosaic", 1, 1}}) {
        SCOPED_TRACE(c.id);
        // These two fields are what a finished game hands to the menu. They are set before the
        // scene loads, as the menu applies them on its way up.
        data().selectedImageID = c.id;
        data().assignStarsNum = c.carried;
        world->LoadScene("MainMenu");
        Run(0.1f);
        Tap(kGrid + "Classics");
        // The items get one frame after the category opens before their stars are read.
        world->Frame(kDt);
        EXPECT_EQ(FilledStars(Item(c.id)), c.shown);
        EXPECT_EQ(Preferences::Instance().GetInt(c.key), c.shown);
    }
    // Only the picture that was played takes carried stars.
    EXPECT_EQ(FilledStars(Item("img_sunset")), 3);
}

TEST_F(MenuFlowTest, AnAdvertisementLockOpensOnlyWithAWatchedAdvertisement) {
    // The player is offline: the card cannot load.
    std::ofstream(dir / "settings.json") << R"({"ads": {"desktop": {"failLoading": true}}})";
    // The settings file is written before this call so that advertisement loading already fails
    // from the first attempt.
    Start();
    // The cast reaches the desktop provider's own switches, which let the test go offline and
    // online in one run.
    auto* desktop = dynamic_cast<DesktopAdsProvider*>(AdManager::Instance()->provider.get());
    ASSERT_NE(desktop, nullptr);
    Tap(kGrid + "Landscapes");
    world->Frame(kDt);
    const std::string lock = kList + "img_picos_de_europa/UnlockPicture";
    const std::string watch = "Canvas/SafeArea/UnlockPanel/Card/Buttons/UnlockButton";
    const std::string card = "AdManager/AdCanvas/RewardedCard";
    ASSERT_TRUE(Shown(lock));
    EXPECT_FALSE(Item("img_aitzgorri").lockObj->activeSelf()) << "a free picture shows no lock";
    // The lock lies over the picture and takes the tap, so the unlock question opens and not the
    // picture panel.
    Tap(lock);
    EXPECT_FALSE(Shown("Canvas/SafeArea/SelectPanel")) << "the lock covers the picture";
    ASSERT_TRUE(Shown("Canvas/SafeArea/UnlockPanel"));
    // No advertisement: the info box says so and the picture stays locked.
    Run(1.0f);
    Tap(watch);
    EXPECT_TRUE(data().infoText->gameObject().transform().parent()->gameObject().activeSelf());
    EXPECT_EQ(data().infoText->text,
              "We are sorry, there was a problem loading the ad. Please check your internet connection.");
    EXPECT_FALSE(Shown(card));
    // Waiting a second more shows that no late reward arrives after the failed attempt.
    Run(1.0f);
    EXPECT_TRUE(Shown(lock));
    EXPECT_EQ(Preferences::Instance().GetInt("img_picos_de_europa"), 0);
    // Back online: the attempt starts a load; once loaded the card shows, and watched to the end
    // of its countdown it unlocks the picture.
    desktop->SetFailLoading(false);
    // The first tap after the failure finds nothing loaded and only starts a load. A second passes
    // for it to finish, and the next tap can then show the card.
    Tap(watch);
    Run(1.0f);
    Tap(watch);
    ASSERT_TRUE(Shown(card));
    // Stops half a second before the end of the countdown. The full second run after it ends half
    // a second past it, so the two checks stand on either side of the reward.
    Run(desktop->options().watchSec - 0.5f);
    EXPECT_TRUE(Shown(lock)) << "not before the countdown ends";
    Run(1.0f);
    EXPECT_FALSE(Shown(lock));
    EXPECT_FALSE(Shown("Canvas/SafeArea/UnlockPanel"));
    // The unlock is stored at the end of the countdown, before the card is closed, so it does not
    // depend on the close button.
    EXPECT_EQ(Preferences::Instance().GetInt("img_picos_de_europa"), 1);
    Tap(card + "/CloseButton");
    EXPECT_FALSE(Shown(card));
    // The reloaded menu builds its items again, so the lock can only stay away if the stored value
    // is read.
    world->LoadScene("MainMenu");
    Run(0.1f);
    EXPECT_FALSE(Shown(lock)) << "the unlock is kept";
}

TEST_F(MenuFlowTest, BackFromAGameTheMenuReopensTheCategoryAtItsScrollPosition) {
    Start();
    Tap(kGrid + "Flowers & Leaves");
    ReferenceHolder& refs = *ReferenceHolder::Instance();
    // A normalized position is a share of the distance the content can scroll, which is known only
    // after layout.
    ui::Canvas::UpdateAllCanvases();
    refs.RegularPictureScroll->scrollRect->SetHorizontalNormalizedPosition(0.6f);
    world->Frame(kDt);
    data().assignStarsNum = 3;  // carried from an earlier finish
    // The picture in the middle of the screen.
    std::string shownId;
    ui::Canvas::UpdateAllCanvases();
    // Picks the item whose rect spans x = 270, half of the window's width, so that the tap at the
    // scrolled position lands on a visible picture. An empty result means that no item was there.
    for (int i = 0; i < refs.RegularPictureScroll->Content->transform().childCount(); ++i) {
        GameObject& item = refs.RegularPictureScroll->Content->transform().GetChild(i)->gameObject();
        const ScreenRect r = *item.GetComponent<ui::UiRect>()->screenRect();
        if (r.x < 270.0f && r.x + r.w > 270.0f) {
            shownId = item.name();
        }
    }
    ASSERT_FALSE(shownId.empty());
    Tap(kList + shownId);
    Run(0.4f);
    Tap("Canvas/SafeArea/SelectPanel/Controls/ActivatePickAPuzzleType");
    Run(0.4f);
    Tap("Canvas/SafeArea/PuzzleTypePanel/Card/StartGameButton");
    // Checked right after the tap, before any time has passed, because the game scene will hide
    // the overlay again.
    EXPECT_TRUE(data().loading->activeSelf()) << "the loading overlay fades in first";
    Run(0.4f);
    ASSERT_EQ(world->activeSceneName(), "GameScene");
    EXPECT_FALSE(data().loading->activeSelf()) << "the game controller hides it";
    // The place to return to is kept in the shared data and not in the menu, which is gone once
    // the game scene is active. Index 1 is the category opened above.
    EXPECT_EQ(data().selectedCateogryIndex, 1);
    EXPECT_NEAR(data().scrollPosition, 0.6f, 0.01f);
    EXPECT_EQ(data().assignStarsNum, 0) << "carried stars do not reach a new game";
    EXPECT_EQ(data().selectedImageID, shownId);

    world->LoadScene("MainMenu");
    Run(0.1f);
    EXPECT_FALSE(Shown(kBrowse + "Categories"));
    ASSERT_TRUE(Shown(kList + shownId));
    // The menu has to open the category by itself this time: no tap has been made since it loaded.
    EXPECT_EQ(MainMenu::Instance()->categoryActivatedIndex, 1);
    // The instance is asked for again because the earlier reference belongs to the menu scene that
    // was unloaded.
    EXPECT_NEAR(ReferenceHolder::Instance()->RegularPictureScroll->scrollRect->horizontalNormalizedPosition(),
                0.6f, 0.01f);
}

TEST_F(MenuFlowTest, PacksArrivingUnderAHeldPressMoveNoTileAndTheTapOpensItsCategory) {
    Start();
    // The prefix ends in a slash, which is cut off to get the path of the grid itself.
    Transform& grid = world->FindByPath(kGrid.substr(0, kGrid.size() - 1))->transform();
    // Lists the tiles in child order with their names and screen rects, after a layout pass. Two
    // lists are equal only if names, order and each coordinate agree exactly.
    const auto rects = [&] {
        ui::Canvas::UpdateAllCanvases();
        std::vector<std::pair<std::string, std::array<float, 4>>> all;
        for (int i = 0; i < grid.childCount(); ++i) {
            GameObject& tile = grid.GetChild(i)->gameObject();
            const ScreenRect t = *tile.GetComponent<ui::UiRect>()->screenRect();
            all.push_back({tile.name(), {t.x, t.y, t.w, t.h}});
        }
        return all;
    };
    const auto before = rects();
    ASSERT_EQ(before.size(), 8u);
    // The press begins on the third tile and is held while seven packs arrive: the catalogue
    // reaches fifteen categories, past where a rebuilt grid puts new ones on top.
    const std::string pressed = before[2].first;
    const auto& [x, y, w, h] = before[2].second;
    // Screen rects count y from the top and the pointer counts from the bottom, so the tile's
    // centre is flipped: a centre at 300 in a window 960 high becomes 660.
    world->input().PointerDown(0, {x + w / 2, static_cast<float>(world->screenHeight()) - (y + h / 2)});
    world->Frame(kDt);
    // A shared pointer of its own, since the push_back calls below may move the vector's elements.
    const std::shared_ptr<ImageCategory> source = data().dataHolder.imageCategories[0];
    for (int i = 0; i < 7; ++i) {
        // A full copy of an existing category, so renaming it leaves the source alone and the grid
        // has complete data to show.
        auto pack = std::make_shared<ImageCategory>(*source);
        pack->name = "Pack " + std::to_string(i);
        pack->isPreview = true;
        data().dataHolder.imageCategories.push_back(pack);
        ASSERT_TRUE(FirebaseManager::onCatalogueChanged) << "the scene wires the content service";
        // Announced once for each pack with a frame in between, which gives the grid seven
        // separate chances to rebuild under the finger.
        FirebaseManager::onCatalogueChanged();
        world->Frame(kDt);
    }
    Run(0.3f);
    EXPECT_EQ(rects(), before) << "no tile moves, none is remade, while the press is held";
    world->input().PointerUp(0);
    world->Frame(kDt);
    EXPECT_TRUE(Shown(kBrowse + "Category")) << "the tap that began on " << pressed << " opened it";
    // The index is negative while no category is open, so it is checked before it is used on the
    // button list.
    ASSERT_GE(MainMenu::Instance()->categoryActivatedIndex, 0);
    // Compares names and not positions, so a tile that changed places under the finger would be
    // noticed.
    EXPECT_EQ(MainMenu::Instance()
                  ->categoryButtons[MainMenu::Instance()->categoryActivatedIndex]
                  ->CategoryData->name,
              pressed);

    // Back to the grid, which by now must have taken in the packs that waited for the release.
    Back();
    ASSERT_TRUE(Shown(kGrid + "Pack 6")) << "the packs join the grid once the press is over";
    const auto after = rects();
    ASSERT_EQ(after.size(), 15u);
    // This form of equal reads as many elements from the second list as the first one has; the
    // size check above makes sure they exist.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "the first eight stay in place";
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(after[8 + i].first, "Pack " + std::to_string(i))
            << "arrivals go after the others, in order";
    }
    EXPECT_EQ(MainMenu::Instance()->categoryButtons.size(), 15u);
}

TEST_F(MenuFlowTest, APackArrivingWhileTheGridCoastsWaitsUntilItStops) {
    Start();
    ui::ScrollRect& grid = *ReferenceHolder::Instance()->CategoryScroll->scrollRect;
    // A fling: the finger moves up fast and lets go; the grid coasts on.
    glm::vec2 at(270.0f, 700.0f);
    // The drag moves 40 units a frame for six frames, from 700 to 940: 2400 units a second, and
    // still within the window's height of 960.
    world->input().PointerDown(0, at);
    world->Frame(kDt);
    for (int i = 0; i < 6; ++i) {
        at.y += 40.0f;
        world->input().PointerMove(0, at);
        world->Frame(kDt);
    }
    world->input().PointerUp(0);
    world->Frame(kDt);
    // Without real speed at this point the test would prove nothing about waiting. The length is
    // used so that the sign of the direction does not matter.
    ASSERT_GT(glm::length(grid.velocity()), 100.0f) << "the grid coasts";
    auto pack = std::make_shared<ImageCategory>(*data().dataHolder.imageCategories[0]);
    pack->name = "Late pack";
    data().dataHolder.imageCategories.push_back(pack);
    FirebaseManager::onCatalogueChanged();
    world->Frame(kDt);
    // The new pack is in the catalogue and has been announced, but the buttons must keep the old
    // count until the motion ends.
    EXPECT_EQ(MainMenu::Instance()->categoryButtons.size(), 8u) << "not while the grid moves";
    // Three seconds are enough for the coasting to die out, after which the waiting pack joins
    // without another announcement.
    Run(3.0f);
    EXPECT_EQ(MainMenu::Instance()->categoryButtons.size(), 9u);
    EXPECT_TRUE(Shown(kGrid + "Late pack"));
}

TEST_F(MenuFlowTest, ACatalogueWithoutCategoriesStartsAGameRememberingNothing) {
    Start();
    // The menu is loaded again after the clearing, so that it builds its grid from the empty list.
    data().dataHolder.imageCategories.clear();
    world->LoadScene("MainMenu");
    Run(0.1f);
    EXPECT_TRUE(MainMenu::Instance()->categoryButtons.empty());
    // Stale values from an imagined earlier game. They differ from zero, so the zeros checked at
    // the end show that they were reset.
    data().selectedCateogryIndex = 5;
    data().scrollPosition = 0.7f;
    // With no categories there is no picture to tap, so the one to play is supplied directly.
    data().texutre = std::make_shared<Texture>(400, 400, TextureFormat::RGB24);
    MainMenu::Instance()->categoryActivatedIndex = 3;  // no button has that index
    // Called directly, without the button, and the game scene is active after a single frame. The
    // index of 3 set above must not be used to look into the empty button list.
    MainMenu::Instance()->StartGame();
    world->Frame(kDt);
    EXPECT_EQ(world->activeSceneName(), "GameScene");
    EXPECT_EQ(data().selectedCateogryIndex, 0);
    EXPECT_EQ(data().scrollPosition, 0.0f);
}

}  // namespace
}  // namespace pm
