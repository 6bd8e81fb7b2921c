// The splash scene (first scene: the shared services, then the hand-over) and the menu scene.
#pragma once

#include "saves/SaveStruct.h"

namespace pm {

// How long the menu shows why a game could not start.
inline constexpr float kMenuNoticeSec = 8.0f;

class GameObject;

void BuildSplashScene();
void BuildMenuScene();  // data/MenuScene.cpp

// One saved puzzle of the menu's saved lists: its thumbnail, a word on what a tap does, and its
// delete control.
GameObject& SavedItem(SavedCategory category);
// The confirmation before a saved puzzle is deleted ("DeleteConfirmation" on `canvas`).
void BuildDeleteConfirmation(GameObject& canvas);

// The menu's notice box "Notice" (why the last game could not start) on `canvas`.
void AddMenuNotice(GameObject& canvas);

}  // namespace pm
