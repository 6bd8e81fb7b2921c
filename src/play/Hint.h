// Hints: the stored balance, its counters in the scenes and the get-hints popup. The hint
// itself and its flights are the controller's (GameManager::Hint, in Hint.cpp).
#pragma once

#include "framework/Popup.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace pm {

namespace ui {
class Text;
}

// The preference that holds the hint balance (never negative; 0 when missing).
inline constexpr const char* kHintsKey = "Hints";
// What one watched rewarded advertisement adds.
inline constexpr int kHintsPerAd = 5;

// A counter that shows the stored hint balance, refreshed each time it is shown.
class HintNumberUpdate : public Component {
public:
    ui::Text* text = nullptr;  // when null, the text on the counter's own object

    void UpdateHints();
    // Every counter of the active scene, shown or hidden.
    static void UpdateAllHints();

protected:
    void OnEnable() override;
};

// Offered when the player asks for a hint with none left: watch a rewarded ad for more.
class GetHintsPopup : public Popup<GetHintsPopup> {};

}  // namespace pm
