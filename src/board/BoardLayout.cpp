/*
 * Holds the board's arithmetic: row counts, edge shapes, camera size, cell and texture rectangles,
 * loose-piece slots, and the checks that refuse a board. BoardRows decides the rows,
 * CalculateDevisions builds the grid on them, and the refusals and the piece count read that grid,
 * so they agree on one board. Pieces are numbered row by row from the bottom left, id = row *
 * columns + column, and edge states and home places share that numbering. Nothing is kept between
 * calls; the one thing changed outside is the random generator handed to GenerateStates.
 */
#include "board/BoardLayout.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "board/BoardChoices.h"
#include "localization/Notices.h"
#include "saves/SaveStructStream.h"

namespace pm {

// The flag is the desktop switch that FindRefusal passes on: 2240 pieces with it, 784 without.
static_assert(MaxBoardPieces(false) == 784 && MaxBoardPieces(true) == 2240,
              "the piece cap: the widest board, at its most rows");
// A saved record may hold no more pieces than the largest board any build makes.
static_assert(kMaxRecordPieces == MaxBoardPieces(true), "the record reader's piece cap is the board's");

// Row counts, margins and slots come out of 32-bit float arithmetic and change if intermediate
// results are kept wider: float must be evaluated as float (SSE, not x87).
static_assert(FLT_EVAL_METHOD == 0, "board arithmetic needs float evaluated as float");

namespace {

// A product rounded to float before it is added to, so that no build (-march with FMA,
// -ffp-contract=fast) fuses it into a multiply-add with one rounding fewer.
float Rounded(float value) {
    // A volatile store must really happen, as a float, so the product cannot be carried on
    // unrounded into the next addition.
    volatile float stored = value;
    return stored;
}

// The order counts for seeded games: swapping the entries would turn each tab drawn from the same
// seed into a blank, and each blank into a tab.
constexpr std::array<std::int32_t, 2> kStateTable{1, -1};

// Slot pitch of the scatter bands, also their row pitch, world units.
constexpr float kSlotPitch = 1.115f;
constexpr float kHalfSlotPitch = 0.5575f;

std::int32_t DrawState(Random& random) {
    return kStateTable[random.Range(0, 2)];
}

}  // namespace

// Draws each inner edge once, up before right, and gives the neighbour the negated value, so a tab
// (1) always meets a blank (-1). Outer sides stay 0. A board 3 across and 2 high takes 3 + 4 = 7
// draws. Changing the visiting order, or the order of up and right, gives another board from the
// same seed.
std::vector<EdgeStates> GenerateStates(int devision, int devisionHeight, Random& random) {
    assert(devision >= 0 && devisionHeight >= 0);
    if (devision <= 0 || devisionHeight <= 0) {
        return {};
    }
    const int count = devision * devisionHeight;
    std::vector<EdgeStates> states;
    states.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Each piece needs an array of its own: copies of one shared pointer would make a write to
        // one piece change them all.
        states.push_back(std::make_shared<EdgeStateArray>(EdgeStateArray{0, 0, 0, 0}));
    }
    for (int r = 0; r < devisionHeight; ++r) {
        for (int c = 0; c < devision; ++c) {
            const int id = r * devision + c;
            EdgeStateArray& piece = *states[id];
            if (r == 0) {
                piece[kSideDown] = 0;
            }
            if (r != devisionHeight - 1) {
                const std::int32_t up = DrawState(random);
                // Row 0 is the bottom row, so id + devision is the piece above. Its down side is
                // settled here, before the loop reaches it, and its own visit must not draw it
                // again.
                piece[kSideUp] = up;
                (*states[id + devision])[kSideDown] = -up;
            } else {
                piece[kSideUp] = 0;
            }
            if (c == 0) {
                piece[kSideLeft] = 0;
            }
            if (c != devision - 1) {
                const std::int32_t right = DrawState(random);
                piece[kSideRight] = right;
                (*states[id + 1])[kSideLeft] = -right;
            } else {
                piece[kSideRight] = 0;
            }
        }
    }
    return states;
}

