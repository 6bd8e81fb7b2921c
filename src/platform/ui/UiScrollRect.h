// A scroll view: content larger than its viewport, moved by dragging (with inertia and an
// elastic or hard stop at the ends) and by the mouse wheel.
//
// The content is a child of the viewport, which carries a RectMask so the content is clipped
// to it. Positions are normalised 0..1 per axis: 0 shows the content's left or bottom end, 1 its
// right or top end. Drags that begin on buttons inside the view scroll it; the button's press is
// then cancelled (see UiEvents.h).
#pragma once

#include <glm/vec2.hpp>

#include "platform/core/Object.h"
#include "platform/ui/UiEvents.h"
#include "platform/ui/UiGeometry.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSignal.h"

namespace pm::ui {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType {
        Unrestricted,  // no stop at the ends
        Elastic,       // pulled past an end, springs back
        Clamped,       // stops hard at the ends
    };

    Ref<UiRect> content;
    Ref<UiRect> viewport;  // null: this object's own rect
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;  // seconds the spring takes, roughly
    bool inertia = true;
    // Fraction of the speed kept after one second of coasting.
    float decelerationRate = 0.135f;
    float scrollSensitivity = 60.0f;  // canvas units per wheel notch
    Signal<glm::vec2> onValueChanged;

    glm::vec2 velocity() const { return velocity_; }
    void StopMovement() { velocity_ = {0.0f, 0.0f}; }
    bool isDragging() const { return dragging_; }

    glm::vec2 normalizedPosition() const { return {NormalizedPosition(0), NormalizedPosition(1)}; }
    float horizontalNormalizedPosition() const { return NormalizedPosition(0); }
    float verticalNormalizedPosition() const { return NormalizedPosition(1); }
    void SetNormalizedPosition(glm::vec2 p);
    // Moves the content the least way that shows all of `target` (a rect inside it), or its
    // top-left part when it is larger than the view; never past the content's ends.
    void ScrollIntoView(const UiRect& target);
    void SetHorizontalNormalizedPosition(float p) { SetNormalizedPosition(p, 0); }
    void SetVerticalNormalizedPosition(float p) { SetNormalizedPosition(p, 1); }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    UiRect* view() const;
    // Content bounds and view bounds in the viewport's local space.
    RectF ViewBounds() const;
    RectF ContentBounds() const;
    // How far the content must move to come back inside its limits after moving by `delta`.
    glm::vec2 CalculateOffset(glm::vec2 delta) const;
    float NormalizedPosition(int axis) const;
    void SetNormalizedPosition(float value, int axis);
    void SetContentPosition(glm::vec2 position);
    void NotifyIfMoved();

    bool dragging_ = false;
    bool scrolling_ = false;
    glm::vec2 velocity_{0.0f};
    glm::vec2 pointerStartLocal_{0.0f};
    glm::vec2 contentStartPosition_{0.0f};
    glm::vec2 prevPosition_{0.0f};
    RectF prevContentBounds_;
    RectF prevViewBounds_;
};

}  // namespace pm::ui
