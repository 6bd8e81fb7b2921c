// The boards the game offers: how many pieces across (`devision`) and which piece shape
// (`puzzleType`, an index into the variants of PieceShapes.h). The menu offers these, and a game
// asked for on the command line is held to them (play/CommandLineStart.h).
#pragma once

#include "board/BoardWidths.h"
#include "board/PieceShapes.h"

namespace pm {

[[nodiscard]] constexpr bool IsOfferedPuzzleType(int puzzleType) {
    return puzzleType >= 0 && puzzleType < kPuzzleVariantCount;
}

}  // namespace pm
