// The sound effects on SDL's dummy audio driver: the shipped sounds load and play, the switch
// silences them, and a folder that lacks a sound keeps the others playing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/Log.h"
#include "platform/io/DataFolder.h"

namespace pm {
namespace {

// Judges SoundEffects by its return values and play counts, so nothing has to be heard. The driver
// is chosen in a namespace-scope initializer, which runs before the test bodies and so before they
// open any audio. Each test builds its own SoundEffects, while the audio device is shared, which
// the last test follows through two holders.
const bool kDummyAudio = ::setenv("SDL_AUDIODRIVER", "dummy", 1) == 0;

TEST(SoundEffectsTest, TheShippedSoundsLoadAndPlayUnlessSwitchedOff) {
    ASSERT_TRUE(kDummyAudio);
    SoundEffects effects;
    ASSERT_TRUE(effects.Load(AssetFolder::Path() / "sounds"));
    for (std::size_t i = 0; i < kSoundCount; ++i) {
        const Sound s = static_cast<Sound>(i);
        EXPECT_TRUE(effects.IsLoaded(s)) << SoundEffects::FileName(s);
        EXPECT_TRUE(effects.Play(s)) << SoundEffects::FileName(s);
        EXPECT_TRUE(effects.Play(s)) << "asked again while it plays, it starts over";
        // The restart counts as a play too, hence 2.
        EXPECT_EQ(effects.PlayCount(s), 2);
    }
    effects.SetEnabled(false);
    EXPECT_FALSE(effects.Play(Sound::Join));
    // A refused play is not counted, so the 2 from the loop stands.
    EXPECT_EQ(effects.PlayCount(Sound::Join), 2);
    // Switched on again so that the refusals after Close come from the unloaded sounds, not from
    // the switch.
    effects.SetEnabled(true);
    effects.Close();
    EXPECT_FALSE(effects.IsLoaded(Sound::Join));
    EXPECT_FALSE(effects.Play(Sound::Join));
}

TEST(SoundEffectsTest, AMissingOrBrokenSoundIsToldAndTheOthersPlay) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "pm-sounds-partial";
    std::filesystem::create_directories(dir);
    for (std::size_t i = 0; i < kSoundCount; ++i) {
        const Sound s = static_cast<Sound>(i);
        if (s != Sound::Join && s != Sound::Coin) {
            std::filesystem::copy_file(AssetFolder::Path() / "sounds" / SoundEffects::FileName(s),
                                       dir / SoundEffects::FileName(s),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    // The temporary stream closes at the end of the statement, so the file is complete before Load
    // reads it.
    std::ofstream(dir / "coin.wav") << "not a sound";  // Join is missing, Coin is broken
    Log::SetEcho(false);
    SoundEffects effects;
    // False means at least one sound failed; the good ones stay loaded, as Drop shows below.
    EXPECT_FALSE(effects.Load(dir));
    Log::SetEcho(true);
    EXPECT_FALSE(effects.Play(Sound::Join));
    EXPECT_FALSE(effects.Play(Sound::Coin));
    EXPECT_TRUE(effects.Play(Sound::Drop));
    EXPECT_EQ(effects.TotalPlays(), 1);
    std::filesystem::remove_all(dir);
}

TEST(SoundEffectsTest, TheMusicAndTheSoundsShareOneDevice) {
    SoundEffects effects;
    ASSERT_TRUE(effects.Load(AssetFolder::Path() / "sounds"));
    {
        MusicPlayer music;
        ASSERT_TRUE(music.Open(AssetFolder::Path() / "music" / "menu-loop.ogg"));
        ASSERT_TRUE(music.Loop());
        music.Close();  // lets go of the device, which the sounds still hold
    }
    EXPECT_TRUE(AudioDevice::IsOpen());
    EXPECT_TRUE(effects.Play(Sound::Finish));
    // Closed by hand because the destructor would run only after the check below.
    effects.Close();
    EXPECT_FALSE(AudioDevice::IsOpen()) << "the last holder closes it";
}

}  // namespace
}  // namespace pm
