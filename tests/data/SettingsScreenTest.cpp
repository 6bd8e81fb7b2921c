// The settings screen in the real menu: the sound rule over the stored "Sound" and the music.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "GameSceneFixture.h"
#include "data/Scenes.h"
#include "framework/SingletonExecutionManager.h"
#include "localization/Localization.h"
#include "menu/SoundToggle.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"

namespace pm {
namespace {

constexpr float kDt = 1.0f / 60.0f;
const std::string kSettings = "Canvas/SettingsScreen/Card/";
const std::string kSound = kSettings + "Rows/SoundRow/SoundToggle";

struct SettingsScreenTest : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<World> world;

    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);  // as the headless game does
        Log::SetEcho(false);
        dir = std::filesystem::temp_directory_path() / ("pm-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        DataFolder::SetOverride(dir);
        Preferences::Instance().DeleteAll();
        Preferences::Instance().SetString("Language", "en");
        Localization::Unload();
        MusicPlayer::Instance().Close();
        MusicPlayer::Instance().SetVolume(1.0f);
        world = std::make_unique<World>();
        world->SetScreenSize(540, 960);
        RegisterScenes(*world);
        SingletonExecutionManager::Install(*world);
    }
    void TearDown() override {
        world.reset();
        MusicPlayer::Instance().Close();
        Localization::Unload();
        Localization::SetRelayoutHost(nullptr);
        Preferences::Instance().DeleteAll();
        DataFolder::ClearOverride();
        std::filesystem::remove_all(dir);
        Log::SetEcho(true);
    }
    void Start() {
        world->LoadSceneNow("Splash");
        Run(0.1f);
        ASSERT_EQ(world->activeSceneName(), "MainMenu");
    }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) {
            world->Frame(kDt);
        }
    }
    void Tap(const std::string& path) { GameSceneFixture::TapWidget(*world, path); }
    void OpenSettings() {
        Tap("Canvas/SafeArea/TopBar/SettingsButton");
        Run(0.6f);
    }
    SoundToggle& Sound() { return *world->FindByPath(kSound)->GetComponent<SoundToggle>(); }
    float SwitchFill(const std::string& path) {
        return world->FindByPath(path + "/Fill")->GetComponent<ui::Image>()->fillAmount;
    }
};

TEST_F(SettingsScreenTest, NoStoredSoundPlaysAtFourTenthsAndTheFirstTapStoresOffAndMutes) {
    Start();
    EXPECT_TRUE(MusicPlayer::Instance().IsPlaying());
    EXPECT_FLOAT_EQ(MusicPlayer::Instance().Volume(), 0.4f);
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

    Tap(kSound);
    Run(0.6f);
    EXPECT_EQ(Preferences::Instance().GetString("Sound"), "on");
    EXPECT_FLOAT_EQ(MusicPlayer::Instance().Volume(), 0.4f);
}

TEST_F(SettingsScreenTest, StoredOffOrAnythingButOnStartsMuted) {
    for (const char* stored : {"off", "yes", ""}) {
        Preferences::Instance().SetString("Sound", stored);
        MusicPlayer::Instance().SetVolume(1.0f);
        Start();
        EXPECT_FLOAT_EQ(MusicPlayer::Instance().Volume(), 0.0f) << stored;
        EXPECT_TRUE(MusicPlayer::Instance().IsPlaying()) << stored;  // muted, still playing
        OpenSettings();
        EXPECT_FALSE(Sound().soundToggle) << stored;
        EXPECT_FLOAT_EQ(SwitchFill(kSound), 0.0f) << stored;
    }
}

}  // namespace
}  // namespace pm
