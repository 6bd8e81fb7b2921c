// The small drawing interface the world and UI renderers draw through. The SDL renderer is
// its implementation; every draw is a list of textured, tinted triangles in window pixels.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Inspectable.h"
#include "platform/render/Color.h"

namespace pm {

class Texture;

struct Vertex {
    glm::vec2 position{0.0f};    // window pixels, origin at the top-left corner
    Color color = Color::white;  // multiplied with the texture (straight alpha)
    glm::vec2 uv{0.0f};          // 0..1; v = 0 is the texture's top row as drawn
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // `texture` null draws the vertex colours alone. Rows are stored bottom-up in a Texture;
    // the device flips them, so uv (0, 0) is the top-left of the picture as seen.
    virtual void DrawTriangles(const Texture* texture, const std::vector<Vertex>& vertices,
                               const std::vector<int>& indices) = 0;
    // Drawing is clipped to `rect` (window pixels, top-left origin) until cleared.
    virtual void SetClip(std::optional<ScreenRect> rect) = 0;
    // Fills the whole target with `color`, replacing what was there (no blending). The default
    // draws one window-sized quad, which blends; devices that can clear do so instead.
    // Draws everything queued so far. A device may queue draws until then (the software renderer
    // does, to make a frame's resampled copies on several cores at once), so every texture drawn
    // must live until the next Submit. The world renderer submits after the world and after the
    // passes; a device also submits on its own before it shows or reads a frame.
    virtual void Submit() {}
    virtual void Clear(Color color) {
        const float w = static_cast<float>(width());
        const float h = static_cast<float>(height());
        DrawTriangles(nullptr, {{{0, 0}, color}, {{w, 0}, color}, {{w, h}, color}, {{0, h}, color}},
                      {0, 1, 2, 0, 2, 3});
    }
};

// Passes drawn with the world, in ascending order: those of negative order before the world
// sprites (backdrops), the others after them (the UI canvases register one of each).
namespace RenderPasses {
using Pass = std::function<void(RenderDevice&)>;
int Add(int order, Pass pass);
void Remove(int token);
void DrawUnderWorld(RenderDevice& device);
void DrawOverWorld(RenderDevice& device);
}  // namespace RenderPasses

}  // namespace pm
