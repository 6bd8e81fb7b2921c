// Short builders for the scenes' interface: panels, labels, buttons and overlays in the game's
// own look, so scene builders read as a list of what is on screen. Labels and text buttons show
// their text in the player's language: the text given here is the English key.
#pragma once

#include <functional>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/render/Color.h"
#include "platform/ui/UiArt.h"
#include "platform/ui/UiGeometry.h"

namespace pm {
namespace ui {
class Button;
class Image;
class Text;
class UiRect;
}  // namespace ui

namespace Palette {
inline constexpr Color kBoard{0.125f, 0.149f, 0.184f, 1.0f};
inline constexpr Color kBar{0.075f, 0.09f, 0.115f, 0.92f};
inline constexpr Color kCard{0.972f, 0.968f, 0.955f, 1.0f};
inline constexpr Color kInk{0.15f, 0.17f, 0.20f, 1.0f};
inline constexpr Color kMutedInk{0.40f, 0.43f, 0.48f, 1.0f};
inline constexpr Color kLight{0.95f, 0.96f, 0.97f, 1.0f};
inline constexpr Color kAccent{0.18f, 0.64f, 0.60f, 1.0f};
inline constexpr Color kAccentSoft{0.86f, 0.93f, 0.92f, 1.0f};
inline constexpr Color kGold{1.0f, 0.77f, 0.25f, 1.0f};
inline constexpr Color kDim{0.02f, 0.03f, 0.05f, 0.62f};
inline constexpr Color kButtonOnBar{1.0f, 1.0f, 1.0f, 0.12f};
}  // namespace Palette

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

}  // namespace UiKit
}  // namespace pm
