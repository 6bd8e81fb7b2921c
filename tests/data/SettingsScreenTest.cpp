// The settings screen in the real menu: the sound rule over the stored "Sound" and the music.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameSceneFixture.h"
#include "MenuWorld.h"
#include "data/Scenes.h"
#include "framework/SingletonExecutionManager.h"
#include "localization/Localization.h"
#include "menu/LinkButtons.h"
#include "menu/MainMenu.h"
#include "menu/SettingsWidgets.h"
#include "menu/SoundToggle.h"
#include "menu/ToggleButtons.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/services/OpenUrl.h"
#include "platform/ui/UiEvents.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "play/GameManager.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

// Starts the real menu through the Splash scene, taps its widgets by path and lets fixed frames
// run before reading results. A tap is judged in up to three places that have to agree: the widget
// on screen, the value in Preferences, and the running part it steers, such as the music volume or
// PersistantData. The music player, the preferences and the toggle groups are shared by the
// process, so tests and loop passes put them into a known state before starting the menu. Link
// files are checked at the end without a world.
constexpr float kDt = 1.0f / 60.0f;
const std::string kSettings = "Canvas/SettingsScreen/Card/";
const std::string kSound = kSettings + "Rows/SoundRow/SoundToggle";

struct SettingsScreenTest : ::testing::Test, MenuWorld {
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);  // as the headless game does
        // The player outlives a single test, so a volume left by an earlier one could pass for the
        // menu's work. Full volume differs from both results expected later, 0.4 and 0.
        MusicPlayer::Instance().Close();
        MusicPlayer::Instance().SetVolume(1.0f);
        OpenMenuWorld("pm-settings", 540, 960);
    }
    void TearDown() override {
        // The world goes first, so its objects are destroyed while the player and the menu's
        // surroundings still exist.
        world.reset();
        MusicPlayer::Instance().Close();
        CloseMenuWorld();
    }
    // The assertion ends just this helper, not the test that called it. At 60 frames a second, 0.1
    // s gives Splash six frames to hand over to the menu.
    void Start() {
        world->LoadSceneNow("Splash");
        Run(0.1f);
        ASSERT_EQ(world->activeSceneName(), "MainMenu");
    }
    // Rounds to the nearest whole frame: 0.6 s is 36 frames and 0.05 s is 3. Without the added
    // half, a quotient just under a whole number would lose a frame.
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) {
            world->Frame(kDt);
        }
    }
    void Tap(const std::string& path) { GameSceneFixture::TapWidget(*world, path); }
    // The key press is handled in the first frame; the twelve frames after it let the screens
    // react before a test looks at them.
    void Back() {
        world->input().KeyDown("Escape");
        world->Frame(kDt);
        Run(0.2f);
    }
    // Needs the menu from Start(). The 36 frames let the card finish opening, so its widgets can
    // be read and tapped straight after.
    void OpenSettings() {
        Tap("Canvas/SafeArea/TopBar/SettingsButton");
        Run(0.6f);
    }
    // Looks the toggle up on each call, because a scene load replaces the object. Don't keep the
    // reference over a Start().
    SoundToggle& Sound() { return *world->FindByPath(kSound)->GetComponent<SoundToggle>(); }
    // The fill amount is what the player sees of the switch: 1 is on, 0 is off. Run some frames
    // after a tap before reading it.
    float SwitchFill(const std::string& path) {
        return world->FindByPath(path + "/Fill")->GetComponent<ui::Image>()->fillAmount;
    }
};

TEST_F(SettingsScreenTest, NoStoredSoundPlaysAtFourTenthsAndTheFirstTapStoresOffAndMutes) {
    Start();
    EXPECT_TRUE(MusicPlayer::Instance().IsPlaying());
    EXPECT_FLOAT_EQ(MusicPlayer::Instance().Volume(), 0.4f);
    // The default of 0.4 is applied without being written, so a missing key stays distinguishable
    // from a stored choice.
    EXPECT_FALSE(Preferences::Instance().HasKey("Sound"));
    OpenSettings();
    EXPECT_TRUE(Sound().soundToggle);
    EXPECT_FLOAT_EQ(SwitchFill(kSound), 1.0f);

    Tap(kSound);
    Run(0.6f);
    EXPECT_EQ(Preferences::Instance().GetString("Sound"), "off");
    EXPECT_FLOAT_EQ(MusicPlayer::Instance().Volume(), 0.0f);
    EXPECT_FALSE(Sound().soundToggle);
    EXPECT_FLOAT_EQ(SwitchFill(kSound), 0.0f);
    ASSERT_TRUE(Preferences::Instance().Load() == Preferences::LoadResult::Loaded);
    EXPECT_EQ(Preferences::Instance().GetString("Sound"), "off");  // stored on disk at once

    // The second tap has to bring back 0.4, not the 1.0 that SetUp() gave the player: the menu
    // applies its own level instead of restoring an earlier one.
    Tap(kSound);
    Run(0.6f);
    EXPECT_EQ(Preferences::Instance().GetString("Sound"), "on");
    EXPECT_FLOAT_EQ(MusicPlayer::Instance().Volume(), 0.4f);
}

