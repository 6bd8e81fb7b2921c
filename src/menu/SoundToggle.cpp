/*
 * Starts the looping menu music and switches it on and off by volume alone, so muting does not
 * stop the track. Init brings the volume, the switch and soundToggle in line with the stored
 * "Sound"; a click then flips them together and saves.
 */
#include "menu/SoundToggle.h"

#include "menu/SwitchLook.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/GameObject.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"

namespace pm {

void SoundToggle::StartMusic() {
    MusicPlayer& music = MusicPlayer::Instance();
    // A repeated call leaves the playing track alone.
    if (music.IsPlaying()) {
        return;
    }
    if (music.Open(AssetFolder::Path() / "music" / "menu-loop.ogg")) {
        music.Loop();
    }
}

void SoundToggle::Start() {
    Init();
}

void SoundToggle::Init() {
    const Preferences& prefs = Preferences::Instance();
    // A missing key counts as on; any stored value other than "on" mutes.
    if (prefs.HasKey("Sound") && prefs.GetString("Sound") != "on") {
        MusicPlayer::Instance().SetVolume(0.0f);
        DeactivateAnim();
        soundToggle = false;
    } else {
        MusicPlayer::Instance().SetVolume(volume);
        ActivateAnim();
        soundToggle = true;
    }
}

void SoundToggle::SoundToggleClick() {
    Preferences& prefs = Preferences::Instance();
    if (soundToggle) {
        MusicPlayer::Instance().SetVolume(0.0f);
        DeactivateAnim();
        prefs.SetString("Sound", "off");
    } else {
        MusicPlayer::Instance().SetVolume(volume);
        ActivateAnim();
        prefs.SetString("Sound", "on");
    }
    prefs.Save();
    // Flipped last, because the branch above reads the old state.
    soundToggle = !soundToggle;
}

void SoundToggle::ActivateAnim() {
    StopAllCoroutines();
    if (gameObject().activeInHierarchy()) {
        StartCoroutine(SwitchAnimation(_BackgroundImage, _Handle, _ActivePoint, 1.0f, _AnimSpeed));
    }
}

void SoundToggle::DeactivateAnim() {
    StopAllCoroutines();
    // On an inactive object the slide is skipped, while the volume and the state still change in
    // the caller.
    if (gameObject().activeInHierarchy()) {
        StartCoroutine(SwitchAnimation(_BackgroundImage, _Handle, _InactivePoint, 0.0f, _AnimSpeed));
    }
}

}  // namespace pm
