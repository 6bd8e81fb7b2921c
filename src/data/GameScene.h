// The game scene "GameScene": the board camera, the controller, the board builder with its
// shape list and markers, the full picture shown at the end, and the interface over the board.
#pragma once

namespace pm {

void BuildGameScene();

}  // namespace pm
