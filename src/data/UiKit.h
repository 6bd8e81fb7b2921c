// Short builders for the scenes' interface: panels, labels, buttons and overlays in the game's
// own look, so scene builders read as a list of what is on screen. Labels and text buttons show
// their text in the player's language: the text given here is the English key.
#pragma once

#include <functional>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/render/Color.h"
#include "platform/ui/UiArt.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/UiGeometry.h"

namespace pm {
namespace ui {
class Button;
class Image;
class Text;
class UiRect;
}  // namespace ui

// The game's colours, defined once with the interface builders.
namespace Palette = ui::Palette;

namespace UiKit {

GameObject& Node(const std::string& name, GameObject& parent);
ui::UiRect& RectOf(GameObject& object);

// A rounded panel (sliced), optionally with a soft shadow drawn under it.
ui::Image& Panel(GameObject& object, Color color, float radius, bool shadow = false);
ui::Text& Label(GameObject& parent, const std::string& name, const std::string& text, int size, Color color,
                ui::TextAnchor alignment = ui::TextAnchor::MiddleCenter, bool bold = false);
// A round button with an icon.
ui::Button& IconButton(GameObject& parent, const std::string& name, ui::Art::Icon icon, float diameter,
                       Color background, Color iconColor, std::function<void()> onClick);
// A pill-shaped button with a label.
ui::Button& TextButton(GameObject& parent, const std::string& name, const std::string& label, glm::vec2 size,
                       Color background, Color labelColor, std::function<void()> onClick);
// A full-screen dimmer that swallows touches, with a centred card of `cardSize`; starts hidden.
// Returns the overlay; the card is its child "Card".
GameObject& Overlay(GameObject& canvas, const std::string& name, glm::vec2 cardSize);
GameObject& CardOf(GameObject& overlay);
// The inside of a vertical scroll over `area`: a clear image on it, so that a drag anywhere
// scrolls; a masked "Viewport" filling it; a "Content" hung from the viewport's top, which the
// caller lays out and hands to its scroll.
struct ScrollInside {
    GameObject& viewport;
    GameObject& content;
};
ScrollInside MakeScrollInside(GameObject& area);

}  // namespace UiKit
}  // namespace pm