int BoardRows(int pictureWidth, int pictureHeight, int devision) {
    // Picture sizes and the cut come from outside (imports, saved records): no assertion here.
    if (devision < 1 || pictureWidth < devision || pictureHeight < 1) {
        return 0;
    }
    // Cell width in pixels, kept as a float: rows come from its truncation, the extra row from
    // the float itself, which is why 1024 / 10 = 102.4000015 adds a row to 1024 / 102 = 10.
    const float c = static_cast<float>(pictureWidth) / static_cast<float>(devision);
    // The check above keeps c at 1 or more, so its truncation is never 0 as a divisor.
    int rows = pictureHeight / static_cast<int>(c);
    const float remainder = std::fmod(static_cast<float>(pictureHeight), c);
    // A leftover of more than half a cell earns a row. 1000 × 760 cut 10 across: c = 100, 760 /
    // 100 = 7 rows, 60 left, so 8. A very flat picture can end at 0 rows: 1000 × 40 cut the same
    // way leaves 40, not above 50.
    if (remainder > c * 0.5f) {
        ++rows;
    }
    return rows;
}

// Only the orthographic size depends on cameraAspect, so callers after rows or pixel sizes may
// pass any positive one, as FindRefusal does with 1.
BoardGrid CalculateDevisions(int pictureWidth, int pictureHeight, int devision, float cameraAspect) {
    BoardGrid grid;
    grid.devision = devision;
    if (devision < 1 || pictureWidth < devision || pictureHeight < 1) {
        return grid;
    }
    grid.devisionHeight = BoardRows(pictureWidth, pictureHeight, devision);

    // The centre of the bottom left cell, with cells one unit wide and the board centred on the
    // origin: 4 columns and 3 rows start at (-1.5, -1).
    grid.startPoint = {0.5f - static_cast<float>(devision) * 0.5f,
                       0.5f - static_cast<float>(grid.devisionHeight) * 0.5f};

    // 0 for portrait pictures, 1 for most landscape ones, 2 from twice as wide.
    const int wholeAspect = pictureWidth / pictureHeight;
    const float columns = static_cast<float>(devision);
    // In a view narrower than the picture's whole-number aspect the columns set the size,
    // otherwise the rows do. A portrait picture of 10 columns and 11 rows gets 4.44 + 6.13 =
    // 10.58.
    if (cameraAspect < static_cast<float>(wholeAspect)) {
        grid.orthographicSize = columns * 1.115f / (2.0f * cameraAspect) + columns / 2.25f;
    } else {
        grid.orthographicSize = columns / 2.25f + static_cast<float>(grid.devisionHeight) * 1.115f * 0.5f;
    }

    // Whole pixels only, so a strip at the right and top may belong to no cell: 1024 cut 14 across
    // gives cells of 73 pixels and leaves 2 over.
    grid.cellPixelWidth = pictureWidth / devision;
    grid.cellPixelHeight = grid.devisionHeight >= 1 ? pictureHeight / grid.devisionHeight : 0;
    return grid;
}

