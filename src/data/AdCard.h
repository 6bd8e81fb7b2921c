// The app's advertising object and the desktop's rewarded card: a full-screen panel over every
// scene that shows one of the game's pictures and a line about the game, counts down to the
// reward, and can be closed at any time.
#pragma once

namespace pm {

class AdManager;

// Creates the scene-surviving "AdManager" object with its card, configured from the settings
// files (ads/AdsSettings.h). Called by the first scene's builder.
AdManager& BuildAdManager();

}  // namespace pm
