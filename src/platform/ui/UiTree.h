// One walk over a canvas's objects in drawing order, shared by the renderer and the raycaster so
// both agree on placement, canvas-group alpha, input blocking and clipping.
#pragma once

#include <functional>
#include <optional>

#include <glm/mat3x3.hpp>

#include "platform/ui/UiGeometry.h"

namespace pm {
class GameObject;
}

namespace pm::ui {

class Canvas;
class UiRect;

struct UiNode {
    GameObject* object = nullptr;
    UiRect* rect = nullptr;    // this object's rect, or the nearest one above it
    RectF localRect;           // rect's rectangle in its local space
    glm::mat3 toCanvas{1.0f};  // rect's local space → canvas units
    float alpha = 1.0f;        // product of the canvas groups at and above
    bool blocksRaycasts = true;
    bool interactable = true;
    std::optional<RectF> clip;  // canvas units: the masks above this object, intersected
};

// Visits the active objects under a root canvas (the canvas first), parents before children and
// children in order. Returning false from `visit` skips that object's descendants.
void WalkCanvas(Canvas& canvas, const std::function<bool(const UiNode&)>& visit);

}  // namespace pm::ui
