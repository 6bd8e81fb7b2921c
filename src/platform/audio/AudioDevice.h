// The one audio device that the music and the sound effects share: SDL's audio and SDL_mixer,
// opened by the first holder and closed when the last lets go. A device that cannot be opened is
// told once (by the holder that asked first) and stays missing for the run, so the game goes on
// silent without trying again every scene. Main thread only.
#pragma once

#include <string_view>

namespace pm::AudioDevice {

// Opens the device unless it is open, and counts one hold on it. False after one log line (the
// first time) when there is no device; `who` names the asker in that line ("Music", "Sounds").
bool Hold(std::string_view who);
// Lets go of one hold; the last closes the device. Without a hold it does nothing.
void Release();
// Held and open in the mixer.
bool IsOpen();
// Mixer channels the device has, for the sound effects (the music plays beside them).
inline constexpr int kChannels = 16;

}  // namespace pm::AudioDevice
