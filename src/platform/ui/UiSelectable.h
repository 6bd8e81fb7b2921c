// Widgets the player presses: the shared press/hover/disabled colour transition, buttons and
// toggles.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/Color.h"
#include "platform/ui/UiEvents.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiSignal.h"

namespace pm::ui {

// Tints its target graphic by state: normal, hovered, pressed, or disabled (not interactable,
// itself or through a CanvasGroup above it). The tint fades over fadeDurationSec of game time.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class Transition { None, ColorTint };
    struct ColorBlock {
        Color normal = Color::white;
        Color highlighted{0.96f, 0.96f, 0.96f, 1.0f};
        Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
        Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
        float colorMultiplier = 1.0f;
        float fadeDurationSec = 0.1f;
    };

    // Run on every press of a button or a toggle that takes it, before the control's own
    // listeners: the game's press sound. Empty: nothing.
    static inline std::function<void()> onAnyPress;

    bool interactable = true;
    Ref<Graphic> targetGraphic;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;

    // interactable, and no CanvasGroup above turns interaction off.
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }
    bool isHovered() const { return hovered_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    Color StateColor() const;
    bool pressed_ = false;
    bool hovered_ = false;
    Color fadeFrom_ = Color::white;
    Color fadeTo_ = Color::white;
    float fadeT_ = 1.0f;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Signal<> onClick;

    void OnPointerClick(PointerEventData& e) override;
};

class Toggle;

// Keeps at most one of its toggles on.
class ToggleGroup : public Component {
public:
    // Whether the on toggle may be switched off, leaving none on.
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    void SetAllTogglesOff();

private:
    friend class Toggle;
    void Register(Toggle& t);
    void Unregister(Toggle& t);
    void NotifyOn(Toggle& t);
    std::vector<Ref<Toggle>> toggles_;
};

class Toggle : public Selectable, public IPointerClickHandler {
public:
    // Shown while on (its component is enabled and disabled with the state).
    Ref<Graphic> graphic;
    Signal<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    // Joins a group (null leaves it).
    void SetGroup(ToggleGroup* group);
    ToggleGroup* group() const { return group_.get(); }

    void OnPointerClick(PointerEventData& e) override;

protected:
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

private:
    void Set(bool on, bool notify);
    void ShowGraphic();
    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

}  // namespace pm::ui
