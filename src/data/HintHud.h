// The game scene's hint control with its counter, and the get-hints popup.
#pragma once

namespace pm {

class GameManager;
class GameObject;

// The hint control "Hint" (a round button of `diameter` with the balance on a badge) as the next
// child of `row`, and the popup "GetHintsPopup" on `overlays`, wired to `manager`.
void BuildHintControl(GameManager& manager, GameObject& row, GameObject& overlays, float diameter);

}  // namespace pm
