// The game's languages: the language changer of the first scene, with the language table and the
// fonts per language, and the language choice of the menu.
#pragma once

namespace pm {

class GameObject;

// The object "LocalizationChanger" (scene-surviving once registered) with the development tool
// TextExtractor; the one-frame relayout after a language switch is hosted by the shared game
// state. Call from the first scene's builder.
void BuildLanguageServices();

// A "Language" button at the bottom of `canvas` that opens the panel "LanguagePanel" with one
// LanguageButton per language, named Language_<id>, and a close button.
void BuildLanguageChoice(GameObject& canvas);

}  // namespace pm
