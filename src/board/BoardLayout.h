// The arithmetic of a board: edge states, the grid of cells and the camera size that frames it,
// the picture margins of each piece's texture block, and the scatter slots. Free functions with
// no scene objects, so the board's numbers can be checked headless.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "board/BoardWidths.h"
#include "platform/core/Random.h"
#include "platform/render/Color.h"
#include "saves/SaveStruct.h"

namespace pm {

// Side indices of an edge-state array. In the world: 0 up, 1 right, 2 down, 3 left.
inline constexpr int kSideUp = 0;
inline constexpr int kSideRight = 1;
inline constexpr int kSideDown = 2;
inline constexpr int kSideLeft = 3;
inline constexpr int kSideCount = 4;

// EdgeStateArray and EdgeStates (shared between board, pieces and the saved record) come
// from the saved record's header.

// Edge states for a fresh board of `devision` columns by `devisionHeight` rows, indexed by piece
// id (row * devision + column, row 0 at the bottom). Border sides are 0; the two sides of every
// inner edge hold opposite values. Random draws happen per piece in id order, the up side first,
// then the right side, each a Range(0, 2) mapped through {1, -1}.
std::vector<EdgeStates> GenerateStates(int devision, int devisionHeight, Random& random);

// The board grid of one picture: 1-unit cells centred on the world origin.
struct BoardGrid {
    int devision = 0;               // columns
    int devisionHeight = 0;         // rows
    glm::vec2 startPoint{0.0f};     // world centre of cell (0, 0)
    float orthographicSize = 0.0f;  // camera half height, world units
    int cellPixelWidth = 0;         // pw: picture width / devision, truncated
    int cellPixelHeight = 0;        // ph: picture height / devisionHeight, truncated (0 with no rows)
};

// Rows of a picture cut `devision` across: the height in whole cells of the truncated cell width,
// plus one when the float remainder by the untruncated width is more than half a cell. 32-bit
// float arithmetic as the game has always done it (1024 px cut 10 gets 11 rows). The one rule for
// the board and the menu's cut preview; 0 for a picture narrower than `devision` pixels.
[[nodiscard]] int BoardRows(int pictureWidth, int pictureHeight, int devision);

// Rows, start point, camera size and cell pixel size for a picture cut `devision` across, seen
// by a camera of aspect `cameraAspect` (width / height). Everything is 32-bit float arithmetic
// as the game has always done it; the row count depends on it (1024 px cut 10 gets 11 rows).
// A picture narrower than `devision` pixels, or with no rows, gives an empty grid (no rows).
[[nodiscard]] BoardGrid CalculateDevisions(int pictureWidth, int pictureHeight, int devision,
                                           float cameraAspect);

// Pieces are opaque (their texture blocks are RGB): a transparent picture is laid on this neutral
// grey before it is cut.
inline constexpr Color32 kPictureBackdrop{128, 128, 128, 255};

// What a board must be for the game to play it; one rule for the menu, the command line and the
// builder. Pieces need picture pixels to show: a cell of a pixel or two (or none, which the grid
// arithmetic gives for small pictures) draws an empty or unrecognisable board. A picture four
// times as tall as wide at 14 across gives 56 rows, and anything past that (a 14 x 8192 strip
// makes 114,688 pieces) takes minutes and gigabytes to build and cannot be played on a screen.
// The piece cap is the widest board offered at its most rows: 14 x 56 = 784 on a phone,
// 40 x 56 = 2,240 on the desktop (a photograph at 40 across has 1,200 pieces, a portrait one 2,120).
inline constexpr int kMinCellPixels = 8;  // smallest piece, in picture pixels, either way
inline constexpr int kMaxBoardRows = 56;  // rows of pieces

[[nodiscard]] constexpr int MaxBoardPieces(bool desktop = kDesktopBoards) {
    return MaxOfferedDevision(desktop) * kMaxBoardRows;
}

// Empty when `devision` across a pictureWidth x pictureHeight picture gives a board within the
// limits above; otherwise the reason in full (what is wrong and the limit), for the log.
[[nodiscard]] std::optional<std::string> BoardRefusal(int pictureWidth, int pictureHeight, int devision,
                                                      bool desktop = kDesktopBoards);
// The same refusal told to the player: a key of the localization table (localization/Notices.h).
[[nodiscard]] std::optional<std::string_view> BoardRefusalNotice(int pictureWidth, int pictureHeight,
                                                                 int devision, bool desktop = kDesktopBoards);

// Why a saved record cannot be continued on the board its picture gives, in both forms: in full
// for the log, and the player's key (localization/Notices.h).
struct SavedBoardRefusal {
    std::string words;
    std::string_view notice;
};
// Farther than this from the board's centre no piece can be dragged (world units; the largest
// board is 40 x 56): a saved place beyond it is damage, and could never be joined.
inline constexpr float kMaxSavedPlace = 100000.0f;
// Empty when the record can be continued on a pictureWidth x pictureHeight picture (as it is cut):
// the board of its `devisions` is one the game plays (BoardRefusal); `states`, `puzzleList` and
// `rotationList` (when present) hold an entry for every piece; every edge state is -1, 0 or 1;
// every place and angle is a finite number and every place within kMaxSavedPlace. Entries past
// the board's pieces are not used and not checked. The words say which list or which piece is wrong.
[[nodiscard]] std::optional<SavedBoardRefusal> SavedRecordRefusal(const SaveStruct& record, int pictureWidth,
                                                                  int pictureHeight,
                                                                  bool desktop = kDesktopBoards);

// Pieces of a board `devision` across the picture (columns x rows; 0 with no rows).
[[nodiscard]] int BoardPieceCount(int pictureWidth, int pictureHeight, int devision);

// World centre of the cell of piece `id` (row * columns + column) on a board of `columns` x
// `rows` centred on the origin: where the piece lies in the assembled picture.
[[nodiscard]] glm::vec2 PieceHome(int columns, int rows, int id);

// World centre of cell (column, row): the start point moved by whole cells.
[[nodiscard]] glm::vec2 CellCentre(const BoardGrid& grid, int column, int row);

// The four margin amounts of a board, in pixels: how far a texture block reaches beyond its cell
// on a side with a blank or a tab. "Across" sides (up, down) scale the cell's pixel height,
// "along" sides (right, left) its pixel width. Each is trunc(size * factor - size) in float.
struct MarginAmounts {
    int blankAcross = 0;
    int tabAcross = 0;
    int blankAlong = 0;
    int tabAlong = 0;
};

[[nodiscard]] MarginAmounts CalculateMarginAmounts(int cellPixelWidth, int cellPixelHeight, float innerFactor,
                                                   float outerFactor);

// Margins of one piece by side index, from its states as generated (before a shape rewrites
// them): a negative state takes the blank amount, 1 or more the tab amount, 0 none.
[[nodiscard]] std::array<int, kSideCount> PieceMargins(const EdgeStateArray& states,
                                                       const MarginAmounts& amounts);

// A rectangle of picture pixels, y counted from the picture's bottom row.
struct BlockRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The pixels a piece's texture block is copied from: its cell grown by its margins.
[[nodiscard]] BlockRect TextureBlockRect(int column, int row, int cellPixelWidth, int cellPixelHeight,
                                         const std::array<int, kSideCount>& margins);

// A scattered piece reaches this far from its centre, world units: half its cell and the longest
// tab (8 of the cell's 30 base units), either way at every quarter turn. A view so short that the
// rules below would put a first row closer to the edge than this (a one-row board in a very wide
// window) has it moved in, so the whole piece shows.
inline constexpr float kScatteredPieceReach = 0.5f + 8.0f / 30.0f;

// The scatter bands' first rows (the scene's ViewAnchor markers). The top band's pieces lie
// wholly below the game's top bar, this much clear of its bottom edge, world units; the bar's
// edge is read from the bar in every window (the share of the view's height it covers), this
// share standing for it until the bar is laid out, and in the arithmetic's tests.
inline constexpr float kBandGap = 0.1f;
inline constexpr float kTopBandFraction = 0.085f;
inline constexpr float kTopBandMargin =
    kScatteredPieceReach + kBandGap;  // from the bar's edge to the first row
// The bottom band's first row: this fraction of the view height above the bottom edge, less a
// margin in world units.
inline constexpr float kBottomBandFraction = 0.03f;
inline constexpr float kBandMargin = 0.6f;

// The world y of the two bands' first rows for a camera of half height `orthoSize` at `cameraY`,
// under a top bar covering `topCover` of the view's height.
struct BandStarts {
    float yTop = 0.0f;
    float yBottom = 0.0f;
};
[[nodiscard]] BandStarts ScatterBandStarts(float orthoSize, float cameraY = 0.0f,
                                           float topCover = kTopBandFraction);

// Scatter slots for `pieceCount` pieces, in the order the scatter hands them out: the first
// pieceCount / 2 fill the top band in rows going down from `yTop`, the rest the bottom band in
// rows going up from `yBottom`. `orthoSize` and `aspect` are the camera's; world units.
[[nodiscard]] std::vector<glm::vec2> ScatterSlots(float orthoSize, float aspect, int pieceCount, float yTop,
                                                  float yBottom);

}  // namespace pm
