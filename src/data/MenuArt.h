// Art drawn for the menu at start-up: the four piece shapes as small pieces, and the cut
// preview's line with its tab.
#pragma once

#include <memory>

#include <glm/vec2.hpp>

#include "platform/render/Color.h"
#include "platform/render/Sprite.h"

namespace pm::MenuArt {

// One piece of shape `variant` (0 to 3) with a tab on two sides and a blank on the other two,
// filled with `color`, about `sizePx` pixels across. Made once per variant and colour.
std::shared_ptr<Sprite> ShapeIcon(int variant, Color32 color, int sizePx);
// A cut line with a tab, `lengthPx` long: vertical with the tab to the right, or horizontal with
// the tab upwards. `pivot` (0..1 of the sprite) is the line's start, where the line sits.
struct CutLineArt {
    std::shared_ptr<Sprite> sprite;
    glm::vec2 pivot{0.0f};
    glm::vec2 sizePx{0.0f};
};
CutLineArt CutLine(int lengthPx, bool horizontal);

}  // namespace pm::MenuArt
