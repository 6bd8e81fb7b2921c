/*
 * Turns a picture's size and a piece count into a row count, then into one line for each inner
 * edge of the piece grid. The row count comes first, and zero rows ends the work before anything
 * is divided by it. Vertical lines are emitted before horizontal ones, and each takes one random
 * draw for its flip, so a change of order changes the pattern a given seed yields.
 */
#include "menu/CutPreview.h"

#include <cmath>

namespace pm {

int PreviewRows(int pictureWidth, int pictureHeight, int across) {
    if (across <= 0 || pictureWidth <= 0 || pictureHeight <= 0) {
        return 0;
    }
    const float cell = static_cast<float>(pictureWidth) / static_cast<float>(across);
    int rows = static_cast<int>(static_cast<float>(pictureHeight) / cell);
    // A 1000 × 700 picture cut 4 across has 250-pixel cells: 2 whole rows, and the 200 left over
    // exceeds 125, so 3 rows.
    if (std::fmod(static_cast<float>(pictureHeight), cell) > cell * 0.5f) {
        ++rows;
    }
    return rows;
}

std::vector<CutLine> CutPreviewLines(int pictureWidth, int pictureHeight, int across, glm::vec2 widgetSize,
                                     float verticalAspect, Random& random) {
    std::vector<CutLine> lines;
    const int rows = PreviewRows(pictureWidth, pictureHeight, across);
    if (rows <= 0) {
        return lines;
    }
    const float rowHeight = widgetSize.y / static_cast<float>(rows);
    const float columnWidth = widgetSize.x / static_cast<float>(across);
    for (int r = 0; r < rows; ++r) {
        for (int j = 1; j < across; ++j) {
            CutLine line;
            line.vertical = true;
            line.flipped = random.Range(0, 2) == 1;
            line.size = {rowHeight * verticalAspect, rowHeight};
            // On a 400 × 300 widget with 4 × 3 pieces, r = 0 and j = 1 give (100, -100), the
            // bottom of the first row.
            line.anchoredPosition = {static_cast<float>(j) * columnWidth,
                                     -static_cast<float>(r + 1) * rowHeight};
            lines.push_back(line);
        }
    }
    for (int k = 0; k < across; ++k) {
        for (int j = 0; j <= rows - 2; ++j) {
            CutLine line;
            line.flipped = random.Range(0, 2) == 1;
            line.size = {columnWidth, columnWidth * verticalAspect};
            line.anchoredPosition = {static_cast<float>(k) * columnWidth,
                                     static_cast<float>(j + 1) * rowHeight};
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace pm
