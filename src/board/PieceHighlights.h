// What each shape variant does to a piece's four highlight sprites: which sprite a side shows,
// where it sits and how it is turned, scaled and coloured, in the piece's local frame (mirrored
// vertically, so a negative y is up in the world). The component that owns the sprites applies it.
#pragma once

#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace pm {

enum class HighlightSprite {
    Unchanged,  // keep the sprite the highlight has
    Outer,      // the variant's `outerHightlight` (a tab)
    Inner,      // its `innerHighlight` (a blank)
    Flat,       // its `flatHighlight` (a straight side)
};

// Every field that is empty leaves the highlight's own value alone.
struct HighlightChange {
    HighlightSprite sprite = HighlightSprite::Unchanged;
    std::optional<glm::vec2> localPosition;  // local z becomes 0
    std::optional<float> localAngleDeg;      // about z
    std::optional<glm::vec3> localScale;
    std::optional<glm::vec4> colour;  // RGBA, 0..1
};

// The change for highlight `side` (0 up, 1 right, 2 down, 3 left) of a piece of variant `variantIndex`
// whose edge state on that side is `state`. The right and down highlights get a black shade of
// alpha 0.5; variants 2 and 3 make the other two white with alpha 0.5. A state other than 1, -1
// or 0 changes only the colour. Variant 4 changes nothing.
[[nodiscard]] HighlightChange HighlightForSide(int variantIndex, int side, std::int32_t state);

}  // namespace pm
