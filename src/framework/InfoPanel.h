// Small message components: a one-line popup (InfoBox) and a titled message panel (InfoPanel).
// The game's own short messages go through the shared state's info box; these are for builds
// that want a message to stay until it is dismissed.
#pragma once

#include <functional>
#include <string>

#include "framework/Popup.h"
#include "framework/RemoteSingleton.h"

namespace pm {

namespace ui {
class Text;
}

class InfoBox : public Popup<InfoBox> {
public:
    ui::Text* infoText = nullptr;

    // The text becomes `msg` and the box shows until HidePopup().
    void Show(const std::string& msg);
};

class InfoPanel : public RemoteSingleton<InfoPanel> {
public:
    ui::Text* infoTitle = nullptr;
    ui::Text* infoText = nullptr;

    // How a text is tied to its key in the current language (the localization's DynamicKey; set
    // by the game, which this layer does not know). Empty: the texts are shown as given.
    static inline std::function<void(ui::Text&, const std::string&)> dynamicKey;

    // Both texts as given, then looked up with themselves as keys, so they show in the current
    // language when the table has them; then the panel shows.
    void Show(const std::string& title, const std::string& msg);
    // For the panel's close control.
    void OnClose();
};

}  // namespace pm
