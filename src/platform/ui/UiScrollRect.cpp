/*
 * Scrolls a content rect behind a view rect by changing nothing but the content's
 * anchoredPosition. Drag and wheel handlers move it at once; LateUpdate then does what takes time
 * (springing back, coasting, measuring drag speed) and tells listeners about changes.
 * ContentBounds and ViewBounds give both rects in the view's local space, and CalculateOffset
 * turns them into the correction that brings the content back within its ends. velocity_ links the
 * phases: a drag builds it up and the frames after release spend it.
 */
#include "platform/ui/UiScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/UiCanvas.h"

namespace pm::ui {

namespace {

// A critically damped spring towards `target` (the usual game-engine smooth damp).
float SmoothDamp(float current, float target, float& velocity, float smoothTimeSec, float dt) {
    // The floor keeps omega finite when the smooth time is 0.
    const float smooth = std::max(0.0001f, smoothTimeSec);
    const float omega = 2.0f / smooth;
    const float x = omega * dt;
    // Approximates e^-x and stays between 0 and 1 for long frames. With smooth 0.1 and dt 0.016, x
    // is 0.32 and decay about 0.726; from rest 100 units away, the step leaves about 95.9.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // True when the step passed the target: land on it and drop the speed, so the spring does not
    // swing back and forth.
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        velocity = dt > 0.0f ? (output - target) / dt : 0.0f;
    }
    return output;
}

// How far content pulled `overStretch` past an end actually goes: less and less the further.
float RubberDelta(float overStretch, float viewSize) {
    if (viewSize <= 0.0f) {
        return 0.0f;
    }
    const float sign = overStretch < 0.0f ? -1.0f : 1.0f;
    // Grows towards viewSize but never reaches it: in a view of 400, a pull of 100 gives about 48.
    return (1.0f - 1.0f / (std::fabs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

}  // namespace

// Guarantees the rect that view() falls back to when no viewport is set.
void ScrollRect::Awake() {
    EnsureRect(gameObject());
}

void ScrollRect::OnDisable() {
    // A drag cut off by disabling must not leave LateUpdate waiting for its end, nor old speed to
    // coast on when enabled again.
    dragging_ = false;
    scrolling_ = false;
    velocity_ = {0.0f, 0.0f};
}

UiRect* ScrollRect::view() const {
    if (UiRect* v = viewport.get()) {
        return v;
    }
    return gameObject().GetComponent<UiRect>();
}

RectF ScrollRect::ViewBounds() const {
    const UiRect* v = view();
    return v ? v->rect() : RectF{};
}

RectF ScrollRect::ContentBounds() const {
    const UiRect* v = view();
    const UiRect* c = content.get();
    if (!v || !c) {
        return {};
    }
    // Content space to canvas space, then back into the view's, so both bounds can be compared
    // directly.
    const glm::mat3 toView = glm::inverse(v->localToCanvas()) * c->localToCanvas();
    RectF b = TransformBounds(toView, c->rect());
    // Content smaller than the view behaves as if it filled the view, sitting at its pivot side.
    const RectF vb = ViewBounds();
    for (int axis = 0; axis < 2; ++axis) {
        const float excess = vb.size()[axis] - b.size()[axis];
        if (excess > 0.0f) {
            // Keeps the edge on the pivot's side in place. With pivot 0, content 100 wide in a
            // view of 400 has an excess of 300, so the centre moves right by 150 and the left edge
            // stays put.
            const float center = b.center()[axis] - excess * (c->pivot[axis] - 0.5f);
            const float size = vb.size()[axis];
            if (axis == 0) {
                b.x = center - size * 0.5f;
                b.w = size;
            } else {
                b.y = center - size * 0.5f;
                b.h = size;
            }
        }
    }
    return b;
}

glm::vec2 ScrollRect::CalculateOffset(glm::vec2 delta) const {
    glm::vec2 offset(0.0f);
    if (movementType == MovementType::Unrestricted) {
        return offset;
    }
    const RectF c = ContentBounds();
    const RectF v = ViewBounds();
    // The delta is in anchoredPosition units but is added to view-space bounds, so content and
    // view need the same scale and orientation. For a view spanning 0..400 and content 0..1000, a
    // delta of 30 leaves a gap on the left and gives an offset of -30.
    const glm::vec2 lo = c.min() + delta;
    const glm::vec2 hi = c.max() + delta;
    if (horizontal) {
        if (lo.x > v.min().x) {
            offset.x = v.min().x - lo.x;
        } else if (hi.x < v.max().x) {
            offset.x = v.max().x - hi.x;
        }
    }
    if (vertical) {
        if (hi.y < v.max().y) {
            offset.y = v.max().y - hi.y;
        } else if (lo.y > v.min().y) {
            offset.y = v.min().y - lo.y;
        }
    }
    return offset;
}

float ScrollRect::NormalizedPosition(int axis) const {
    const RectF c = ContentBounds();
    const RectF v = ViewBounds();
    const float hidden = c.size()[axis] - v.size()[axis];
    // Nothing is hidden, so there is no range to divide by; the answer is one end or the other.
    if (hidden <= 0.0f) {
        return v.min()[axis] > c.min()[axis] ? 1.0f : 0.0f;
    }
    return (v.min()[axis] - c.min()[axis]) / hidden;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 p) {
    SetNormalizedPosition(p.x, 0);
    SetNormalizedPosition(p.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
    UiRect* c = content.get();
    if (!c) {
        return;
    }
    const RectF cb = ContentBounds();
    const RectF vb = ViewBounds();
    const float hidden = cb.size()[axis] - vb.size()[axis];
    // Inverse of NormalizedPosition: content 1000 in a view of 400 hides 600, so 0.25 puts the
    // content's low edge 150 below the view's. The value is not clamped, and listeners hear of the
    // move from the next NotifyIfMoved.
    const float wantMin = vb.min()[axis] - value * hidden;
    const float move = wantMin - cb.min()[axis];
    if (std::fabs(move) > 0.01f) {
        c->anchoredPosition[axis] += move;
        velocity_[axis] = 0.0f;
    }
}

void ScrollRect::ScrollIntoView(const UiRect& target) {
    UiRect* c = content.get();
    const UiRect* v = view();
    if (!c || !v || !target.transform().IsChildOf(c->transform())) {
        return;
    }
    // Pending layout must be applied first, or the target would be measured at its old place and
    // size.
    Canvas::UpdateAllCanvases();
    const glm::mat3 toView = glm::inverse(v->localToCanvas()) * target.localToCanvas();
    const RectF t = TransformBounds(toView, target.rect());
    const RectF vb = ViewBounds();
    glm::vec2 move(0.0f);
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical)) {
            continue;
        }
        const float lo = t.min()[axis], hi = t.max()[axis];
        const float viewLo = vb.min()[axis], viewHi = vb.max()[axis];
        // Too large to show whole: its start (left, top) in view.
        if (hi - lo > viewHi - viewLo) {
            move[axis] = axis == 0 ? viewLo - lo : viewHi - hi;
        } else if (lo < viewLo) {
            move[axis] = viewLo - lo;
        } else if (hi > viewHi) {
            // A target at 420..480 in a view spanning 0..400 moves by -80, just enough to show its
            // far edge.
            move[axis] = viewHi - hi;
        }
    }
    if (move == glm::vec2(0.0f)) {
        return;
    }
    if (movementType != MovementType::Unrestricted) {
        // Gives back whatever part of the move would pull the content past its ends.
        move += CalculateOffset(move);
    }
    c->anchoredPosition += move;
    velocity_ = {0.0f, 0.0f};
    NotifyIfMoved();
}

void ScrollRect::SetContentPosition(glm::vec2 position) {
    UiRect* c = content.get();
    if (!c) {
        return;
    }
    // An axis that does not scroll keeps its present position, whatever the caller worked out for
    // it.
    if (!horizontal) {
        position.x = c->anchoredPosition.x;
    }
    if (!vertical) {
        position.y = c->anchoredPosition.y;
    }
    c->anchoredPosition = position;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    // Stops coasting before the drag starts, so old speed does not mix into the speed measured
    // during it.
    velocity_ = {0.0f, 0.0f};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    const UiRect* v = view();
    if (!content || !v) {
        return;
    }
    // From the press, not from where the threshold was crossed: the content stays under the finger.
    const auto local = v->WindowToLocal(e.pressPosition);
    if (!local) {
        return;
    }
    pointerStartLocal_ = *local;
    contentStartPosition_ = content->anchoredPosition;
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    const UiRect* v = view();
    if (!dragging_ || !content || !v) {
        return;
    }
    const auto local = v->WindowToLocal(e.position);
    if (!local) {
        return;
    }
    // Worked out from the drag's start each time rather than added step by step, so the rubber
    // band's shortening does not build up between events.
    glm::vec2 position = contentStartPosition_ + (*local - pointerStartLocal_);
    const glm::vec2 offset = CalculateOffset(position - content->anchoredPosition);
    position += offset;
    // The offset has already put the content back at its limit; subtracting the damped offset lets
    // it out again by less than the finger moved.
    if (movementType == MovementType::Elastic) {
        const RectF vb = ViewBounds();
        if (offset.x != 0.0f) {
            position.x -= RubberDelta(offset.x, vb.w);
        }
        if (offset.y != 0.0f) {
            position.y -= RubberDelta(offset.y, vb.h);
        }
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    // velocity_ is kept, so LateUpdate can coast from it.
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    UiRect* c = content.get();
    if (!c) {
        return;
    }
    const float amount = e.scrollDelta * scrollSensitivity;
    // Wheel up shows what lies above; a row alone scrolls forwards with the wheel turned down.
    const glm::vec2 delta = horizontal && !vertical ? glm::vec2(amount, 0.0f) : glm::vec2(0.0f, -amount);
    glm::vec2 position = c->anchoredPosition + delta;
    // Only Clamped stops here; Elastic may overshoot and is sprung back by LateUpdate.
    if (movementType == MovementType::Clamped) {
        position += CalculateOffset(position - c->anchoredPosition);
    }
    SetContentPosition(position);
    // Lasts until the end of the next LateUpdate that runs in full, where it makes the spring
    // three times slower.
    scrolling_ = true;
}

void ScrollRect::LateUpdate() {
    UiRect* c = content.get();
    if (!c) {
        return;
    }
    const float dt = Time::deltaTime();
    // Without elapsed time there is no speed to measure, and the division by dt below would fail.
    if (dt <= 0.0f) {
        return;
    }
    const glm::vec2 offset = CalculateOffset({0.0f, 0.0f});
    if (!dragging_ && (offset != glm::vec2(0.0f) || velocity_ != glm::vec2(0.0f))) {
        glm::vec2 position = c->anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType == MovementType::Elastic && offset[axis] != 0.0f) {
                float speed = velocity_[axis];
                const float smooth = scrolling_ ? elasticity * 3.0f : elasticity;
                position[axis] = SmoothDamp(c->anchoredPosition[axis],
                                            c->anchoredPosition[axis] + offset[axis], speed, smooth, dt);
                // Speeds under 1 unit per second count as rest, here and when coasting, so the
                // movement comes to an end.
                velocity_[axis] = std::fabs(speed) < 1.0f ? 0.0f : speed;
            } else if (inertia) {
                // The power makes the slowdown independent of frame rate: at 0.135, a speed of
                // 1000 falls to 135 after one second however many frames that took.
                velocity_[axis] *= std::pow(decelerationRate, dt);
                if (std::fabs(velocity_[axis]) < 1.0f) {
                    velocity_[axis] = 0.0f;
                }
                position[axis] += velocity_[axis] * dt;
            } else {
                velocity_[axis] = 0.0f;
            }
        }
        if (movementType == MovementType::Clamped) {
            position += CalculateOffset(position - c->anchoredPosition);
        }
        SetContentPosition(position);
    }
    // Blends in the content's speed since the last recorded position, with weight dt * 10 (about
    // 0.17 at 60 frames per second, 1 from 0.1 s up). Holding still before release therefore lets
    // the speed die away. This must come before NotifyIfMoved, which overwrites prevPosition_.
    if (dragging_ && inertia) {
        const glm::vec2 newVelocity = (c->anchoredPosition - prevPosition_) / dt;
        velocity_ += (newVelocity - velocity_) * std::min(1.0f, dt * 10.0f);
    }
    NotifyIfMoved();
    scrolling_ = false;
}

void ScrollRect::NotifyIfMoved() {
    const RectF cb = ContentBounds();
    const RectF vb = ViewBounds();
    const glm::vec2 position = content ? content->anchoredPosition : glm::vec2(0.0f);
    // Bounds are compared as well as position, so resizing the view or content also notifies.
    if (cb == prevContentBounds_ && vb == prevViewBounds_ && position == prevPosition_) {
        return;
    }
    // Stored before the signal fires, so a listener that scrolls again is compared with the new
    // state.
    prevContentBounds_ = cb;
    prevViewBounds_ = vb;
    prevPosition_ = position;
    onValueChanged.Invoke(normalizedPosition());
}

}  // namespace pm::ui
