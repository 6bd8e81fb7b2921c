// The settings screen's widgets and the menu's small helpers: the rotation switch and its text
// form, the board backgrounds, the panels that open and close by animation, the picture preview
// button, the hover growth of menu buttons, the screen title and the scroll reset.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "framework/SceneSingleton.h"
#include "menu/ToggleButtons.h"
#include "platform/core/Component.h"
#include "platform/core/World.h"
#include "platform/render/Color.h"
#include "platform/render/Sprite.h"
#include "platform/ui/UiEvents.h"

namespace pm {

namespace ui {
class Animator;
class Image;
class ScrollRect;
class Text;
class UiRect;
}  // namespace ui

// The stored "UseRotation" (1 = pieces are turned; absent = 0).
bool StoredUseRotation();

class RotationSwichButton : public Component {
public:
    ui::UiRect* _Handle = nullptr;
    ui::Image* _BackgroundImage = nullptr;
    std::function<void()> OnActivate;  // bound to Activate_Event by default
    std::function<void()> OnDeactivate;
    glm::vec2 _ActivePoint{0.0f, 0.0f};
    glm::vec2 _InactivePoint{0.0f, 0.0f};
    float _AnimSpeed = 6.0f;

    RotationSwichButton();
    void OnClick();
    void Activate();
    void Deactivate();
    static void Activate_Event();
    static void Deactivate_Event();

protected:
    void Start() override;
};

class UseRotationButton : public Component {
public:
    ui::Text* textObj = nullptr;

    void OnClick();
    void Activate();
    void Deactivate();

protected:
    void Start() override;
};

// One board background: its id and picture.
struct BackgroundDataClass {
    std::int32_t ID = 0;
    std::shared_ptr<Sprite> sprite;
    Color tone = Color::white;  // the board's clear colour under this background
};

// Makes the game controller apply the stored background at its start: the board camera clears
// to the chosen background's tone (its own colour when none is chosen) and the controller's
// BackgroundImage, when it has one, shows the sprite or nothing.
void InstallBoardBackgrounds(std::vector<BackgroundDataClass> backgrounds);

// A background choice. The background widget is the game controller's BackgroundImage when a
// game runs, else `backgroundWidget` (a preview on the settings screen).
class BackgroundButton : public ToggleButton {
public:
    GameObject* _ObjToActivate = nullptr;  // the selection mark
    std::shared_ptr<Sprite> _BackgroundSprite;
    std::int32_t id = 0;
    ui::Image* _ButtonImage = nullptr;
    static inline ui::Image* backgroundWidget = nullptr;

    void ActivateStart();
    void SetData(const BackgroundDataClass& backgroundData);
    void OnActivate() override;
    void OnDeactivate() override;

    // The stored "Background" (absent = -1, none).
    static std::int32_t Stored();
    // Shows `sprite` (or none) in the background widget.
    static void Show(std::shared_ptr<Sprite> sprite);

protected:
    void Awake() override;
};

class BackgroundDataHolder : public Component {
public:
    std::vector<BackgroundDataClass> backgroundDatas;
    ObjectTemplate backgroundButtonTemplate;  // its root holds a BackgroundButton
    // Where Setup places the buttons (the object tagged "Screen" in the original layout).
    GameObject* screen = nullptr;

    void Setup();
    // The sprite of background `id`, or null.
    std::shared_ptr<Sprite> SpriteOf(std::int32_t id) const;
};

// A panel that opens and closes by its animator's "Open" and "Close" clips. The open clip ends
// with AnimationEvent_DeactivateAnimator, the close clip with AnimationEvent_DeactivateObject.
class AnimatedPanel : public Component {
public:
    ui::Animator* _Anim = nullptr;

    void Open();
    void Close();
    void AnimationEvent_DeactivateAnimator();
    void AnimationEvent_DeactivateObject();
};

class SettingsPanel : public AnimatedPanel {};
class ChangeBackgroundPanel : public AnimatedPanel {};
class PreviewImageScreen : public SceneSingleton<PreviewImageScreen> {
public:
    AnimatedPanel* panel = nullptr;  // the same Open and Close on the preview's object
    void Open();
    void Close();
};

class PreviewImageButton : public Component {
public:
    bool _status = false;
    ui::Image* _ButtonImage = nullptr;
    Color _ActiveColor = Color::white;
    Color _InactiveColor = Color::white;

    void OnClick();
    void Activate();
    void Deactivate();
};

// Grows a menu button while the pointer is over it.
class MenuButtonSelectAnim : public Component,
                             public ui::IPointerEnterHandler,
                             public ui::IPointerExitHandler {
public:
    float animSpeed = 2.0f;
    glm::vec3 originalScale{1.0f};

    void OnPointerEnter(ui::PointerEventData& eventData) override;
    void OnPointerExit(ui::PointerEventData& eventData) override;

protected:
    void Start() override;

private:
    Routine Scale(float factor);
};

class ScreenTitle : public SceneSingleton<ScreenTitle> {
public:
    ui::Text* _TextObj = nullptr;
    void SetText(const std::string& txt, bool withBack);
};

class ScrollViewPositionReset : public Component {
public:
    ui::ScrollRect* scrollRect = nullptr;  // its own when unset

protected:
    void Start() override;
};

}  // namespace pm
