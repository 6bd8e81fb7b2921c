// The game's background music: one looping piece played through SDL_mixer, with its volume.
//
// The player outlives scenes (music goes on across scene loads). Anything that fails — no audio
// device, a missing or unreadable file, no Ogg decoder — is logged once and leaves the player
// closed; the game goes on silent, and the volume is still kept so it applies once music plays.
// Headless runs use SDL's dummy audio driver (SDL_AUDIODRIVER=dummy), which plays into nothing.
// Main thread only.
#pragma once

#include <filesystem>

namespace pm {

class MusicPlayer {
public:
    static MusicPlayer& Instance();

    MusicPlayer() = default;
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Opens the audio device (once) and loads `file`, replacing the piece loaded before. False,
    // after one log line, when the device or the file cannot be opened.
    bool Open(const std::filesystem::path& file);
    // Plays the loaded piece from its start, over and over. False when nothing is loaded.
    bool Loop();
    // 0 (silent) to 1; values outside are clamped. Applies at once and to later pieces.
    void SetVolume(float volume);
    float Volume() const { return volume_; }

    bool IsOpen() const { return music_ != nullptr; }
    bool IsPlaying() const;
    // The file loaded by the last successful Open (empty when none).
    const std::filesystem::path& File() const { return file_; }
    // Stops the music, frees the piece and lets go of the device (closed when nothing else holds it).
    void Close();

private:
    bool OpenDevice();

    void* music_ = nullptr;    // Mix_Music
    bool deviceOpen_ = false;  // this player holds the shared device (AudioDevice)
    float volume_ = 1.0f;
    std::filesystem::path file_;
};

}  // namespace pm
