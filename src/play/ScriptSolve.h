// The scripted runs' `solve` action: every piece of the board in play dropped at its place, one
// after another in id order, through the drop a player makes (PuzzlePiece::DropGroupAt), so the
// joins cascade and the game ends exactly as a player's last drop ends it.
//
//   solve [DROPS_PER_FRAME]   default 1; a piece that already lies at its place (it came with
//                             its group) takes no drop
//
// It refuses to start while the board is blocked (still scattering, or finished) and fails when
// the board is not complete after the last drop.
#pragma once

namespace pm {

void AddSolveScriptAction();

}  // namespace pm
