/*
 * Converts between a value, its fraction of the range and a pointer position along one axis.
 * Presses and drags become a fraction in UpdateDrag, and value changes then meet in Set, which
 * limits the value, moves the fill and handle, and only then notifies. The grip offset taken at
 * pointer down is used by the drags that follow.
 */
#include "platform/ui/UiSlider.h"

#include <algorithm>
#include <cmath>

namespace pm::ui {

float Slider::normalizedValue() const {
    // An empty range would divide by zero.
    if (maxValue == minValue) {
        return 0.0f;
    }
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::Set(float v, bool notify) {
    // std::clamp needs its bounds in order, so a range given as 10 to 0 is limited to 0 to 10.
    float clamped = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers) {
        clamped = std::round(clamped);
    }
    const bool changed = clamped != value_;
    value_ = clamped;
    UpdateVisuals();
    if (changed && notify) {
        onValueChanged.Invoke(value_);
    }
}

void Slider::UpdateVisuals() {
    const int a = axis();
    const float t = normalizedValue();
    if (UiRect* fill = fillRect.get()) {
        glm::vec2 lo = fill->anchorMin;
        glm::vec2 hi = fill->anchorMax;
        // Only the slider's axis changes. At t = 0.3 on a reversed track the fill spans 0.7 to 1
        // and the handle sits at 0.7.
        lo[a] = reversed() ? 1.0f - t : 0.0f;
        hi[a] = reversed() ? 1.0f : t;
        fill->SetAnchors(lo, hi);
    }
    if (UiRect* handle = handleRect.get()) {
        glm::vec2 lo = handle->anchorMin;
        glm::vec2 hi = handle->anchorMax;
        lo[a] = hi[a] = reversed() ? 1.0f - t : t;
        handle->SetAnchors(lo, hi);
    }
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Applies the current range and rounding to the stored value without running listeners.
    Set(value_, false);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) {
    e.useDragThreshold = false;
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) {
        return;
    }
    // A press off the handle must not reuse the grip of an earlier one.
    offset_ = {0.0f, 0.0f};
    if (UiRect* handle = handleRect.get()) {
        if (auto local = handle->WindowToLocal(e.position); local && handle->rect().Contains(*local)) {
            // Keep the grip point: the handle follows the pointer without jumping to it.
            offset_ = *local - handle->rect().center();
            return;
        }
    }
    UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) {
        UpdateDrag(e);
    }
}

void Slider::UpdateDrag(const PointerEventData& e) {
    UiRect* area = nullptr;
    if (UiRect* h = handleRect.get()) {
        area = h->parentRect();
    } else if (UiRect* f = fillRect.get()) {
        area = f->parentRect();
    }
    if (!area) {
        return;
    }
    const auto local = area->WindowToLocal(e.position);
    const RectF r = area->rect();
    const int a = axis();
    if (!local || r.size()[a] <= 0.0f) {
        return;
    }
    // For an area from 0 to 200, a pointer at 110 and a grip offset of 10 give (110 - 10 - 0) /
    // 200 = 0.5.
    float t = ((*local)[a] - offset_[a] - r.min()[a]) / r.size()[a];
    t = std::clamp(t, 0.0f, 1.0f);
    SetNormalizedValue(reversed() ? 1.0f - t : t);
}

void Slider::StepValue(int steps) {
    const float step = wholeNumbers ? 1.0f : (maxValue - minValue) / 10.0f;
    SetValue(value_ + step * static_cast<float>(steps));
}

}  // namespace pm::ui
