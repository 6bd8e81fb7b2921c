/*
 * Keeps the bar and the handle in step with the slider's value. Each event handler runs the base
 * version first, because Refresh reads the value that the base has just updated.
 */
#include "menu/DificultySlider.h"

#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"

namespace pm {

void DificultySlider::OnPointerDown(ui::PointerEventData& e) {
    ui::Slider::OnPointerDown(e);
    Refresh();
}

void DificultySlider::OnDrag(ui::PointerEventData& e) {
    ui::Slider::OnDrag(e);
    Refresh();
}

void DificultySlider::OnEnable() {
    ui::Slider::OnEnable();
    Refresh();
}

void DificultySlider::Refresh() {
    if (!_FillImage) {
        return;
    }
    const float range = maxValue - minValue;
    // With limits 2 and 10, value 4 fills 0.25; an empty range shows an empty bar instead of
    // dividing by zero.
    _FillImage->fillAmount = range > 0.0f ? (value() - minValue) / range : 0.0f;
    if (_Handle) {
        // The handle hangs from the bar's left end (the platform slider moves its anchors).
        _Handle->anchorMin.x = 0.0f;
        _Handle->anchorMax.x = 0.0f;
        if (auto* fillRect = _FillImage->gameObject().GetComponent<ui::UiRect>()) {
            // A 400-wide bar filled to 0.25 puts the handle at 100.
            _Handle->anchoredPosition.x = fillRect->rect().w * _FillImage->fillAmount;
        }
    }
}

}  // namespace pm
