/*
 * Asks the interface's event system about the pointer and writes widget texts, leaving a null
 * widget alone.
 */
#include "play/UiBridge.h"

#include "platform/ui/UiEvents.h"
#include "platform/ui/UiText.h"

namespace pm {

bool PointerOverWidget() {
    return ui::EventSystem::IsPointerOverUIObject();
}

void SetGameText(ui::Text* text, const std::string& value) {
    if (text) {
        text->text = value;
    }
}

}  // namespace pm
