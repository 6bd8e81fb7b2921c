/*
 * Turns pointer events into hover and press flags, and those flags into a tint that Update fades
 * over game time. Buttons and toggles build on this and take a click only while active and
 * interactable. A toggle's state changes run through Set, which first asks its group whether it
 * may go off and then has the group switch the others off through the same path. Toggle and group
 * refer to each other, so joining, leaving and destruction must keep the group's list in step.
 */
#include "platform/ui/UiSelectable.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiRect.h"

namespace pm::ui {

namespace {

Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

// --- Selectable -------------------------------------------------------------------------------

void Selectable::Awake() {
    EnsureRect(gameObject());
}

bool Selectable::IsInteractable() const {
    return interactable && GroupsAllowInteraction(gameObject());
}

Color Selectable::StateColor() const {
    Color c = colors.normal;
    // Disabled wins over pressed, and pressed over hovered, so a held control under the pointer
    // shows the pressed colour.
    if (!IsInteractable()) {
        c = colors.disabled;
    } else if (pressed_) {
        c = colors.pressed;
    } else if (hovered_) {
        c = colors.highlighted;
    }
    // The multiplier can brighten a colour, but each channel, alpha included, stops at 1: 0.78
    // times 2 gives 1, not 1.56.
    const float k = colors.colorMultiplier;
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k),
            std::min(1.0f, c.a * k)};
}

void Selectable::OnEnable() {
    // Start in the right colour instead of fading in from the last one.
    fadeTo_ = fadeFrom_ = transition == Transition::ColorTint ? StateColor() : Color::white;
    fadeT_ = 1.0f;
    if (Graphic* g = targetGraphic ? targetGraphic.get() : gameObject().GetComponent<Graphic>()) {
        g->tint = fadeTo_;
    }
}

void Selectable::OnDisable() {
    // A press or hover left set here would still colour the control when it is enabled again.
    pressed_ = false;
    hovered_ = false;
    if (Graphic* g = targetGraphic ? targetGraphic.get() : gameObject().GetComponent<Graphic>()) {
        g->tint = Color::white;
    }
}

void Selectable::Update() {
    Graphic* g = targetGraphic ? targetGraphic.get() : gameObject().GetComponent<Graphic>();
    if (!g) {
        return;
    }
    const Color want = transition == Transition::ColorTint ? StateColor() : Color::white;
    // A new target starts from the tint now shown, so a state change halfway through a fade does
    // not jump.
    if (!(want == fadeTo_)) {
        fadeFrom_ = g->tint;
        fadeTo_ = want;
        fadeT_ = 0.0f;
    }
    if (fadeT_ < 1.0f) {
        // A duration of zero or less ends the fade at once and avoids the division. With 0.1 s and
        // frames of 0.02 s, fadeT_ grows by about 0.2 a frame.
        fadeT_ = colors.fadeDurationSec > 0.0f
                     ? std::min(1.0f, fadeT_ + Time::deltaTime() / colors.fadeDurationSec)
                     : 1.0f;
    }
    g->tint = Lerp(fadeFrom_, fadeTo_, fadeT_);
}

void Selectable::OnPointerDown(PointerEventData&) {
    pressed_ = true;
}
void Selectable::OnPointerUp(PointerEventData&) {
    pressed_ = false;
}
void Selectable::OnPointerEnter(PointerEventData&) {
    hovered_ = true;
}
void Selectable::OnPointerExit(PointerEventData&) {
    hovered_ = false;
}

// --- Button -----------------------------------------------------------------------------------

void Button::OnPointerClick(PointerEventData&) {
    if (isActiveAndEnabled() && IsInteractable()) {
        if (onAnyPress) {
            onAnyPress();
        }
        onClick.Invoke();
    }
}

// --- Toggle and group -------------------------------------------------------------------------

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](const Ref<Toggle>& t) { return t && t->isOn(); });
}

void ToggleGroup::SetAllTogglesOff() {
    // Without this, Set would turn the last toggle back on. The group's own setting returns after
    // the loop.
    const bool allowed = allowSwitchOff;
    allowSwitchOff = true;
    // Listeners run inside the loop and may change the group's membership, so the loop walks a
    // copy.
    const auto toggles = toggles_;
    for (const Ref<Toggle>& t : toggles) {
        if (t) {
            t->SetIsOn(false);
        }
    }
    allowSwitchOff = allowed;
}

void ToggleGroup::Register(Toggle& t) {
    if (std::none_of(toggles_.begin(), toggles_.end(), [&](const Ref<Toggle>& r) { return r.get() == &t; })) {
        toggles_.emplace_back(&t);
    }
}

void ToggleGroup::Unregister(Toggle& t) {
    std::erase_if(toggles_, [&](const Ref<Toggle>& r) { return !r || r.get() == &t; });
}

// The toggle passed in is already on, so Set lets the others go off even when the group needs one
// on.
void ToggleGroup::NotifyOn(Toggle& on) {
    const auto toggles = toggles_;
    for (const Ref<Toggle>& t : toggles) {
        if (t && t.get() != &on && t->isOn()) {
            t->SetIsOn(false);
        }
    }
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    const bool before = isOn_;
    ShowGraphic();  // also when unchanged: the graphic may have been set after the state
    isOn_ = on;
    ToggleGroup* g = group_.get();
    // isOn_ is already false here, so AnyTogglesOn counts only the other toggles. Switching off
    // the only one that is on restores true, which equals `before`, and no listener runs.
    if (g && g->isActiveAndEnabled() && !isOn_ && !g->allowSwitchOff && !g->AnyTogglesOn()) {
        isOn_ = true;  // a group that needs one toggle on keeps this one
    }
    if (isOn_ == before) {
        return;
    }
    // The group goes first, so the others have been told to switch off before this toggle's
    // listeners hear of the change.
    if (isOn_ && g) {
        g->NotifyOn(*this);
    }
    ShowGraphic();
    if (notify) {
        onValueChanged.Invoke(isOn_);
    }
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = group_.get()) {
        old->Unregister(*this);
    }
    group_ = group;
    if (group) {
        // Registering comes before NotifyOn, so the group's check for a toggle that is on can find
        // this one.
        group->Register(*this);
        if (isOn_) {
            group->NotifyOn(*this);
        }
    }
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.get()) {
        g->SetEnabled(isOn_);
    }
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    ShowGraphic();
}

void Toggle::Start() {
    ShowGraphic();
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = group_.get()) {
        g->Unregister(*this);
    }
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (isActiveAndEnabled() && IsInteractable()) {
        if (onAnyPress) {
            onAnyPress();
        }
        SetIsOn(!isOn_);
    }
}

}  // namespace pm::ui