TEST_F(SettingsScreenTest, StoredOffOrAnythingButOnStartsMuted) {
    // A key that is present but isn't "on" mutes, so "yes" ends up like "off". That differs from a
    // missing key, which plays.
    for (const char* stored : {"off", "yes", ""}) {
        Preferences::Instance().SetString("Sound", stored);
        // The pass before left the volume at 0; raising it shows that this start did the muting.
        MusicPlayer::Instance().SetVolume(1.0f);
        Start();
        EXPECT_FLOAT_EQ(MusicPlayer::Instance().Volume(), 0.0f) << stored;
        EXPECT_TRUE(MusicPlayer::Instance().IsPlaying()) << stored;  // muted, still playing
        OpenSettings();
        EXPECT_FALSE(Sound().soundToggle) << stored;
        EXPECT_FLOAT_EQ(SwitchFill(kSound), 0.0f) << stored;
    }
}

TEST_F(SettingsScreenTest, TheRotationSwitchAndTheSharedSettingAgreeFromTheMenusStart) {
    const std::string rotation = kSettings + "Rows/RotationRow/RotationSwichButton";
    // With 1 stored, the shared flag starts true and the fill at 1, and the tap turns them into 0,
    // false and 0. The second pass runs the same steps from the other side.
    for (int stored : {1, 0}) {
        Preferences::Instance().SetInt("UseRotation", stored);
        PersistantData* data = PersistantData::Instance();
        // The instance may not exist before the first start. Where it does, it gets the opposite
        // of the stored value, so agreement after Start() can't be left over from the last pass.
        if (data) {
            data->useRotation = !stored;
        }
        Start();
        EXPECT_EQ(PersistantData::Instance()->useRotation, stored == 1) << stored;  // before opening
        OpenSettings();
        EXPECT_FLOAT_EQ(SwitchFill(rotation), stored ? 1.0f : 0.0f);
        Tap(rotation);
        Run(0.6f);
        // The fallback of -1 makes a missing key fail here; a fallback of 0 would look like a
        // stored off.
        EXPECT_EQ(Preferences::Instance().GetInt("UseRotation", -1), stored ? 0 : 1);
        EXPECT_EQ(PersistantData::Instance()->useRotation, stored == 0);
        EXPECT_FLOAT_EQ(SwitchFill(rotation), stored ? 0.0f : 1.0f);
    }
}

