/*
 * Turns a picture's size and the chosen number of columns into line rectangles for the preview.
 * The row count fixes the cell size, then one pass makes the vertical lines and a second the
 * horizontal ones, each drawing one random value for its mirroring.
 */
#include "menu/CutPreview.h"

#include "board/BoardLayout.h"

namespace pm {

std::vector<CutLine> CutPreviewLines(int pictureWidth, int pictureHeight, int across, glm::vec2 widgetSize,
                                     float verticalAspect, Random& random) {
    std::vector<CutLine> lines;
    const int rows = BoardRows(pictureWidth, pictureHeight, across);
    // Leaves before the division by `rows` below.
    if (rows <= 0) {
        return lines;
    }
    const float rowHeight = widgetSize.y / static_cast<float>(rows);
    const float columnWidth = widgetSize.x / static_cast<float>(across);
    for (int r = 0; r < rows; ++r) {
        // Only inner borders get lines: 3 columns and 2 rows give 4 vertical and 3 horizontal
        // ones.
        for (int j = 1; j < across; ++j) {
            CutLine line;
            line.vertical = true;
            line.flipped = random.Range(0, 2) == 1;
            line.size = {rowHeight * verticalAspect, rowHeight};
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
