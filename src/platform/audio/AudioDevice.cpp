#include "platform/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

#include "platform/core/Log.h"

namespace pm::AudioDevice {
namespace {

int g_holds = 0;
bool g_failed = false;

bool Open(std::string_view who) {
    const std::string prefix(who);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(prefix + ": no audio (" + SDL_GetError() + "); the game goes on silent");
        return false;
    }
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) {
        Log::Warning(prefix + ": no Ogg decoder (" + Mix_GetError() + ")");
    }
    // A small buffer, so an effect starts within a few milliseconds of its event.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Warning(prefix + ": the audio device did not open (" + Mix_GetError() +
                     "); the game goes on silent");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    return true;
}

}  // namespace

bool Hold(std::string_view who) {
    if (g_holds > 0) {
        ++g_holds;
        return true;
    }
    if (g_failed) {
        return false;  // told once; a missing device stays missing for the run
    }
    if (!Open(who)) {
        g_failed = true;
        return false;
    }
    g_holds = 1;
    return true;
}

void Release() {
    if (g_holds == 0) {
        return;
    }
    if (--g_holds == 0) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool IsOpen() {
    // The mixer's own word, so a holder that closed it behind the others' backs shows.
    return g_holds > 0 && Mix_QuerySpec(nullptr, nullptr, nullptr) != 0;
}

}  // namespace pm::AudioDevice
