// Where the selected-picture panel draws its cut preview: the lines between the pieces the
// chosen division gives, laid over the picture widget. Pure arithmetic, so it is testable
// without a scene.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Random.h"

namespace pm {

struct CutLine {
    bool vertical = false;
    bool flipped = false;  // mirrored across its length (x for vertical lines, y for horizontal)
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 size{0.0f};
};

// Vertical lines sit under a top-left anchor with their pivot at their bottom middle (position
// (j × cw, −(r + 1) × rh) draws the line of row r between columns j − 1 and j); horizontal lines
// under a bottom-left anchor with their pivot at their left middle. The rows are the board's
// (BoardRows), so the preview draws the cut the game will make. `verticalAspect` is the
// vertical template's width / height, which sets both lines' thickness.
std::vector<CutLine> CutPreviewLines(int pictureWidth, int pictureHeight, int across, glm::vec2 widgetSize,
                                     float verticalAspect, Random& random);

}  // namespace pm
