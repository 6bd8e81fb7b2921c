/*
 * Computes where a widget lies from its anchors, pivot, position and size, and solves the reverse:
 * the field values that give a wanted edge, size or place. PlaceIn turns the fields into a
 * rectangle inside a given parent rectangle, and LocalMatrix turns that placement into a
 * transform. rect() and localToCanvas() recurse through parentRect() until they reach a root
 * canvas, which supplies its own size, or a rect with no parent. The window conversions go through
 * localToCanvas() and then the root Canvas. Nothing is cached, so each call walks the ancestors
 * again.
 */
#include "platform/ui/UiRect.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/UiCanvas.h"

namespace pm::ui {

namespace {

// glm stores matrices by column, so the offset belongs in the third one.
glm::mat3 Translation(glm::vec2 t) {
    glm::mat3 m(1.0f);
    m[2] = glm::vec3(t, 1.0f);
    return m;
}

}  // namespace

UiRect& EnsureRect(GameObject& object) {
    if (UiRect* r = object.GetComponent<UiRect>()) {
        return *r;
    }
    return object.AddComponent<UiRect>();
}

// The pivot takes only part of the shift, which keeps offsetMax() unchanged. With pivot 0.5, size
// 100 and position 0, moving the minimum from -50 to -30 gives size 80 and position 10, so the
// maximum stays at 50.
void UiRect::SetOffsetMin(glm::vec2 value) {
    const glm::vec2 offset = value - offsetMin();
    sizeDelta -= offset;
    anchoredPosition += offset * (glm::vec2(1.0f) - pivot);
}

void UiRect::SetOffsetMax(glm::vec2 value) {
    const glm::vec2 offset = value - offsetMax();
    sizeDelta += offset;
    anchoredPosition += offset * pivot;
}

void UiRect::Stretch(float left, float bottom, float right, float top) {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    // Offsets are measured from the anchors, so the anchors have to be set first. Stretch(10, 0,
    // 20, 0) ends with sizeDelta.x = -30, which is 170 wide in a parent 200 wide.
    SetOffsetMin({left, bottom});
    SetOffsetMax({-right, -top});
}

void UiRect::Pin(glm::vec2 anchorAndPivot, glm::vec2 position, glm::vec2 size) {
    anchorMin = anchorMax = pivot = anchorAndPivot;
    anchoredPosition = position;
    sizeDelta = size;
}

void UiRect::SetSizeWithCurrentAnchors(int axis, float size) {
    const UiRect* parent = parentRect();
    const float parentSize = parent ? parent->rect().size()[axis] : 0.0f;
    // The anchors already contribute their span of the parent. For a size of 300 in a parent of
    // 400 with anchors at 0.25 and 0.75, sizeDelta becomes 300 - 200 = 100.
    sizeDelta[axis] = size - parentSize * (anchorMax[axis] - anchorMin[axis]);
}

void UiRect::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
    const int axis = (edge == RectEdge::Left || edge == RectEdge::Right) ? 0 : 1;
    const bool fromMax = edge == RectEdge::Right || edge == RectEdge::Top;
    const float anchor = fromMax ? 1.0f : 0.0f;
    anchorMin[axis] = anchorMax[axis] = anchor;
    sizeDelta[axis] = size;
    // The position is that of the pivot, not of the edge. Right edge, inset 10, size 50, pivot 0.5
    // gives -10 - 25 = -35, which puts the right side at -10.
    anchoredPosition[axis] = fromMax ? -inset - size * (1.0f - pivot[axis]) : inset + size * pivot[axis];
}

UiRect* UiRect::parentRect() const {
    if (Canvas* c = gameObject().GetComponent<Canvas>(); c && c->isRootCanvas()) {
        return nullptr;
    }
    for (Transform* t = transform().parent(); t; t = t->parent()) {
        if (UiRect* r = t->gameObject().GetComponent<UiRect>()) {
            return r;
        }
    }
    return nullptr;
}

Canvas* UiRect::canvas() const {
    Canvas* root = nullptr;
    for (Transform* t = &transform(); t; t = t->parent()) {
        if (Canvas* c = t->gameObject().GetComponent<Canvas>()) {
            // Overwritten on the way up, so the outermost canvas wins over nested ones.
            root = c;
        }
    }
    return root;
}

