// Draws a sprite in the world with its object's full transform (mirror, rotation, scale).
// World sprites are drawn in ascending sorting order; equal orders keep creation order.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/core/Inspectable.h"
#include "platform/render/Color.h"
#include "platform/render/Sprite.h"

namespace pm {

class SpriteRenderer : public Component, public Inspectable {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white;
    int sortingOrder = 0;
    // When set, the sprite is stretched to this size in local units instead of its own size.
    std::optional<glm::vec2> drawSize;

    // Corners in world space: bottom-left, bottom-right, top-right, top-left of the sprite.
    std::array<glm::vec3, 4> WorldCorners() const;
    std::optional<ScreenRect> screenRect() const override;

    // Every SpriteRenderer that is drawn (active, enabled, with a sprite), sorted for drawing.
    static std::vector<SpriteRenderer*> DrawList();
    // The same into `out` (cleared first), so a renderer can reuse one vector every frame.
    static void DrawList(std::vector<SpriteRenderer*>& out);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct SpriteRegistry;
    std::uint64_t creationIndex_ = 0;
    int registryIndex_ = -1;  // place in the registry of drawn sprites, -1 when not in it
};

}  // namespace pm
