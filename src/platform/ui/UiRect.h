// The layout rectangle of a UI object: anchors in the parent's rectangle, a pivot, a position
// and a size, all in canvas units (see UiGeometry.h).
//
// A UI object's Transform carries its place in the hierarchy (children are laid out in their
// parent's rectangle and drawn after it), its local scale and its z rotation, both applied about
// the pivot. The Transform's position is not used: the UiRect is the one home of a widget's
// place. Objects without a UiRect between two rects are skipped, as if their children hung from
// the nearest rect above.
//
// Rectangles are worked out from these fields whenever they are asked for, so a change shows at
// once; only layout groups and fitters (UiLayout.h) wait for Canvas::UpdateAllCanvases().
#pragma once

#include <array>
#include <optional>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/core/Inspectable.h"
#include "platform/ui/UiGeometry.h"

namespace pm::ui {

class Canvas;

enum class RectEdge { Left, Right, Bottom, Top };

class UiRect : public Component, public Inspectable {
public:
    // Fractions of the parent's rectangle; equal min and max pin a point, different ones stretch.
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    // Fraction of this rectangle that sits at the anchored position; scale and rotation pivot here.
    glm::vec2 pivot{0.5f, 0.5f};
    // The pivot's offset from the anchor reference point (canvas units).
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    // Size minus the anchors' span: the size itself when the anchors meet.
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // Edges relative to the anchors: lower-left and upper-right corners.
    glm::vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    glm::vec2 offsetMax() const { return anchoredPosition + sizeDelta * (glm::vec2(1.0f) - pivot); }
    // Move one corner and keep the other where it is.
    void SetOffsetMin(glm::vec2 value);
    void SetOffsetMax(glm::vec2 value);
    void SetAnchors(glm::vec2 min, glm::vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    // Stretches over the parent, inset by `left, bottom, right, top`.
    void Stretch(float left = 0.0f, float bottom = 0.0f, float right = 0.0f, float top = 0.0f);
    // Pins the anchors and pivot to one point of the parent, with this size and offset.
    void Pin(glm::vec2 anchorAndPivot, glm::vec2 position, glm::vec2 size);

    // Sets the size along `axis` (0 = x, 1 = y) keeping the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);
    // Anchors this rectangle to one edge of the parent, `inset` from it, with `size` along it.
    void SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);

    // --- Worked-out geometry --------------------------------------------------------------
    // This rectangle in its own local space (origin at the pivot), canvas units.
    RectF rect() const;
    glm::vec2 size() const { return rect().size(); }
    // Local space → canvas space, through every ancestor's placement, scale and rotation.
    glm::mat3 localToCanvas() const;
    // The axis-aligned bounds in canvas units.
    RectF canvasBounds() const { return TransformBounds(localToCanvas(), rect()); }
    // The pivot in canvas units. Setting it moves the rectangle (through anchoredPosition) so its
    // pivot lands there: a way to send one widget to another widget's place.
    glm::vec2 canvasPosition() const;
    void SetCanvasPosition(glm::vec2 position);

    // Local space ↔ window pixels (top-left origin). Null when this rect is on no canvas.
    std::optional<glm::vec2> WindowToLocal(glm::vec2 windowPx) const;
    std::optional<glm::vec2> LocalToWindow(glm::vec2 local) const;

    // The window rectangle (axis-aligned bounds, top-left origin) while on an active canvas.
    std::optional<ScreenRect> screenRect() const override;

    // The root canvas this rect belongs to, or null.
    Canvas* canvas() const;
    // The nearest rect above this one, or null for a canvas or a loose rect.
    UiRect* parentRect() const;

    // The placement of this rect inside a parent rectangle given in the parent's local space.
    struct Placement {
        RectF local;              // this rect, origin at its own pivot
        glm::vec2 pivotInParent;  // where the pivot sits in the parent's local space
    };
    Placement PlaceIn(const RectF& parentLocal) const;
    // The matrix from own local space to the parent's local space for a placement (translation, rotation,
    // scale).
    glm::mat3 LocalMatrix(const Placement& placement) const;
};

// The UiRect of an object, added when it has none.
UiRect& EnsureRect(GameObject& object);

}  // namespace pm::ui
