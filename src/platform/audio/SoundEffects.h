// The game's sound effects: a few short sounds read once from the game's files and decoded into
// memory at the start, then started on SDL_mixer's channels as things happen. Starting one only
// hands the mixer a buffer it already holds: nothing is read or decoded during a frame, and the
// call returns at once. Each sound has a channel of its own, so a sound asked for again while it
// still plays starts over instead of piling up (twenty joins of one drop make one snap).
//
// Silent when switched off (the settings' sound switch), without a device or without its file;
// anything missing is logged once at the load. Headless runs play into SDL's dummy audio driver.
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace pm {

enum class Sound { PickUp, Drop, Join, Turn, Finish, Coin, Button };
inline constexpr std::size_t kSoundCount = 7;

class SoundEffects {
public:
    static SoundEffects& Instance();

    SoundEffects() = default;
    ~SoundEffects();
    SoundEffects(const SoundEffects&) = delete;
    SoundEffects& operator=(const SoundEffects&) = delete;

    // The file of each sound in the game's sounds folder ("join.wav", ...).
    static std::string_view FileName(Sound sound);

    // Opens the audio device (shared with the music) and reads every sound from `folder`,
    // replacing what was loaded. False when the device did not open or a file could not be read
    // (each told once in the log); the sounds that did load play.
    bool Load(const std::filesystem::path& folder);
    bool IsLoaded(Sound sound) const { return chunks_[Index(sound)] != nullptr; }

    // The sound switch: off, Play does nothing.
    void SetEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    // Starts `sound` from its beginning on its channel. True when the mixer took it; false when
    // switched off, without a device or without the sound.
    bool Play(Sound sound);
    // How many times each sound was handed to the mixer since the load (or the last reset).
    int PlayCount(Sound sound) const { return counts_[Index(sound)]; }
    int TotalPlays() const;
    void ResetCounts() { counts_.fill(0); }

    // Frees the sounds and lets go of the device.
    void Close();

private:
    static std::size_t Index(Sound sound) { return static_cast<std::size_t>(sound); }
    std::array<void*, kSoundCount> chunks_{};  // Mix_Chunk
    std::array<int, kSoundCount> counts_{};
    bool enabled_ = true;
    bool deviceHeld_ = false;
};

}  // namespace pm
