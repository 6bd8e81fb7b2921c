/*
 * Builds the scenes' interface pieces by adding objects and components under a parent the caller
 * supplies, and hands back references for further layout. Node and RectOf are the base that
 * Overlay and MakeScrollInside build on, while Label and the buttons go through the platform's ui
 * builders. Text made here is also attached to LocalizationComponent. Overlays are found again
 * through their child's name, so that name is part of the contract.
 */
#include "data/UiKit.h"

#include "localization/LocalizationComponent.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiFocus.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"

namespace pm::UiKit {

GameObject& Node(const std::string& name, GameObject& parent) {
    GameObject& o = GameObject::Create(name, &parent.transform());
    ui::EnsureRect(o);
    return o;
}

ui::UiRect& RectOf(GameObject& object) {
    return ui::EnsureRect(object);
}

ui::Image& Panel(GameObject& object, Color color, float radius, bool shadow) {
    if (shadow) {
        auto& s = object.AddComponent<ui::Shadow>();
        s.spread = 36.0f;
        s.offset = {0.0f, -10.0f};
        s.sprite = ui::Art::SoftShadow(radius, 36.0f);
        s.color = {0.0f, 0.0f, 0.0f, 0.45f};
        // The shadow reaches past the panel's edge, so it must not catch touches meant for what
        // lies around it.
        s.raycastTarget = false;
    }
    auto& image = object.AddComponent<ui::Image>();
    image.sprite = ui::Art::RoundedRect(radius);
    image.type = ui::Image::Type::Sliced;
    image.color = color;
    return image;
}

ui::Text& Label(GameObject& parent, const std::string& name, const std::string& text, int size, Color color,
                ui::TextAnchor alignment, bool bold) {
    // The centred 100 by 100 box is only a starting place; callers set the real one through the
    // label's rect.
    ui::Text& label =
        ui::MakeText(parent, name, text, ui::Place::Center({100.0f, 100.0f}), size, alignment, color, bold);
    label.bestFit = true;
    // Text may shrink to half its size but the floor is never below 12: size 40 gives 20, size 20
    // gives 12.
    label.bestFitMinSize = std::max(12, size / 2);
    LocalizationComponent::Attach(label);
    return label;
}

ui::Button& IconButton(GameObject& parent, const std::string& name, ui::Art::Icon icon, float diameter,
                       Color background, Color iconColor, std::function<void()> onClick) {
    ui::ButtonLook look;
    look.background = background;
    look.label = iconColor;
    look.shadow = false;
    return ui::MakeIconButton(parent, name, icon, std::move(onClick), ui::Place::Center({diameter, diameter}),
                              look);
}

ui::Button& TextButton(GameObject& parent, const std::string& name, const std::string& label, glm::vec2 size,
                       Color background, Color labelColor, std::function<void()> onClick) {
    ui::ButtonLook look;
    look.background = background;
    look.label = labelColor;
    // Half the height as radius makes the ends full semicircles; a height of 90 gives radius 45
    // and, truncated from 37.8, font size 37.
    look.radius = size.y * 0.5f;
    look.fontSize = static_cast<int>(size.y * 0.42f);
    look.shadow = false;
    ui::Button& button =
        ui::MakeButton(parent, name, label, std::move(onClick), ui::Place::Center(size), look);
    if (auto* text = button.gameObject().transform().Find("Label")->gameObject().GetComponent<ui::Text>()) {
        text->wordWrap = false;  // a long label shrinks to fit rather than breaking into two lines
        LocalizationComponent::Attach(*text);
    }
    return button;
}

GameObject& Overlay(GameObject& canvas, const std::string& name, glm::vec2 cardSize) {
    GameObject& overlay = Node(name, canvas);
    RectOf(overlay).Stretch();
    auto& dim = overlay.AddComponent<ui::Image>();
    dim.color = Palette::kDim;  // no sprite: a flat colour that also blocks touches to the board
    GameObject& card = Node("Card", overlay);
    RectOf(card).sizeDelta = cardSize;
    Panel(card, Palette::kCard, 48.0f, true);
    overlay.AddComponent<ui::FocusTrap>();  // while it shows, the keys stay on its card
    // Hidden last, once fully built; the caller activates it to show it.
    overlay.SetActive(false);
    return overlay;
}

GameObject& CardOf(GameObject& overlay) {
    // Needs an overlay with a child named "Card", as Overlay makes; AddPanelAnimation's scale
    // tracks use the same name.
    return overlay.transform().Find("Card")->gameObject();
}

ScrollInside MakeScrollInside(GameObject& area) {
    area.AddComponent<ui::Image>().color = {0.0f, 0.0f, 0.0f, 0.0f};
    GameObject& viewport = Node("Viewport", area);
    RectOf(viewport).Stretch();
    viewport.AddComponent<ui::RectMask>();
    GameObject& content = Node("Content", viewport);
    ui::UiRect& contentRect = RectOf(content);
    // Anchored along the viewport's top edge with the pivot there too, so added height grows
    // downward: 600 high content in a 400 high viewport reaches 200 below it.
    contentRect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    contentRect.pivot = {0.5f, 1.0f};
    contentRect.sizeDelta = {0.0f, 0.0f};
    return {viewport, content};
}

}  // namespace pm::UiKit
