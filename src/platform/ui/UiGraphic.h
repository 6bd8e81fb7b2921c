// The base of every UI component that draws: a colour, whether it takes pointer hits, and the
// triangles it contributes, built in its rect's local space each time the canvas is drawn.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/render/Color.h"
#include "platform/ui/UiGeometry.h"

namespace pm {
class Texture;
}

namespace pm::ui {

class UiRect;

struct UiVertex {
    glm::vec2 position{0.0f};  // the rect's local space, canvas units
    glm::vec2 uv{0.0f};        // texture fractions counted from the texture's bottom-left
    Color color = Color::white;
};

struct UiMesh {
    std::vector<UiVertex> vertices;
    std::vector<int> indices;
    // Shift the whole mesh so its first vertex lands on a whole window pixel (crisp text).
    bool pixelSnap = false;

    // A rectangle with texture fractions uvMin at its lower-left and uvMax at its upper-right.
    void AddQuad(const RectF& r, glm::vec2 uvMin, glm::vec2 uvMax, Color color = Color::white);
    // A convex polygon, as a fan from its first vertex.
    void AddConvex(const std::vector<UiVertex>& polygon);
    bool empty() const { return indices.empty(); }
};

// What a graphic may need to know about the canvas it is drawn on.
struct DrawContext {
    float scaleFactor = 1.0f;  // window pixels per canvas unit
    float referencePixelsPerUnit = 100.0f;
};

inline Color Modulate(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

class Graphic : public Component {
public:
    Color color = Color::white;
    // Whether pointer raycasts stop at this graphic.
    bool raycastTarget = true;
    // A second colour multiplied in when drawn, owned by the selectable that drives this graphic
    // (press and hover transitions), so game code can set `color` freely.
    Color tint = Color::white;

    UiRect* rectTransform() const;

    // Appends this graphic's triangles for its rectangle `rect` (own local space).
    virtual void Populate(UiMesh& mesh, const RectF& rect, const DrawContext& context) = 0;
    // The texture the triangles sample; null draws plain colour.
    virtual const Texture* texture() const { return nullptr; }
    // Whether a point of the local space counts as a hit (inside the rect by default).
    virtual bool HitTest(glm::vec2 local, const RectF& rect) const { return rect.Contains(local); }

protected:
    void Awake() override;
};

}  // namespace pm::ui
