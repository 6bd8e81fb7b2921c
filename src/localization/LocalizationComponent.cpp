/*
 * Refreshes one text widget, taking the wording from Localization and the font from
 * LocalizationChanger. A refresh runs when the component is enabled and again on each language
 * switch that finds it. The first one must capture the widget's state before it writes a
 * translation, because the English wording is gone from the widget afterwards.
 */
#include "localization/LocalizationComponent.h"

#include <optional>

#include "framework/PersonalUtility.h"
#include "localization/Localization.h"
#include "localization/LocalizationChanger.h"
#include "localization/TextExtractor.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiText.h"

namespace pm {

void LocalizationComponent::OnEnable() {
    if (LocalizationChanger::Instance()) {
        SetText();
    } else {
        PersonalUtility::DelayByFrames([this] { SetText(); }, 1, *this);
    }
}

void LocalizationComponent::SetText() {
    if (!_textObj) {
        _textObj = gameObject().GetComponent<ui::Text>();
    }
    ui::Text* text = _textObj.get();
    if (!text) {
        return;
    }
    // Done once only: a second capture would take the translation for the key, so after "Leave"
    // had become "Izađi" the next lookup would search for "Izađi".
    if (!_originalTextSaved) {
        if (!_CustomKey) {
            Key = text->text;
        }
        _originalFont = text->font;
        _originalSize = static_cast<float>(text->fontSize);
        _originalTextSaved = true;
    }
    text->bestFit = true;
    // The captured size is the ceiling: a widget designed at 24 is fitted between 10 and 24.
    text->bestFitMaxSize = static_cast<int>(_originalSize);
    text->bestFitMinSize = kSmallestSize;

    // The lookup comes before the font, since it may load the table and so turn an empty language
    // key into "en".
    const std::optional<std::string> translated = Localization::GetText(Key);
    std::shared_ptr<ui::Font> font;
    if (LocalizationChanger* changer = LocalizationChanger::Instance()) {
        font = changer->GetFont(Localization::LanguageKey());
    }
    // Falls back to the captured font, as the current one may belong to the previous language.
    text->font = font ? font : _originalFont;
    if (translated && !translated->empty()) {
        text->text = *translated;
    }
}

LocalizationComponent* LocalizationComponent::Attach(ui::Text& text) {
    if (!TextExtractor::HasLatinLetter(text.text)) {
        return nullptr;
    }
    return &text.gameObject().AddComponent<LocalizationComponent>();
}

}  // namespace pm
