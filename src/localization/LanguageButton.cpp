/*
 * Keeps the outlines in step with the language through one reference that all the buttons share.
 * Each button compares itself with the current language once, when it starts; after that only taps
 * move the mark.
 */
#include "localization/LanguageButton.h"

#include "localization/Localization.h"
#include "platform/ui/UiImage.h"

namespace pm {

void LanguageButton::Start() {
    if (Localization::LanguageKey() == Language) {
        if (OutlineImage) {
            OutlineImage->color = ActiveColor;
        }
        _ActiveButton = this;
    } else if (OutlineImage) {
        OutlineImage->color = DeactiveColor;
    }
}

void LanguageButton::OnClick() {
    // The old mark is cleared first, so a tap on the button already marked still leaves it in its
    // active colour.
    if (LanguageButton* active = _ActiveButton.get(); active && active->OutlineImage) {
        active->OutlineImage->color = DeactiveColor;
    }
    if (OutlineImage) {
        OutlineImage->color = ActiveColor;
    }
    Localization::SetLanguage(Language);
    _ActiveButton = this;
}

}  // namespace pm
