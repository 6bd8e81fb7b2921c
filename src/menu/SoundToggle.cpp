/*
 * Applies one stored choice to the music, the sound effects and the look of the switch. Start
 * calls Init, which reads the preference and sets soundToggle; each click then acts on that flag,
 * saves the opposite choice and flips it. Switching off only sets the music's volume to 0, so
 * switching on needs no reopening.
 */
#include "menu/SoundToggle.h"

#include "menu/SwitchLook.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/audio/SoundEffects.h"
#include "platform/core/GameObject.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/ui/UiSelectable.h"

namespace pm {

void SoundToggle::StartMusic() {
    MusicPlayer& music = MusicPlayer::Instance();
    // Keeps a second call from starting the piece over.
    if (music.IsPlaying()) {
        return;
    }
    if (music.Open(AssetFolder::Path() / "music" / "menu-loop.ogg")) {
        music.Loop();
    }
}

void SoundToggle::StartSoundEffects() {
    SoundEffects& effects = SoundEffects::Instance();
    effects.Load(AssetFolder::Path() / "sounds");
    effects.SetEnabled(StoredSoundOn());
    ui::Selectable::onAnyPress = [] { SoundEffects::Instance().Play(Sound::Button); };
}

bool SoundToggle::StoredSoundOn() {
    const Preferences& prefs = Preferences::Instance();
    // Only the exact text "on" counts; any other stored value means off.
    return !prefs.HasKey("Sound") || prefs.GetString("Sound") == "on";
}

void SoundToggle::Start() {
    Init();
}

void SoundToggle::Init() {
    if (!StoredSoundOn()) {
        MusicPlayer::Instance().SetVolume(0.0f);
        SoundEffects::Instance().SetEnabled(false);
        DeactivateAnim();
        soundToggle = false;
    } else {
        MusicPlayer::Instance().SetVolume(volume);
        SoundEffects::Instance().SetEnabled(true);
        ActivateAnim();
        soundToggle = true;
    }
}

// Decides by soundToggle, not by the stored value, so Init must have run first.
void SoundToggle::SoundToggleClick() {
    Preferences& prefs = Preferences::Instance();
    if (soundToggle) {
        MusicPlayer::Instance().SetVolume(0.0f);
        SoundEffects::Instance().SetEnabled(false);
        DeactivateAnim();
        prefs.SetString("Sound", "off");
    } else {
        MusicPlayer::Instance().SetVolume(volume);
        SoundEffects::Instance().SetEnabled(true);
        ActivateAnim();
        prefs.SetString("Sound", "on");
    }
    prefs.Save();
    soundToggle = !soundToggle;
}

void SoundToggle::ActivateAnim() {
    // Ends a running slide first, or two would pull the handle to opposite ends. On an inactive
    // object no new one starts.
    StopAllCoroutines();
    if (gameObject().activeInHierarchy()) {
        StartCoroutine(SwitchAnimation(_BackgroundImage, _Handle, _ActivePoint, 1.0f, _AnimSpeed));
    }
}

void SoundToggle::DeactivateAnim() {
    StopAllCoroutines();
    if (gameObject().activeInHierarchy()) {
        StartCoroutine(SwitchAnimation(_BackgroundImage, _Handle, _InactivePoint, 0.0f, _AnimSpeed));
    }
}

}  // namespace pm
