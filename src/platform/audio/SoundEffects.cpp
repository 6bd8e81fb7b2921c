/*
 * Loads one chunk per sound and plays it on the mixer channel with the same number. The enum value
 * indexes the chunks, the play counts and the channels alike, so its order ties them together.
 * Load must succeed for a sound before Play can start it, and Close frees the chunks before giving
 * up the device hold.
 */
#include "platform/audio/SoundEffects.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <numeric>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"

namespace pm {
namespace {

// A sound's index is also its channel number, so there must be a channel for each sound.
static_assert(kSoundCount <= static_cast<std::size_t>(AudioDevice::kChannels));

// The effects sit a little below full scale, beside the music's 0.4.
constexpr int kEffectsVolume = MIX_MAX_VOLUME * 3 / 4;

}  // namespace

SoundEffects& SoundEffects::Instance() {
    static SoundEffects effects;
    return effects;
}

SoundEffects::~SoundEffects() {
    Close();
}

std::string_view SoundEffects::FileName(Sound sound) {
    switch (sound) {
        case Sound::PickUp:
            return "pickup.wav";
        case Sound::Drop:
            return "drop.wav";
        case Sound::Join:
            return "join.wav";
        case Sound::Turn:
            return "turn.wav";
        case Sound::Finish:
            return "finish.wav";
        case Sound::Coin:
            return "coin.wav";
        case Sound::Button:
            return "button.wav";
    }
    return "";
}

bool SoundEffects::Load(const std::filesystem::path& folder) {
    // Frees the old chunks and gives back the old hold, so repeated loads never stack up holds.
    Close();
    if (!AudioDevice::Hold("Sounds")) {
        return false;
    }
    deviceHeld_ = true;
    bool all = true;
    for (std::size_t i = 0; i < kSoundCount; ++i) {
        const std::filesystem::path file = folder / FileName(static_cast<Sound>(i));
        Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
        if (chunk == nullptr) {
            Log::Warning("Sounds: " + file.string() + " could not be read (" + Mix_GetError() + ")");
            all = false;
            // The slot stays null after Close, so Play refuses just this sound while the others
            // still load.
            continue;
        }
        chunks_[i] = chunk;
        // Volume belongs to the channel, not the chunk: 128 * 3 / 4 sets it to 96.
        Mix_Volume(static_cast<int>(i), kEffectsVolume);
    }
    counts_.fill(0);
    return all;
}

bool SoundEffects::Play(Sound sound) {
    const std::size_t i = Index(sound);
    // A null chunk also covers the times before Load, after Close and without a device.
    if (!enabled_ || chunks_[i] == nullptr) {
        return false;
    }
    if (Mix_PlayChannel(static_cast<int>(i), static_cast<Mix_Chunk*>(chunks_[i]), 0) < 0) {
        return false;
    }
    // Counted only once the mixer has accepted the sound.
    ++counts_[i];
    return true;
}

int SoundEffects::TotalPlays() const {
    return std::accumulate(counts_.begin(), counts_.end(), 0);
}

void SoundEffects::Close() {
    for (std::size_t i = 0; i < kSoundCount; ++i) {
        if (chunks_[i] != nullptr) {
            // Stopped first, because a playing channel still reads from the chunk's buffer.
            Mix_HaltChannel(static_cast<int>(i));
            Mix_FreeChunk(static_cast<Mix_Chunk*>(chunks_[i]));
            chunks_[i] = nullptr;
        }
    }
    // The flag makes a second Close harmless: without it, the extra Release could drop the music's
    // hold.
    if (deviceHeld_) {
        AudioDevice::Release();
        deviceHeld_ = false;
    }
}

}  // namespace pm
