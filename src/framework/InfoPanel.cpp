/*
 * Fills the texts of a popup box or a titled panel, then activates its object; a null text is
 * skipped and the rest still shows.
 */
#include "framework/InfoPanel.h"

#include "platform/core/GameObject.h"
#include "platform/ui/UiText.h"

namespace pm {

void InfoBox::Show(const std::string& msg) {
    if (infoText != nullptr) {
        infoText->text = msg;
    }
    ShowPopup();
}

void InfoPanel::Show(const std::string& title, const std::string& msg) {
    if (infoTitle != nullptr) {
        infoTitle->text = title;
    }
    if (infoText != nullptr) {
        infoText->text = msg;
    }
    // Runs after the plain assignment, so without a hook the given strings simply stay.
    if (dynamicKey) {
        if (infoTitle != nullptr) {
            dynamicKey(*infoTitle, title);
        }
        if (infoText != nullptr) {
            dynamicKey(*infoText, msg);
        }
    }
    gameObject().SetActive(true);
}

void InfoPanel::OnClose() {
    gameObject().SetActive(false);
}

}  // namespace pm
