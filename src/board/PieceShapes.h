// Piece outlines of the four shape variants, built from a piece's edge states, and the picture
// margin factors that make neighbouring pieces' pictures line up.
//
// Local frame, in base units: the cell is the square (-15, -15)..(15, 15) around the origin and
// every point is multiplied by an integer `factor` (the board passes 3, so a cell spans 90
// outline units). The frame's y points toward the piece's down side, because every piece is
// mirrored vertically in the world: side 0 (up) lies on y = -15, side 1 (right) on x = 15,
// side 2 (down) on y = 15, side 3 (left) on x = -15.
#pragma once

#include <array>

#include <glm/vec2.hpp>

#include "board/BoardLayout.h"
#include "platform/render/VectorPath.h"

namespace pm {

// Variant indices, in the order of the shape list the menu offers.
inline constexpr int kType1Puzzle = 0;  // curved tab with a slight neck
inline constexpr int kType2Puzzle = 1;  // one S-curve per side
inline constexpr int kType3Puzzle = 2;  // rectangular tab, straight lines only
inline constexpr int kType4Puzzle = 3;  // circular tab or blank
inline constexpr int kPuzzleVariantCount = 4;

// Places one movable point of a side. Points are written as they lie on a side with a tab
// (state 1); `reverse` -1 mirrors the point across the side line `axisFlatValue` (a blank), 0
// presses it onto the line (a straight side). `axis` 1: the side runs along x and y is across
// it; any other value: the side runs along y.
[[nodiscard]] glm::vec2 ReversableDot(float x, float y, int reverse, int axis, float axisFlatValue);

// Variant 1, the base outline: three cubics a side, twelve entries, the last holding only the
// point (-15, -5) so that the closing edge makes a quarter of the left side straight.
[[nodiscard]] Outline CreateType1Shape(EdgeStateArray& states, int factor);

// Variant 2: rewrites every non-zero state to 1 in place (so both neighbours draw the same
// point-symmetric S-curve), then one cubic per side plus a corner entry after each: 8 entries.
[[nodiscard]] Outline CreateType2Shape(EdgeStateArray& states, int factor);

// Variant 3: 21 straight segments, a rectangular tab 8 wide and 7 deep on each non-zero side.
[[nodiscard]] Outline CreateType3Shape(EdgeStateArray& states, int factor);

// Variant 4: straight sides with a circular tab (state 1) or blank (state -1) of radius
// 5 * factor around a centre 3 units outside or inside the side, reaching 8 units beyond or into
// the cell. The states are kept as generated, so tabs interlock with their neighbours' blanks.
// Built from line and arc parts concatenated in side order; the entry count varies.
[[nodiscard]] Outline CreateType4Shape(EdgeStateArray& states, int factor);

// The outline of variant `variantIndex` (kType1Puzzle .. kType4Puzzle); empty for any other.
[[nodiscard]] Outline CreatePuzzleShape(int variantIndex, EdgeStateArray& states, int factor);

// Margin factors of a variant: a side's picture margin is trunc(size * factor - size).
struct MarginFactors {
    float innerFactor = 1.0f;  // sides with a blank (state -1)
    float outerFactor = 1.0f;  // sides with a tab (state 1)
};

// A side's margin should stand to the cell as the outline's reach beyond the side line stands to
// the cell's 30 base units.
constexpr float FactorForReach(float reachBaseUnits) {
    return 1.0f + reachBaseUnits / 30.0f;
}

// Reach beyond the side line, base units, tab / blank: variant 1 5.25 / 8/9 (the blank's corner
// curves bulge out a little), variant 2 sqrt(3)/2 both (its margins are taken before the states
// become 1), variant 3 7 / 0, variant 4 8 / 0.
inline constexpr std::array<MarginFactors, kPuzzleVariantCount> kRecommendedFactors{{
    {FactorForReach(8.0f / 9.0f), FactorForReach(5.25f)},
    {FactorForReach(0.8660254f), FactorForReach(0.8660254f)},
    {FactorForReach(0.0f), FactorForReach(7.0f)},
    {FactorForReach(0.0f), FactorForReach(8.0f)},
}};

}  // namespace pm