UiRect::Placement UiRect::PlaceIn(const RectF& parentLocal) const {
    const glm::vec2 lo = parentLocal.min() + anchorMin * parentLocal.size() + offsetMin();
    const glm::vec2 hi = parentLocal.min() + anchorMax * parentLocal.size() + offsetMax();
    const glm::vec2 size = hi - lo;
    Placement p;
    p.pivotInParent = lo + pivot * size;
    p.local = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    return p;
}

glm::mat3 UiRect::LocalMatrix(const Placement& placement) const {
    const Transform& t = transform();
    const float angleRad = glm::radians(Transform::AngleZOf(t.localRotation()));
    const float c = std::cos(angleRad);
    const float s = std::sin(angleRad);
    const glm::vec2 scale(t.localScale().x, t.localScale().y);
    glm::mat3 m(1.0f);
    // The columns apply scale first, then rotation, then the move to the pivot's place, so neither
    // scale nor rotation shifts the pivot.
    m[0] = glm::vec3(c * scale.x, s * scale.x, 0.0f);
    m[1] = glm::vec3(-s * scale.y, c * scale.y, 0.0f);
    m[2] = glm::vec3(placement.pivotInParent, 1.0f);
    return m;
}

RectF UiRect::rect() const {
    if (Canvas* c = gameObject().GetComponent<Canvas>(); c && c->isRootCanvas()) {
        const glm::vec2 size = c->size();
        return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    }
    const UiRect* parent = parentRect();
    return PlaceIn(parent ? parent->rect() : RectF{}).local;
}

glm::mat3 UiRect::localToCanvas() const {
    if (Canvas* c = gameObject().GetComponent<Canvas>(); c && c->isRootCanvas()) {
        // Puts the canvas origin at the lower-left corner: the rect's minimum, -pivot * size, maps
        // to zero.
        return Translation(pivot * c->size());
    }
    const UiRect* parent = parentRect();
    if (!parent) {
        return LocalMatrix(PlaceIn(RectF{}));
    }
    return parent->localToCanvas() * LocalMatrix(PlaceIn(parent->rect()));
}

glm::vec2 UiRect::canvasPosition() const {
    return Apply(localToCanvas(), {0.0f, 0.0f});
}

void UiRect::SetCanvasPosition(glm::vec2 position) {
    const UiRect* parent = parentRect();
    const glm::mat3 parentToCanvas = parent ? parent->localToCanvas() : glm::mat3(1.0f);
    const glm::vec2 inParent = Apply(glm::inverse(parentToCanvas), position);
    const glm::vec2 now = PlaceIn(parent ? parent->rect() : RectF{}).pivotInParent;
    // pivotInParent follows anchoredPosition one for one, so adding the difference is enough and
    // the anchors and size stay as they are.
    anchoredPosition += inParent - now;
}

std::optional<glm::vec2> UiRect::WindowToLocal(glm::vec2 windowPx) const {
    const Canvas* c = canvas();
    if (!c) {
        return std::nullopt;
    }
    const glm::mat3 m = localToCanvas();
    // The determinant is the product of the x and y scales along the chain; near zero the matrix
    // has no usable inverse.
    if (std::fabs(glm::determinant(m)) < 1e-12f) {
        return std::nullopt;  // scaled to nothing
    }
    return Apply(glm::inverse(m), c->WindowToCanvas(windowPx));
}

std::optional<glm::vec2> UiRect::LocalToWindow(glm::vec2 local) const {
    const Canvas* c = canvas();
    if (!c) {
        return std::nullopt;
    }
    return c->CanvasToWindow(Apply(localToCanvas(), local));
}

std::optional<ScreenRect> UiRect::screenRect() const {
    const Canvas* c = canvas();
    if (!c || !gameObject().activeInHierarchy() || !c->isActiveAndEnabled()) {
        return std::nullopt;
    }
    return c->CanvasToWindow(canvasBounds());
}

}  // namespace pm::ui
