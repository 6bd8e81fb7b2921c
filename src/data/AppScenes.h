// The splash scene (first scene: the shared services, then the hand-over) and the menu scene.
#pragma once

namespace pm {

// How long the menu shows why a game could not start.
inline constexpr float kMenuNoticeSec = 8.0f;

void BuildSplashScene();
void BuildMenuScene();

}  // namespace pm
