// The sound switch of the settings screen. The stored "Sound" ("on"/"off"; absent counts as on)
// sets the background music's volume (`volume` when on, 0 when off) and switches the sound
// effects on or off with it. The music itself (one looping piece from the game's files) plays
// across scenes; StartMusic opens it once. StartSoundEffects reads the effects once at the start.
#pragma once

#include <glm/vec2.hpp>

#include "platform/core/Component.h"

namespace pm {

namespace ui {
class Image;
class UiRect;
}  // namespace ui

class SoundToggle : public Component {
public:
    bool soundToggle = true;
    float volume = 0.4f;
    ui::Image* _BackgroundImage = nullptr;
    ui::UiRect* _Handle = nullptr;
    float _AnimSpeed = 6.0f;
    glm::vec2 _ActivePoint{0.0f, 0.0f};
    glm::vec2 _InactivePoint{0.0f, 0.0f};

    // Applies the stored setting to the music and to the switch's look.
    void Init();
    void SoundToggleClick();
    void ActivateAnim();
    void DeactivateAnim();

    // Opens and loops the game's music unless it already plays; failures are logged and the
    // game goes on silent.
    static void StartMusic();
    // Reads the game's sound effects (once a run, before the first scene), switches them on or
    // off as the stored "Sound" says, and gives every button and toggle its press sound.
    static void StartSoundEffects();
    // Whether the stored "Sound" lets sound play (absent counts as on).
    static bool StoredSoundOn();

protected:
    void Start() override;
};

}  // namespace pm
