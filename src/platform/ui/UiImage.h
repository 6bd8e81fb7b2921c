// Pictures on a canvas: Image draws a sprite (whole, 9-sliced, partly filled), RawImage draws a
// texture region.
#pragma once

#include <memory>

#include "platform/render/Sprite.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiLayout.h"

namespace pm::ui {

class Image : public Graphic, public ILayoutElement {
public:
    enum class Type {
        Simple,  // the sprite stretched over the rect
        Sliced,  // corners keep their size (the sprite's border), edges and centre stretch
    };
    enum class FillMethod { None, Horizontal, Vertical, Radial360 };

    // Null draws a plain rectangle in `color`.
    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    // Simple images only: fit the sprite's aspect inside the rect, centred.
    bool preserveAspect = false;
    bool fillCenter = true;  // sliced: draw the middle piece
    // Part of the picture shown, for progress bars, switches and timers; works on both types.
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;  // 0..1
    // Where filling starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;  // Radial360
    // Draws the sprite's border this many times thinner (a sharper sprite for the same corners).
    float pixelsPerUnitMultiplier = 1.0f;

    void Populate(UiMesh& mesh, const RectF& rect, const DrawContext& context) override;
    const Texture* texture() const override { return sprite ? sprite->texture.get() : nullptr; }

    // The sprite's size in canvas units (its pixels at the reference pixels-per-unit).
    glm::vec2 nativeSize() const;
    void SetNativeSize();

    LayoutSizes layoutSizes(int axis) const override;

private:
    // The sprite's quads over `drawRect`, with the fill applied.
    void BuildMesh(UiMesh& mesh, const RectF& drawRect, float referencePixelsPerUnit) const;
};

// A soft shadow under a rounded panel: a sliced blurred sprite (Art::SoftShadow) drawn around the
// rect, shifted. Put it before the panel's Image on the same object so it is drawn first. It is
// no Image, so GetComponent<Image>() still finds the panel.
class Shadow : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    float spread = 24.0f;           // how far the blur reaches past the rect, canvas units
    glm::vec2 offset{0.0f, -8.0f};  // canvas units

    Shadow();
    void Populate(UiMesh& mesh, const RectF& rect, const DrawContext& context) override;
    const Texture* texture() const override { return sprite ? sprite->texture.get() : nullptr; }
};

class RawImage : public Graphic {
public:
    // Null draws nothing (a picture not loaded yet leaves a gap, not a white box).
    std::shared_ptr<Texture> textureRef;
    // Texture fractions shown, from the bottom-left: (x, y, width, height).
    RectF uvRect{0.0f, 0.0f, 1.0f, 1.0f};

    void Populate(UiMesh& mesh, const RectF& rect, const DrawContext& context) override;
    const Texture* texture() const override { return textureRef.get(); }
};

}  // namespace pm::ui