namespace {

// One refusal in both forms: in full for the log, and the player's key.
struct Refusal {
    std::string words;
    // A view, not a copy: it is handed on after the Refusal is gone, so it must point at text that
    // lives for the whole run.
    std::string_view notice;
};

// The first failing check names the reason, so the order matters: a picture with no rows also has
// a cell height of 0 and would be called too small if the height were tested before the rows.
std::optional<Refusal> FindRefusal(int pictureWidth, int pictureHeight, int devision, bool desktop) {
    const std::string across = std::to_string(devision) + " pieces across";
    const std::string needed = ", and at least " + std::to_string(kMinCellPixels) + " are needed.";
    if (devision < 1 || pictureWidth < 1 || pictureHeight < 1) {
        return Refusal{"This picture cannot be cut into " + across + ".", Notices::kCannotCut};
    }
    const BoardGrid grid = CalculateDevisions(pictureWidth, pictureHeight, devision, 1.0f);
    // Computed here rather than read from the grid, which is returned early when the picture has
    // fewer pixels than pieces across.
    const int pieceWidth = pictureWidth / devision;
    if (pieceWidth < kMinCellPixels) {
        return Refusal{"The picture is too narrow to cut " + across + ": its pieces would be " +
                           std::to_string(pieceWidth) + " pixels wide" + needed,
                       Notices::kTooNarrow};
    }
    if (grid.devisionHeight < 1) {
        return Refusal{
            "The picture is too wide for its height: cut " + across + ", it gives no row of pieces.",
            Notices::kTooWide};
    }
    if (grid.devisionHeight > kMaxBoardRows) {
        return Refusal{"The picture is too tall for its width: cut " + across + ", it gives " +
                           std::to_string(grid.devisionHeight) + " rows of pieces, and at most " +
                           std::to_string(kMaxBoardRows) + " can be played.",
                       Notices::kTooTall};
    }
    const long long pieces = static_cast<long long>(devision) * grid.devisionHeight;
    if (pieces > MaxBoardPieces(desktop)) {
        return Refusal{"The picture cannot be cut " + across + ": it gives " + std::to_string(pieces) +
                           " pieces, and at most " + std::to_string(MaxBoardPieces(desktop)) +
                           " can be played.",
                       Notices::kTooManyPieces};
    }
    if (grid.cellPixelHeight < kMinCellPixels) {
        return Refusal{"The picture is too small to cut " + across + ": its pieces would be " +
                           std::to_string(grid.cellPixelHeight) + " pixels high" + needed,
                       Notices::kTooSmall};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> BoardRefusal(int pictureWidth, int pictureHeight, int devision, bool desktop) {
    // The log's words and the player's notice come from the same FindRefusal, so they cannot give
    // different reasons.
    std::optional<Refusal> refusal = FindRefusal(pictureWidth, pictureHeight, devision, desktop);
    return refusal ? std::optional<std::string>(std::move(refusal->words)) : std::nullopt;
}

std::optional<std::string_view> BoardRefusalNotice(int pictureWidth, int pictureHeight, int devision,
                                                   bool desktop) {
    const std::optional<Refusal> refusal = FindRefusal(pictureWidth, pictureHeight, devision, desktop);
    return refusal ? std::optional<std::string_view>(refusal->notice) : std::nullopt;
}

namespace {

std::string VectorText(const Vector3Serializable& v) {
    const auto one = [](float f) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
        return std::string(buf);
    };
    return "(" + one(v.x) + ", " + one(v.y) + ", " + one(v.z) + ")";
}

bool Finite(const Vector3Serializable& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Indexed by side number, so the order must follow the kSide constants.
constexpr const char* kSideNames[kSideCount] = {"up", "right", "down", "left"};

}  // namespace

// Checks run from the whole to the parts: the board, then the list lengths, then each piece's
// values. The last loop indexes the lists without further checks and relies on the lengths having
// passed.
std::optional<SavedBoardRefusal> SavedRecordRefusal(const SaveStruct& record, int pictureWidth,
                                                    int pictureHeight, bool desktop) {
    if (std::optional<Refusal> board = FindRefusal(pictureWidth, pictureHeight, record.devisions, desktop)) {
        return SavedBoardRefusal{std::move(board->words), board->notice};
    }
    const std::size_t pieces =
        static_cast<std::size_t>(BoardPieceCount(pictureWidth, pictureHeight, record.devisions));
    const auto shortOf = [&](const char* what, std::size_t has) -> std::optional<SavedBoardRefusal> {
        // Longer lists pass; entries beyond the board's pieces are not looked at.
        if (has >= pieces) {
            return std::nullopt;
        }
        return SavedBoardRefusal{"the saved puzzle does not match its picture: it has " + std::string(what) +
                                     " for " + std::to_string(has) + " pieces, and the board has " +
                                     std::to_string(pieces) + ".",
                                 Notices::kSavedPuzzleMismatch};
    };
    if (auto r = shortOf("edge states", record.states.size())) {
        return r;
    }
    if (auto r = shortOf("places", record.puzzleList.size())) {
        return r;
    }
    if (record.rotationList) {
        if (auto r = shortOf("angles", record.rotationList->size())) {
            return r;
        }
    }
    const auto damaged = [](std::string what) {
        return SavedBoardRefusal{"the saved puzzle is damaged: " + std::move(what) + ".",
                                 Notices::kSavedPuzzleDamaged};
    };
    for (std::size_t k = 0; k < pieces; ++k) {
        const std::string piece = "piece " + std::to_string(k);
        // A piece without a row of edge states is passed over, not refused, so a null entry can
        // remain in an accepted record.
        if (const EdgeStates& row = record.states[k]) {
            for (int side = 0; side < kSideCount; ++side) {
                const std::int32_t state = (*row)[static_cast<std::size_t>(side)];
                if (state < -1 || state > 1) {
                    return damaged(piece + " has the edge state " + std::to_string(state) + " on its " +
                                   kSideNames[side] + " side, where only -1, 0 and 1 are edges");
                }
            }
        }
        const Vector3Serializable& at = record.puzzleList[k];
        // Must come before the distance test: every comparison with NaN is false, so a NaN place
        // would pass as near enough.
        if (!Finite(at)) {
            return damaged(piece + "'s place " + VectorText(at) + " is not a number");
        }
        if (std::fabs(at.x) > kMaxSavedPlace || std::fabs(at.y) > kMaxSavedPlace ||
            std::fabs(at.z) > kMaxSavedPlace) {
            return damaged(piece + "'s place " + VectorText(at) + " lies farther than " +
                           std::to_string(static_cast<int>(kMaxSavedPlace)) + " from the board");
        }
        if (record.rotationList && !Finite((*record.rotationList)[k])) {
            return damaged(piece + "'s angle " + VectorText((*record.rotationList)[k]) + " is not a number");
        }
    }
    return std::nullopt;
}

int BoardPieceCount(int pictureWidth, int pictureHeight, int devision) {
    // The rows do not depend on the camera.
    const BoardGrid grid = CalculateDevisions(pictureWidth, pictureHeight, devision, 1.0f);
    return grid.devisionHeight >= 1 ? devision * grid.devisionHeight : 0;
}

// Gives the same centre as CellCentre, but from the id: with 4 columns and 3 rows, piece 5 is
// column 1, row 1, at (-0.5, 0). The guard keeps id % columns from dividing by 0.
glm::vec2 PieceHome(int columns, int rows, int id) {
    if (columns < 1) {
        return {0.0f, 0.0f};
    }
    return {0.5f - static_cast<float>(columns) * 0.5f + static_cast<float>(id % columns),
            0.5f - static_cast<float>(rows) * 0.5f + static_cast<float>(id / columns)};
}

glm::vec2 CellCentre(const BoardGrid& grid, int column, int row) {
    return {grid.startPoint.x + static_cast<float>(column), grid.startPoint.y + static_cast<float>(row)};
}

MarginAmounts CalculateMarginAmounts(int cellPixelWidth, int cellPixelHeight, float innerFactor,
                                     float outerFactor) {
    // The change in size a factor makes, cut toward 0: 73 pixels at 1.25 is 91.25 - 73, so 18. A
    // factor below 1 gives a negative amount, which shrinks the block.
    const auto amount = [](int size, float factor) {
        const float s = static_cast<float>(size);
        return static_cast<int>(Rounded(s * factor) - s);
    };
    return {amount(cellPixelHeight, innerFactor), amount(cellPixelHeight, outerFactor),
            amount(cellPixelWidth, innerFactor), amount(cellPixelWidth, outerFactor)};
}

// Up and down sides take the across amounts, left and right the along ones; a flat side (0) keeps
// margin 0.
std::array<int, kSideCount> PieceMargins(const EdgeStateArray& states, const MarginAmounts& amounts) {
    std::array<int, kSideCount> margins{0, 0, 0, 0};
    for (int side = 0; side < kSideCount; ++side) {
        const bool across = side == kSideUp || side == kSideDown;
        if (states[side] < 0) {
            margins[side] += across ? amounts.blankAcross : amounts.blankAlong;
        } else if (states[side] >= 1) {
            margins[side] += across ? amounts.tabAcross : amounts.tabAlong;
        }
    }
    return margins;
}

// The left and down margins move the corner as well as widening the block, so the cell keeps its
// place inside it. Cell 70 wide, column 2, margins left 8 and right -5: x = 132, width 73.
BlockRect TextureBlockRect(int column, int row, int cellPixelWidth, int cellPixelHeight,
                           const std::array<int, kSideCount>& margins) {
    return {column * cellPixelWidth - margins[kSideLeft], row * cellPixelHeight - margins[kSideDown],
            cellPixelWidth + margins[kSideRight] + margins[kSideLeft],
            cellPixelHeight + margins[kSideUp] + margins[kSideDown]};
}

// The view is 2 * orthoSize high, so the cover fractions are scaled by that. The min and max then
// keep each start at least kScatteredPieceReach inside the view's edge, however large the covers
// or margins are.
BandStarts ScatterBandStarts(float orthoSize, float cameraY, float topCover) {
    const float top = orthoSize - topCover * 2.0f * orthoSize - kTopBandMargin;
    const float bottom = -orthoSize + kBottomBandFraction * 2.0f * orthoSize + kBandMargin;
    return {cameraY + std::min(top, orthoSize - kScatteredPieceReach),
            cameraY + std::max(bottom, kScatteredPieceReach - orthoSize)};
}

std::vector<glm::vec2> ScatterSlots(float orthoSize, float aspect, int pieceCount, float yTop,
                                    float yBottom) {
    assert(pieceCount >= 0);
    std::vector<glm::vec2> slots;
    if (pieceCount <= 0) {
        return slots;
    }
    const int n = pieceCount;
    const int h = n / 2;  // slots in the top band

    // Left slot: centred rows at the plain pitch when half the pieces fit in one row, otherwise
    // a quarter unit in from the left edge of the view.
    const float halfWidth = Rounded(orthoSize * aspect) - kHalfSlotPitch;
    float x0;
    if (static_cast<float>(h) * kSlotPitch < 2.0f * halfWidth) {
        x0 = kHalfSlotPitch - Rounded(static_cast<float>(n) * 0.25f * kSlotPitch);
    } else {
        x0 = 0.25f - halfWidth;
    }

    const float usableWidth = Rounded(2.0f * orthoSize * aspect) - 0.5f;
    // Rounding the count down and sharing out the rest makes the pitch at least kSlotPitch. A
    // usable width of 31.5 holds 28 slots, 1.125 apart.
    const int columns = static_cast<int>(usableWidth / kSlotPitch);
    // A view too narrow for one slot: the game's float division by 0 gives an endless pitch,
    // which puts every slot on a row of its own.
    const float pitch =
        columns >= 1 ? usableWidth / static_cast<float>(columns) : std::numeric_limits<float>::infinity();

    slots.reserve(n);
    float x = x0;
    float y = yTop;
    bool bottomBand = false;
    for (int i = 0; i < n; ++i) {
        slots.emplace_back(x, y);
        // False from the top band's last slot on, so that step jumps to the bottom band instead of
        // advancing. With 5 pieces, slots 0 and 1 are on top and 2 to 4 at the bottom.
        const bool first = i < h - 1;
        if (first || bottomBand) {
            x += pitch;
        } else {
            x = x0;
            y = yBottom;
            bottomBand = true;
        }
        // Rows end at the mirror image of x0. Further top rows go down and further bottom rows go
        // up, so both bands grow inward from their starts. An endless pitch lands here after each
        // advance, which resets x before it is used.
        if (x > -x0) {
            x = x0;
            y += first ? -kSlotPitch : kSlotPitch;
        }
    }
    return slots;
}

}  // namespace pm
