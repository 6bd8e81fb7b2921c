// A value between a minimum and a maximum, set by pressing or dragging along its track.
//
// The fill rect stretches from the track's start to the value (its anchors follow it) and the
// handle's anchors sit at the value. Presses and drags are measured in the handle's parent rect
// (the slide area), or the fill's parent when there is no handle; a press on the handle keeps
// the handle's offset under the pointer instead of jumping.
#pragma once

#include <glm/vec2.hpp>

#include "platform/core/Object.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"

namespace pm::ui {

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<UiRect> fillRect;
    Ref<UiRect> handleRect;
    Direction direction = Direction::LeftToRight;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    Signal<float> onValueChanged;

    float value() const { return value_; }
    // Clamped to the range (and rounded for whole numbers); notifies only on a change.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    // Virtual so a derived slider can act after the slider's own handling.
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;

    // Keys: whether the track runs across; a step is one for whole numbers, else a tenth of the
    // range. StepValue raises the value by `steps`; MoveHandle moves the handle right or up by
    // `steps` (which lowers the value on a reversed track).
    bool horizontal() const { return axis() == 0; }
    void StepValue(int steps);
    void MoveHandle(int steps) { StepValue(reversed() ? -steps : steps); }

    // Puts the fill and the handle where the value says (done on every change).
    void UpdateVisuals();

protected:
    void OnEnable() override;

private:
    void Set(float v, bool notify);
    void UpdateDrag(const PointerEventData& e);
    int axis() const {
        return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    }
    bool reversed() const {
        return direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    }

    float value_ = 0.0f;
    glm::vec2 offset_{0.0f};
};

}  // namespace pm::ui
