// The game's members of the state dump: the camera, the board and every piece.
#pragma once

namespace pm {

void AddGameDumpSections();

}  // namespace pm
