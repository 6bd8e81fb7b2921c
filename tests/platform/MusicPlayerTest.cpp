// The music player on SDL's dummy audio driver: the shipped piece opens and loops, the volume is
// clamped and kept, and a file that is not music leaves the player as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/audio/MusicPlayer.h"
#include "platform/core/Log.h"
#include "platform/io/DataFolder.h"

namespace pm {
namespace {

// SDL reads the driver when the audio subsystem starts; set it as the headless game does.
const bool kDummyAudio = ::setenv("SDL_AUDIODRIVER", "dummy", 1) == 0;

TEST(MusicPlayerTest, LoopsTheShippedPieceAndKeepsItsVolume) {
    ASSERT_TRUE(kDummyAudio);
    MusicPlayer music;
    music.SetVolume(0.4f);
    ASSERT_TRUE(music.Open(AssetFolder::Path() / "music" / "menu-loop.ogg"));
    ASSERT_TRUE(music.Loop());
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_FLOAT_EQ(music.Volume(), 0.4f);
    music.SetVolume(0.0f);
    EXPECT_TRUE(music.IsPlaying());  // muted, not stopped
    music.SetVolume(3.0f);
    EXPECT_FLOAT_EQ(music.Volume(), 1.0f);
    music.SetVolume(-1.0f);
    EXPECT_FLOAT_EQ(music.Volume(), 0.0f);
    music.Close();
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_FALSE(music.Loop());
}

TEST(MusicPlayerTest, AFileThatIsNotMusicKeepsThePieceThatPlays) {
    const std::filesystem::path bad = std::filesystem::temp_directory_path() / "pm-not-music.ogg";
    std::ofstream(bad) << "this is not an Ogg stream";
    Log::SetEcho(false);
    MusicPlayer music;
    ASSERT_TRUE(music.Open(AssetFolder::Path() / "music" / "menu-loop.ogg"));
    ASSERT_TRUE(music.Loop());
    EXPECT_FALSE(music.Open(bad));
    EXPECT_FALSE(music.Open(bad.parent_path() / "pm-no-such-music.ogg"));
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(music.File().filename(), "menu-loop.ogg");
    Log::SetEcho(true);
    std::filesystem::remove(bad);
}

}  // namespace
}  // namespace pm
