/*
 * Keeps one piece of music loaded and passes play and volume requests to SDL_mixer. Open takes a
 * hold on the shared device and loads the file, Loop starts it, and Close undoes both. The wanted
 * volume is kept apart from the mixer, so it can be set before a device exists.
 */
#include "platform/audio/MusicPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"

namespace pm {

namespace {

int MixerVolume(float volume) {
    // At the mixer's maximum of 128, a volume of 0.4 gives 51.2, rounded to 51.
    return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
}

}  // namespace

MusicPlayer& MusicPlayer::Instance() {
    static MusicPlayer player;
    return player;
}

MusicPlayer::~MusicPlayer() {
    Close();
}

bool MusicPlayer::OpenDevice() {
    // The flag limits the player to one hold, matching the single Release in Close.
    if (!deviceOpen_) {
        deviceOpen_ = AudioDevice::Hold("Music");
    }
    return deviceOpen_;
}

bool MusicPlayer::Open(const std::filesystem::path& file) {
    if (!OpenDevice()) {
        return false;
    }
    // Loaded before the old piece is freed, so an unreadable file leaves the current music
    // untouched.
    Mix_Music* music = Mix_LoadMUS(file.string().c_str());
    if (music == nullptr) {
        Log::Warning("Music: " + file.string() + " could not be read (" + Mix_GetError() + ")");
        return false;
    }
    if (music_ != nullptr) {
        Mix_HaltMusic();
        Mix_FreeMusic(static_cast<Mix_Music*>(music_));
    }
    music_ = music;
    file_ = file;
    Mix_VolumeMusic(MixerVolume(volume_));
    return true;
}

bool MusicPlayer::Loop() {
    if (music_ == nullptr) {
        return false;
    }
    if (Mix_PlayMusic(static_cast<Mix_Music*>(music_), -1) != 0) {
        Log::Warning(std::string("Music: could not play (") + Mix_GetError() + ")");
        return false;
    }
    Mix_VolumeMusic(MixerVolume(volume_));
    return true;
}

void MusicPlayer::SetVolume(float volume) {
    // NaN would pass through clamp unchanged, so any non-finite value becomes silence.
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (deviceOpen_) {
        Mix_VolumeMusic(MixerVolume(volume_));
    }
}

bool MusicPlayer::IsPlaying() const {
    return deviceOpen_ && music_ != nullptr && Mix_PlayingMusic() != 0;
}

void MusicPlayer::Close() {
    // The piece goes before the device, since releasing the last hold shuts the mixer down.
    if (music_ != nullptr) {
        Mix_HaltMusic();
        Mix_FreeMusic(static_cast<Mix_Music*>(music_));
        music_ = nullptr;
    }
    file_.clear();
    if (deviceOpen_) {
        AudioDevice::Release();
        deviceOpen_ = false;
    }
}

}  // namespace pm
