// The splash scene (first scene: the shared services, then the hand-over) and the menu scene.
#pragma once

namespace pm {

void BuildSplashScene();
void BuildMenuScene();

}  // namespace pm
