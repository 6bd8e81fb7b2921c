// One language choice of the settings: its outline marks the language in use, a tap switches to it.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/render/Color.h"

namespace pm {

namespace ui {
class Image;
class Text;
}  // namespace ui

class LanguageButton : public Component {
public:
    std::string Language;  // the language identifier
    ui::Text* LanguageNameTxt = nullptr;
    ui::Image* OutlineImage = nullptr;
    Color ActiveColor = Color::white;
    Color DeactiveColor = Color::white;

    // The button marked as chosen (null when none is, or once it is gone).
    static LanguageButton* ActiveButton() { return _ActiveButton.get(); }

    // The tap: unmarks the marked button, marks this one and switches the language.
    void OnClick();

protected:
    void Start() override;

private:
    static inline Ref<LanguageButton> _ActiveButton;
};

}  // namespace pm