TEST_F(SettingsScreenTest, TappingTheChosenBackgroundAgainStoresNoneAndTheBoardShowsNone) {
    const std::string grid = "Canvas/ChangeBackgroundPanel/Card/Backgrounds/";
    Start();
    OpenSettings();
    Tap(kSettings + "Rows/BackgroundRow/ChangeBackground");
    Run(0.6f);
    // -1 stands for no chosen background, the same value that a second tap on the chosen one
    // stores further down.
    EXPECT_EQ(BackgroundButton::Stored(), -1);
    Tap(grid + "Background_2");
    Run(0.1f);
    EXPECT_EQ(BackgroundButton::Stored(), 2);
    EXPECT_TRUE(world->FindByPath(grid + "Background_2/Chosen")->activeInHierarchy());
    // Choosing another background moves the choice in one tap: the stored index goes from 2 to 1
    // and the mark on the old one disappears.
    Tap(grid + "Background_1");
    Run(0.1f);
    EXPECT_EQ(BackgroundButton::Stored(), 1);
    EXPECT_FALSE(world->FindByPath(grid + "Background_2/Chosen")->activeInHierarchy());
    // The group's active toggle has to be the very button that was tapped, not just one with the
    // same index.
    EXPECT_EQ(ToggleButton::ActiveOf("Background"),
              world->FindByPath(grid + "Background_1")->GetComponent<BackgroundButton>());

    // The game controller applies the stored choice at its start, on a widget of its own.
    ASSERT_TRUE(GameManager::applyBackground);
    // The board's parts are built inside the menu's world, so the stored choice can be applied to
    // them without loading a game scene.
    GameObject& boardObject = GameObject::Create("Board");
    auto& manager = boardObject.AddComponent<GameManager>();
    GameObject& widget = GameObject::Create("BoardBackground");
    ui::EnsureRect(widget);
    auto& image = widget.AddComponent<ui::Image>();
    manager.BackgroundImage = &image;
    Camera* camera = world->FindByPath("Main Camera")->GetComponent<Camera>();
    // Starts from a known colour, so that a change made by applying the background shows up below.
    camera->backgroundColor = Color::white;
    GameManager::applyBackground(manager);
    EXPECT_TRUE(image.enabled());
    EXPECT_EQ(image.sprite,
              world->FindByPath(grid + "Background_1")->GetComponent<BackgroundButton>()->_BackgroundSprite);
    EXPECT_NE(camera->backgroundColor, Color::white);  // the board clears to the background's tone

    Tap(grid + "Background_1");  // the chosen one again
    Run(0.1f);
    EXPECT_EQ(BackgroundButton::Stored(), -1);
    ASSERT_TRUE(Preferences::Instance().Load() == Preferences::LoadResult::Loaded);
    // A missing key would give the fallback 7, so -1 proves that "none" was really written to the
    // file.
    EXPECT_EQ(Preferences::Instance().GetInt("Background", 7), -1);
    EXPECT_FALSE(world->FindByPath(grid + "Background_1/Chosen")->activeInHierarchy());
    // The same image still holds the sprite from the first call. Applying "none" must take it away
    // and switch the image off, not leave the old picture standing.
    GameManager::applyBackground(manager);
    EXPECT_EQ(image.sprite, nullptr);
    EXPECT_FALSE(image.enabled());
}

// Two toggles of each of two groups: a tap in one group leaves the other group's active toggle.
struct CountingToggle : ToggleButton {
    // The counter tells an untouched toggle from one switched off and on again; the flag alone
    // looks the same in both cases.
    int activations = 0;
    bool on = false;
    void OnActivate() override {
        ++activations;
        on = true;
    }
    void OnDeactivate() override { on = false; }
};

TEST_F(SettingsScreenTest, TwoToggleGroupsKeepOneActiveToggleEach) {
    Start();
    // The ID decides which group a toggle belongs to, and activeOnStart makes it that group's
    // first active one.
    auto make = [](const std::string& id, bool active) -> CountingToggle& {
        GameObject& o = GameObject::Create("Toggle");
        o.SetActive(false);  // its creation step runs once the fields are set, as after a builder
        auto& t = o.AddComponent<CountingToggle>();
        t.ID = id;
        t.activeOnStart = active;
        o.SetActive(true);
        return t;
    };
    CountingToggle& a1 = make("A", true);
    CountingToggle& a2 = make("A", false);
    CountingToggle& b1 = make("B", true);
    CountingToggle& b2 = make("B", false);
    Run(0.05f);
    EXPECT_TRUE(a1.on && b1.on && !a2.on && !b2.on);
    // One click changes two toggles of group A, a2 on and a1 off, while group B has to stay as it
    // was.
    a2.OnClick();
    EXPECT_TRUE(a2.on && !a1.on);
    EXPECT_TRUE(b1.on && !b2.on);
    EXPECT_EQ(ToggleButton::ActiveOf("A"), &a2);
    EXPECT_EQ(ToggleButton::ActiveOf("B"), &b1);
    b2.OnClick();
    EXPECT_EQ(ToggleButton::ActiveOf("A"), &a2);
    EXPECT_EQ(ToggleButton::ActiveOf("B"), &b2);
    // The toggle is on before and after this click, so the count is what shows that OnActivate ran
    // once more.
    const int before = a2.activations;
    a2.OnClick();  // the active one again: off and on
    EXPECT_TRUE(a2.on);
    EXPECT_EQ(a2.activations, before + 1);
    // A scene change leaves entries of gone objects; the next toggle's creation drops them.
    world->LoadSceneNow("MainMenu");
    Run(0.05f);
    // The scene load destroyed a1 to b2, so their references must not be used from here on.
    // Creating this toggle in the new scene triggers the cleanup.
    make("C", true);
    Run(0.05f);
    // A Ref tests false once its object is destroyed, which is how a stale entry would show
    // itself.
    for (const Ref<ToggleButton>& entry : ToggleButton::currentActives) {
        EXPECT_TRUE(entry) << "an entry of a destroyed toggle stayed";
    }
}

