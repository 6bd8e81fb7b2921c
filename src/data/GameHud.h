// The interface of the game scene: the top bar, the exit panel, the tutorial and lock overlays,
// the picture preview and the end screen, wired to the controller, the board builder and the
// camera.
#pragma once

namespace pm {

class GameManager;
class GameObject;
class PuzzleCutter;

void BuildGameHud(GameManager& manager, PuzzleCutter& cutter, GameObject& cameraObject);

}  // namespace pm
