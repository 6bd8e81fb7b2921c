// Short builders for scene code: a canvas, rects placed by anchors, panels, texts, buttons,
// sliders, toggles and scroll views in the game's calm look (rounded corners, soft shadows).
//
//   GameObject& canvas = MakeCanvas("HUD");
//   Image& bar = MakePanel(canvas, "TopBar", Place::TopStrip(160.0f));
//   MakeIconButton(bar.gameObject(), "Back", Art::Icon::Back, [] { GoBack(); },
//                  Place::At(Anchor::Left, {40, 0}, {96, 96}));
//
// Every builder returns the main component; its object is that component's gameObject().
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "platform/render/Color.h"
#include "platform/ui/UiArt.h"
#include "platform/ui/UiGeometry.h"

namespace pm {
class GameObject;
struct Sprite;
}  // namespace pm

namespace pm::ui {

class UiRect;
class Image;
class Text;
class Button;
class Slider;
class Toggle;
class ScrollRect;

namespace Anchor {
inline constexpr glm::vec2 TopLeft{0.0f, 1.0f}, Top{0.5f, 1.0f}, TopRight{1.0f, 1.0f};
inline constexpr glm::vec2 Left{0.0f, 0.5f}, Center{0.5f, 0.5f}, Right{1.0f, 0.5f};
inline constexpr glm::vec2 BottomLeft{0.0f, 0.0f}, Bottom{0.5f, 0.0f}, BottomRight{1.0f, 0.0f};
}  // namespace Anchor

// Where a new widget sits in its parent (see UiRect for the fields).
struct Place {
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 position{0.0f, 0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // Stretched over the parent, inset on every side.
    static Place Fill(float inset = 0.0f) { return Fill(inset, inset, inset, inset); }
    static Place Fill(float left, float bottom, float right, float top);
    // Pinned to one point of the parent (anchor and pivot alike), offset by `position`.
    static Place At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
        return {anchor, anchor, anchor, position, size};
    }
    static Place Center(glm::vec2 size, glm::vec2 position = {0.0f, 0.0f}) {
        return At(Anchor::Center, position, size);
    }
    // Full-width strips along the top or bottom edge.
    static Place TopStrip(float height, float inset = 0.0f);
    static Place BottomStrip(float height, float inset = 0.0f);

    void ApplyTo(UiRect& rect) const;
};

// The game's interface colours: the one palette of the builders here and of the scenes' own
// (data/UiKit.h, where it is pm::Palette).
namespace Palette {
inline constexpr Color kBoard{0.125f, 0.149f, 0.184f, 1.0f};    // behind the board and the menu
inline constexpr Color kBar{0.075f, 0.09f, 0.115f, 0.92f};      // the game's top bar
inline constexpr Color kCard{0.972f, 0.968f, 0.955f, 1.0f};     // panels and cards
inline constexpr Color kSurfaceDim{0.93f, 0.94f, 0.96f, 1.0f};  // slider tracks on a card
inline constexpr Color kInk{0.15f, 0.17f, 0.20f, 1.0f};         // text on a card
inline constexpr Color kMutedInk{0.40f, 0.43f, 0.48f, 1.0f};
inline constexpr Color kLight{0.95f, 0.96f, 0.97f, 1.0f};  // text and icons on dark or accent
inline constexpr Color kAccent{0.18f, 0.64f, 0.60f, 1.0f};
inline constexpr Color kAccentSoft{0.86f, 0.93f, 0.92f, 1.0f};
inline constexpr Color kGold{1.0f, 0.77f, 0.25f, 1.0f};   // coins and stars
inline constexpr Color kDim{0.02f, 0.03f, 0.05f, 0.62f};  // behind a modal card
inline constexpr Color kButtonOnBar{1.0f, 1.0f, 1.0f, 0.12f};
}  // namespace Palette

struct PanelLook {
    Color color = Palette::kCard;
    float radius = 36.0f;  // 0: square corners
    bool shadow = true;
    float shadowSpread = 28.0f;
};

struct ButtonLook {
    Color background = Palette::kAccent;
    Color label = Color::white;
    float radius = 32.0f;
    int fontSize = 44;
    bool bold = true;
    bool shadow = true;
};

// A root canvas with the default reference resolution.
GameObject& MakeCanvas(const std::string& name, int sortingOrder = 0, float matchWidthOrHeight = 0.0f);
// The object with the EventSystem; build it first in a scene (see UiEvents.h).
GameObject& MakeEventSystem(const std::string& name = "EventSystem");

UiRect& MakeRect(GameObject& parent, const std::string& name, const Place& place);
Image& MakeImage(GameObject& parent, const std::string& name, const Place& place,
                 std::shared_ptr<Sprite> sprite = nullptr, Color color = Color::white);
// A rounded panel (sliced) with an optional soft shadow under it.
Image& MakePanel(GameObject& parent, const std::string& name, const Place& place, const PanelLook& look = {});
Text& MakeText(GameObject& parent, const std::string& name, const std::string& text, const Place& place,
               int fontSize = 40, TextAnchor alignment = TextAnchor::MiddleCenter,
               Color color = Palette::kInk, bool bold = false);
// A rounded button with a centred label (a child named "Label").
Button& MakeButton(GameObject& parent, const std::string& name, const std::string& label,
                   std::function<void()> onClick, const Place& place, const ButtonLook& look = {});
// A round button showing an icon (a child named "Icon").
Button& MakeIconButton(GameObject& parent, const std::string& name, Art::Icon icon,
                       std::function<void()> onClick, const Place& place, const ButtonLook& look = {});
// A horizontal slider: "Background" track, "Fill Area/Fill", "Handle Slide Area/Handle".
Slider& MakeSlider(GameObject& parent, const std::string& name, const Place& place, float minValue,
                   float maxValue, float value, bool wholeNumbers = false);
// A check box ("Box" with its "Checkmark") followed by a label.
Toggle& MakeToggle(GameObject& parent, const std::string& name, const std::string& label, const Place& place,
                   bool isOn);

struct ScrollView {
    ScrollRect& scroll;
    UiRect& viewport;
    UiRect& content;  // children added here are stacked by a layout group and the content grows
};
// A scroll view along one axis: its content stacks children with `spacing` between them —
// vertical: top to bottom, stretched to the list's width, each keeping its own height;
// horizontal: left to right, stretched to its height, each keeping its own width.
ScrollView MakeScrollView(GameObject& parent, const std::string& name, const Place& place, bool vertical,
                          float spacing = 24.0f);

}  // namespace pm::ui