// The menu's own groups: the browsing tabs and the shapes, tapped as a player does.
TEST_F(SettingsScreenTest, TheMenusTabsAndShapesKeepOneActiveToggleEach) {
    Start();
    MainMenu& menu = *MainMenu::Instance();
    // Stops the test before shapes 0 and 2 are indexed if the menu built a different number.
    ASSERT_EQ(menu.shapeToggles.size(), 4u);
    EXPECT_EQ(ToggleButton::ActiveOf("MenuScroll"), menu.CatalogueButton);
    // The alpha of a tab's image marks the selection: above 0 on the active tab, exactly 0 on the
    // other.
    const auto pill = [](MenuScrollToggle* tab) { return tab->image->color.a; };
    Tap("Canvas/SafeArea/Browse/Tabs/ActivateImportedTab");
    EXPECT_EQ(ToggleButton::ActiveOf("MenuScroll"), menu.ImportButton);
    EXPECT_TRUE(menu.importedPage->activeInHierarchy());
    EXPECT_FALSE(menu.cataloguePage->activeSelf());
    EXPECT_GT(pill(menu.ImportButton), 0.0f);
    EXPECT_EQ(pill(menu.CatalogueButton), 0.0f);
    // The shape panel's group, made when the panel first shows, leaves the tabs' group alone.
    world->FindByPath("Canvas/SafeArea/PuzzleTypePanel")->SetActive(true);
    // With no shape chosen yet, the first one is active as soon as the panel shows.
    EXPECT_EQ(ToggleButton::ActiveOf("PuzzleShape"), menu.shapeToggles[0]);
    Tap("Canvas/SafeArea/PuzzleTypePanel/Card/Shapes/SetPuzzleType2");
    EXPECT_EQ(ToggleButton::ActiveOf("PuzzleShape"), menu.shapeToggles[2]);
    EXPECT_EQ(PersistantData::Instance()->puzzleType, 2);
    EXPECT_EQ(menu.shapeToggles[0]->_Image->color.a, 0.0f);
    EXPECT_EQ(ToggleButton::ActiveOf("MenuScroll"), menu.ImportButton);
    Tap("Canvas/SafeArea/Browse/Tabs/ActivateCatalogueTab");
    EXPECT_EQ(ToggleButton::ActiveOf("MenuScroll"), menu.CatalogueButton);
    EXPECT_EQ(ToggleButton::ActiveOf("PuzzleShape"), menu.shapeToggles[2]);
    // A menu built again picks the stored shape.
    world->LoadSceneNow("MainMenu");
    Run(0.05f);
    world->FindByPath("Canvas/SafeArea/PuzzleTypePanel")->SetActive(true);
    // The instance is fetched again because `menu` refers to the menu of the scene just replaced.
    EXPECT_EQ(ToggleButton::ActiveOf("PuzzleShape"), MainMenu::Instance()->shapeToggles[2]);
    EXPECT_GT(MainMenu::Instance()->shapeToggles[2]->_Image->color.a, 0.0f);
}

TEST_F(SettingsScreenTest, TheLinksOpenTheirConfiguredAddressesAndShareByMail) {
    std::vector<std::string> opened;
    // Records the addresses instead of opening them, and returns true as an opener that succeeded
    // would.
    Services::SetUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Start();
    OpenSettings();
    // The order matters: the entries of `opened` are compared by position below.
    for (const char* button : {"ShareAppButton", "RateUsButton", "MoreAppsButton", "PrivacyPolicyButton"}) {
        Tap(kSettings + "Rows/Links/" + button);
    }
    // The opener holds a reference to the local list, so it has to be removed before the test
    // ends.
    Services::SetUrlOpener(nullptr);
    // Expected addresses come from the same settings the buttons use, so changing a configured
    // link needs no change here.
    const LinkSettings links = LoadLinkSettings();
    ASSERT_FALSE(links.storeUrl.empty());
    ASSERT_EQ(opened.size(), 4u);
    // The store address sits inside the mail link's query, so it must be percent-encoded; a raw
    // "&" in it would end the body early.
    EXPECT_EQ(opened[0], "mailto:?subject=Try%20Piecemere&body=Download%20and%20try%20Piecemere%20" +
                             Services::PercentEncode(links.storeUrl));
    EXPECT_EQ(opened[1], links.storeUrl);
    EXPECT_EQ(opened[2], links.moreAppsUrl);
    EXPECT_EQ(opened[3], links.privacyUrl);
}

