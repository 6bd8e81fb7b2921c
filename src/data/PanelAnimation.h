// The "Open" and "Close" clips the game's animated panels share (settings, backgrounds, the
// picture preview).
#pragma once

namespace pm {

class AnimatedPanel;
class GameObject;

// An "Open"/"Close" pair on an overlay's card: it grows and fades in, and shrinks and fades out,
// ending with the panel's animation events. `overlay` has a child "Card".
void AddPanelAnimation(GameObject& overlay, AnimatedPanel& panel);

}  // namespace pm
