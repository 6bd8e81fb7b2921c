#include "data/UiKit.h"

#include "platform/UiImage.h"
#include "platform/UiRect.h"
#include "platform/UiSelectable.h"
#include "platform/UiText.h"

namespace pm::UiKit {

GameObject& Node(const std::string& name, GameObject& parent) {
    GameObject& o = GameObject::Create(name, &parent.transform());
    ui::EnsureRect(o);
    return o;
}

ui::UiRect& RectOf(GameObject& object) { return ui::EnsureRect(object); }

ui::Image& Panel(GameObject& object, Color color, float radius, bool shadow) {
    if (shadow) {
        auto& s = object.AddComponent<ui::Shadow>();
        s.spread = 36.0f;
        s.offset = {0.0f, -10.0f};
        s.sprite = ui::Art::SoftShadow(radius, 36.0f);
        s.color = {0.0f, 0.0f, 0.0f, 0.45f};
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
    GameObject& o = Node(name, parent);
    auto& label = o.AddComponent<ui::Text>();
    label.text = text;
    label.fontSize = size;
    label.color = color;
    label.alignment = alignment;
    label.bold = bold;
    label.bestFit = true;
    label.bestFitMaxSize = size;
    label.bestFitMinSize = std::max(12, size / 2);
    return label;
}

ui::Button& IconButton(GameObject& parent, const std::string& name, ui::Art::Icon icon, float diameter,
                       Color background, Color iconColor, std::function<void()> onClick) {
    GameObject& o = Node(name, parent);
    RectOf(o).sizeDelta = {diameter, diameter};
    auto& disc = o.AddComponent<ui::Image>();
    disc.sprite = ui::Art::Circle(diameter);
    disc.color = background;
    auto& button = o.AddComponent<ui::Button>();
    button.targetGraphic = &disc;
    if (onClick) {
        button.onClick.AddListener(std::move(onClick));
    }
    GameObject& glyph = Node("Icon", o);
    RectOf(glyph).Stretch(diameter * 0.22f, diameter * 0.22f, diameter * 0.22f, diameter * 0.22f);
    auto& iconImage = glyph.AddComponent<ui::Image>();
    iconImage.sprite = ui::Art::IconSprite(icon, diameter * 0.56f);
    iconImage.color = iconColor;
    iconImage.raycastTarget = false;
    iconImage.preserveAspect = true;
    return button;
}

ui::Button& TextButton(GameObject& parent, const std::string& name, const std::string& label, glm::vec2 size,
                       Color background, Color labelColor, std::function<void()> onClick) {
    GameObject& o = Node(name, parent);
    RectOf(o).sizeDelta = size;
    auto& pill = o.AddComponent<ui::Image>();
    pill.sprite = ui::Art::RoundedRect(size.y * 0.5f);
    pill.type = ui::Image::Type::Sliced;
    pill.color = background;
    auto& button = o.AddComponent<ui::Button>();
    button.targetGraphic = &pill;
    if (onClick) {
        button.onClick.AddListener(std::move(onClick));
    }
    ui::Text& text = Label(o, "Label", label, static_cast<int>(size.y * 0.42f), labelColor,
                           ui::TextAnchor::MiddleCenter, true);
    text.wordWrap = false;  // a long label shrinks to fit rather than breaking into two lines
    RectOf(text.gameObject()).Stretch(24.0f, 0.0f, 24.0f, 0.0f);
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
    overlay.SetActive(false);
    return overlay;
}

GameObject& CardOf(GameObject& overlay) { return overlay.transform().Find("Card")->gameObject(); }

}  // namespace pm::UiKit