TEST_F(SettingsScreenTest, TheGearGrowsUnderThePointerAndTheTitleFollowsTheLanguage) {
    // Stored before Start(), so the menu comes up in this language and the title's key "Settings"
    // is shown translated.
    Preferences::Instance().SetString("Language", "sr");
    Start();
    GameObject& gear = *world->FindByPath("Canvas/SafeArea/TopBar/SettingsButton");
    auto& grow = *gear.GetComponent<MenuButtonSelectAnim>();
    ui::PointerEventData pointer;
    // The handlers are called directly, so the result doesn't depend on where a pointer would have
    // to be. One second covers the growth to 1.2 and, later, the return to 1.
    grow.OnPointerEnter(pointer);
    Run(1.0f);
    EXPECT_FLOAT_EQ(gear.transform().localScale().x, 1.2f);
    EXPECT_EQ(&gear.transform(), gear.transform().parent()->children().back());  // drawn on top
    grow.OnPointerExit(pointer);
    Run(1.0f);
    EXPECT_FLOAT_EQ(gear.transform().localScale().x, 1.0f);

    ASSERT_NE(ScreenTitle::Instance(), nullptr);
    ScreenTitle::Instance()->SetText("Settings", false);
    Run(0.05f);
    EXPECT_EQ(ScreenTitle::Instance()->_TextObj->text, "Podešavanja");
}

TEST_F(SettingsScreenTest, TheBackKeyClosesTheSettingsFirstThenAsksToLeave) {
    Start();
    GameObject* settings = world->FindByPath("Canvas/SettingsScreen");
    GameObject* exit = world->FindByPath("Canvas/SafeArea/ExitConfirm");
    // The first Back in a round must be used up by the settings screen; if it also reached the
    // menu, the exit question would appear at the same time.
    for (int round = 0; round < 2; ++round) {  // the second time the toggle reopens itself
        OpenSettings();
        ASSERT_TRUE(settings->activeInHierarchy()) << round;
        Back();
        EXPECT_FALSE(settings->activeInHierarchy()) << round;
        EXPECT_FALSE(exit->activeInHierarchy()) << round;
    }
    OpenSettings();
    Tap(kSettings + "CloseSettings");
    Run(0.5f);
    EXPECT_FALSE(settings->activeInHierarchy());  // closed by its animation's end
    // The settings are already closed by their own button, so this Back has nothing left to close
    // and brings up the exit question.
    Back();
    EXPECT_TRUE(exit->activeInHierarchy());
}

TEST(LinkSettingsTest, ThePlayersFileOverridesKeyByKeyAndADamagedOneIsSkipped) {
    // The process id in the name keeps test runs at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("pm-links-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    LinkSettings links{"s", "m", "p"};
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is read. It names just the privacy link, and the store link keeps "s".
    std::ofstream(dir / "a.json") << R"({"links": {"privacy": "https://x/privacy"}})";
    EXPECT_TRUE(ApplyLinkSettingsFile(dir / "a.json", links));
    EXPECT_EQ(links.storeUrl, "s");
    EXPECT_EQ(links.privacyUrl, "https://x/privacy");
    Log::SetEcho(false);
    // Three kinds of damage: text that isn't JSON, a number where an address belongs, and a list
    // where the links object belongs. The settings must come through each with the store link
    // unchanged.
    for (const char* bad : {"{", R"({"links": {"store": 3}})", R"({"links": []})"}) {
        std::ofstream(dir / "b.json") << bad;
        EXPECT_FALSE(ApplyLinkSettingsFile(dir / "b.json", links)) << bad;
        EXPECT_EQ(links.storeUrl, "s") << bad;
    }
    Log::SetEcho(true);
    EXPECT_FALSE(ApplyLinkSettingsFile(dir / "missing.json", links));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pm
