// A sprite: a rectangle of a texture with a pivot, measured in world units through its
// pixels-per-unit.
#pragma once

#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/render/Texture.h"

namespace pm {

struct PixelRect {
    int x = 0;  // from the texture's left edge
    int y = 0;  // from the texture's bottom row
    int w = 0;
    int h = 0;
};

struct Sprite {
    std::shared_ptr<Texture> texture;
    PixelRect rect;
    glm::vec2 pivot{0.5f, 0.5f};  // fraction of the rectangle, from its bottom-left corner
    float pixelsPerUnit = 100.0f;
    // 9-slice insets in texture pixels (left, bottom, right, top): the corners keep their size
    // when a UI image stretches the sprite. Zero means the sprite stretches as a whole.
    glm::vec4 border{0.0f};
    std::string name;

    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, PixelRect rect,
                                          glm::vec2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f) {
        auto s = std::make_shared<Sprite>();
        s->texture = std::move(texture);
        s->rect = rect;
        s->pivot = pivot;
        s->pixelsPerUnit = pixelsPerUnit;
        return s;
    }
    // The whole texture, pivot at the centre.
    static std::shared_ptr<Sprite> Whole(std::shared_ptr<Texture> texture, float pixelsPerUnit = 100.0f) {
        PixelRect r{0, 0, texture ? texture->width() : 0, texture ? texture->height() : 0};
        return Create(std::move(texture), r, {0.5f, 0.5f}, pixelsPerUnit);
    }

    // Size in world units at scale 1.
    glm::vec2 sizeUnits() const {
        return {static_cast<float>(rect.w) / pixelsPerUnit, static_cast<float>(rect.h) / pixelsPerUnit};
    }
};

}  // namespace pm
