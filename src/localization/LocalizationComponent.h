// Sits beside a text widget and shows the widget's text in the current language, in the
// language's font. The widget's design-time text is the key; the key, font and size are
// captured at the first refresh and every later refresh works from them.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace pm {

namespace ui {
class Font;
class Text;
}  // namespace ui

class LocalizationComponent : public Component {
public:
    // The lookup key: the widget's text at the first refresh unless _CustomKey is set.
    std::string Key;
    std::shared_ptr<ui::Font> _originalFont;  // null: the toolkit's default font
    Ref<ui::Text> _textObj;                   // found on this object at the first refresh if unset
    float _originalSize = 0.0f;
    bool _originalTextSaved = false;
    // Key was set on the object and must not be taken from the widget's text.
    bool _CustomKey = false;

    // The smallest size a longer translation may shrink to.
    static constexpr int kSmallestSize = 10;

    // Shows Key's text in the current language (or leaves the widget's text when there is none),
    // with the language's font, sized to fit between 10 and the original size.
    void SetText();
    // Sets Key without a refresh.
    void ChangeKey(const std::string& key) { Key = key; }
    void OnLanguageChanged() { SetText(); }

    // Adds a LocalizationComponent to the object of `text` when the text holds a Latin letter
    // (numbers and symbols stay as they are). Returns the component, or null.
    static LocalizationComponent* Attach(ui::Text& text);

protected:
    // At once when the language changer is registered; otherwise one frame later, since in the
    // first scene the single instances register only after every object was created.
    void OnEnable() override;
};

}  // namespace pm
