// The splash scene (first scene: the shared services, then the hand-over) and the menu scene.
#pragma once

namespace pm {

// How long the menu shows why a game could not start.
inline constexpr float kMenuNoticeSec = 8.0f;

class GameObject;

void BuildSplashScene();
void BuildMenuScene();  // data/MenuScene.cpp

// The menu's notice box "Notice" (why the last game could not start) on `canvas`.
void AddMenuNotice(GameObject& canvas);

}  // namespace pm
