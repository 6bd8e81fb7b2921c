/*
 * Builds UI widgets by creating objects, adding components and filling in their fields. A Place
 * carries the anchors, pivot, position and size; MakeRect turns one into a child object with a
 * UiRect, and the image, panel and text builders add a graphic on top of that. Buttons, sliders,
 * toggles and scroll views combine those pieces and add their controlling component last, once the
 * parts it points to exist. Creation order matters, because the canvas walk draws siblings in
 * child order and later ones cover earlier ones. Nothing is remembered between calls.
 */
#include "platform/ui/UiBuild.h"

#include "platform/core/GameObject.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiEvents.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiScrollRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"

namespace pm::ui {

Place Place::Fill(float left, float bottom, float right, float top) {
    Place p;
    p.anchorMin = {0.0f, 0.0f};
    p.anchorMax = {1.0f, 1.0f};
    // With pivot 0.5 the offsets split into a centre shift and a size change.
    p.position = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    // The insets are taken off the parent's size, hence the minus signs. Fill(64, 0, 0, 0) gives
    // position (32, 0) and sizeDelta (-64, 0): in a parent 300 wide the rect is 236 wide and spans
    // 64 to 300.
    p.sizeDelta = {-(left + right), -(bottom + top)};
    return p;
}

Place Place::TopStrip(float height, float inset) {
    // Both anchors lie on the top edge, so the height is absolute while the width follows the
    // parent. The pivot is on that edge too, so the inset moves the strip down by its full amount:
    // TopStrip(160, 20) gives position (0, -20) and sizeDelta (-40, 160).
    return {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, -inset}, {-2.0f * inset, height}};
}

Place Place::BottomStrip(float height, float inset) {
    // Mirror of TopStrip: anchors and pivot sit on the bottom edge, so here a positive inset moves
    // the strip up.
    return {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, inset}, {-2.0f * inset, height}};
}

void Place::ApplyTo(UiRect& rect) const {
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.pivot = pivot;
    rect.anchoredPosition = position;
    rect.sizeDelta = sizeDelta;
}

// Fields not set here keep the Canvas defaults, so the canvas scales with the screen against its
// 1080 x 1920 reference.
GameObject& MakeCanvas(const std::string& name, int sortingOrder, float matchWidthOrHeight) {
    GameObject& object = GameObject::Create(name);
    object.AddComponent<UiRect>();
    auto& canvas = object.AddComponent<Canvas>();
    canvas.sortingOrder = sortingOrder;
    canvas.matchWidthOrHeight = matchWidthOrHeight;
    return object;
}

GameObject& MakeEventSystem(const std::string& name) {
    GameObject& object = GameObject::Create(name);
    object.AddComponent<EventSystem>();
    return object;
}

// The base of every widget below. All five layout fields are overwritten from the place, so a
// builder that wants other anchors changes them on the returned rect afterwards.
UiRect& MakeRect(GameObject& parent, const std::string& name, const Place& place) {
    GameObject& object = GameObject::Create(name, &parent.transform());
    auto& rect = object.AddComponent<UiRect>();
    place.ApplyTo(rect);
    return rect;
}

Image& MakeImage(GameObject& parent, const std::string& name, const Place& place,
                 std::shared_ptr<Sprite> sprite, Color color) {
    UiRect& rect = MakeRect(parent, name, place);
    auto& image = rect.gameObject().AddComponent<Image>();
    image.sprite = std::move(sprite);
    image.color = color;
    return image;
}

Image& MakePanel(GameObject& parent, const std::string& name, const Place& place, const PanelLook& look) {
    UiRect& rect = MakeRect(parent, name, place);
    GameObject& object = rect.gameObject();
    if (look.shadow) {
        // Added first: graphics on one object draw in component order.
        auto& shadow = object.AddComponent<Shadow>();
        shadow.spread = look.shadowSpread;
        // The shadow drops in proportion to its spread: the default 28 moves it 8.4 units down.
        shadow.offset = {0.0f, -look.shadowSpread * 0.3f};
        shadow.sprite = Art::SoftShadow(look.radius, look.shadowSpread);
    }
    auto& image = object.AddComponent<Image>();
    image.color = look.color;
    // With radius 0 the image keeps no sprite and its default type, which gives the square
    // corners. Slicing is needed for the rounded sprite so that its corners keep their shape when
    // the panel is stretched.
    if (look.radius > 0.0f) {
        image.sprite = Art::RoundedRect(look.radius);
        image.type = Image::Type::Sliced;
    }
    return image;
}

Text& MakeText(GameObject& parent, const std::string& name, const std::string& text, const Place& place,
               int fontSize, TextAnchor alignment, Color color, bool bold) {
    UiRect& rect = MakeRect(parent, name, place);
    auto& label = rect.gameObject().AddComponent<Text>();
    label.text = text;
    label.fontSize = fontSize;
    // Best fit is not switched on here, but its ceiling is set to match, so a caller who enables
    // it later starts from the requested size as the maximum.
    label.bestFitMaxSize = fontSize;
    label.alignment = alignment;
    label.color = color;
    label.bold = bold;
    return label;
}

namespace {

// Shared by both button builders. The radius is a separate argument because the icon button
// derives its own from the place and uses look.radius only as a fallback.
Button& ButtonBase(GameObject& parent, const std::string& name, const Place& place, const ButtonLook& look,
                   float radius, std::function<void()> onClick) {
    PanelLook panel;
    panel.color = look.background;
    panel.radius = radius;
    panel.shadow = look.shadow;
    panel.shadowSpread = 18.0f;
    Image& background = MakePanel(parent, name, place, panel);
    auto& button = background.gameObject().AddComponent<Button>();
    button.targetGraphic = &background;
    // An empty function is not registered, since calling an empty std::function throws. Callers
    // may therefore pass nullptr and add listeners later.
    if (onClick) {
        button.onClick.AddListener(std::move(onClick));
    }
    return button;
}

}  // namespace

Button& MakeButton(GameObject& parent, const std::string& name, const std::string& label,
                   std::function<void()> onClick, const Place& place, const ButtonLook& look) {
    Button& button = ButtonBase(parent, name, place, look, look.radius, std::move(onClick));
    Text& text = MakeText(button.gameObject(), "Label", label, Place::Fill(24.0f, 8.0f, 24.0f, 8.0f),
                          look.fontSize, TextAnchor::MiddleCenter, look.label, look.bold);
    text.bestFit = true;
    // Long labels may shrink to half the requested size but not below 10: 44 allows 22, while 16
    // would give 8 and is raised to 10.
    text.bestFitMinSize = std::max(10, look.fontSize / 2);
    text.bestFitMaxSize = look.fontSize;
    return button;
}

Button& MakeIconButton(GameObject& parent, const std::string& name, Art::Icon icon,
                       std::function<void()> onClick, const Place& place, const ButtonLook& look) {
    // The shorter side sets both the corner radius and the icon size: a 96 x 96 place gives radius
    // 48, a full circle, and an icon of 53.76. A stretched place has a zero or negative sizeDelta
    // that says nothing about the final size, so fixed fallbacks are used for it.
    const float side = std::min(place.sizeDelta.x, place.sizeDelta.y);
    Button& button =
        ButtonBase(parent, name, place, look, side > 0.0f ? side * 0.5f : look.radius, std::move(onClick));
    const float iconSize = side > 0.0f ? side * 0.56f : 56.0f;
    MakeImage(button.gameObject(), "Icon", Place::Center({iconSize, iconSize}),
              Art::IconSprite(icon, iconSize), look.label)
        .raycastTarget = false;
    return button;
}

Slider& MakeSlider(GameObject& parent, const std::string& name, const Place& place, float minValue,
                   float maxValue, float value, bool wholeNumbers) {
    UiRect& root = MakeRect(parent, name, place);
    GameObject& object = root.gameObject();
    // The sizes come from the requested height with lower limits: 60 gives a track of 18 and a
    // knob of 60, while 24 would give a track of 7.2 and gets 12 instead. The sprites are made for
    // these sizes, so they don't follow later changes to the rect.
    const float height = std::max(place.sizeDelta.y, 24.0f);
    const float track = std::max(12.0f, height * 0.3f);
    const float knob = height;

    Image& background = MakeImage(object, "Background", Place::Fill(0.0f), Art::RoundedRect(track * 0.5f),
                                  Palette::kSurfaceDim);
    background.type = Image::Type::Sliced;
    UiRect& bgRect = *background.rectTransform();
    // Replaces the full stretch from Fill with a band of fixed thickness at mid-height; the zero
    // position and centred pivot from Fill are kept.
    bgRect.anchorMin = {0.0f, 0.5f};
    bgRect.anchorMax = {1.0f, 0.5f};
    bgRect.sizeDelta = {0.0f, track};
    // The press area spans the whole widget height, so a thin track is easy to grab.
    background.raycastTarget = false;
    MakeImage(object, "HitArea", Place::Fill(0.0f), nullptr, Color::clear);

    // Same band as the background, so the fill inside it lines up with the track and its rect is
    // relative to the track's width.
    UiRect& fillArea = MakeRect(object, "Fill Area", Place::Fill(0.0f));
    fillArea.anchorMin = {0.0f, 0.5f};
    fillArea.anchorMax = {1.0f, 0.5f};
    fillArea.sizeDelta = {0.0f, track};
    Image& fill = MakeImage(fillArea.gameObject(), "Fill", Place::Fill(0.0f), Art::RoundedRect(track * 0.5f),
                            Palette::kAccent);
    fill.type = Image::Type::Sliced;
    fill.raycastTarget = false;

    UiRect& slideArea = MakeRect(object, "Handle Slide Area", Place::Fill(0.0f));
    UiRect& handleRect = MakeRect(slideArea.gameObject(), "Handle", Place::Center({knob, knob}));
    // Anchored to the left edge over the full height of the slide area, with a fixed width. The
    // Center place above only supplies the pivot and the zero position.
    handleRect.anchorMin = {0.0f, 0.0f};
    handleRect.anchorMax = {0.0f, 1.0f};
    handleRect.sizeDelta = {knob, 0.0f};
    auto& shadow = handleRect.gameObject().AddComponent<Shadow>();  // before the disc: drawn under it
    shadow.sprite = Art::SoftShadow(knob * 0.5f, 10.0f);
    shadow.spread = 10.0f;
    shadow.offset = {0.0f, -3.0f};
    auto& disc = handleRect.gameObject().AddComponent<Image>();
    disc.sprite = Art::Circle(knob);

    auto& slider = object.AddComponent<Slider>();
    slider.fillRect = fill.rectTransform();
    slider.handleRect = &handleRect;
    slider.targetGraphic = &disc;
    slider.minValue = minValue;
    slider.maxValue = maxValue;
    slider.wholeNumbers = wholeNumbers;
    // Set last, so the range, the whole-number flag and the fill and handle rects are already in
    // place when the first value arrives.
    slider.SetValueWithoutNotify(value);
    return slider;
}

Toggle& MakeToggle(GameObject& parent, const std::string& name, const std::string& label, const Place& place,
                   bool isOn) {
    UiRect& root = MakeRect(parent, name, place);
    GameObject& object = root.gameObject();
    // The row height drives everything else: with 40 the box is 40 square, the check mark is inset
    // 6.4 on each side, the label starts at 64 and its font size is 30.
    const float box = std::max(24.0f, place.sizeDelta.y);
    MakeImage(object, "HitArea", Place::Fill(0.0f), nullptr, Color::clear);
    // The box and check mark take no pointer hits themselves; the transparent area behind them
    // covers the whole row.
    Image& boxImage = MakeImage(object, "Box", Place::At(Anchor::Left, {0.0f, 0.0f}, {box, box}),
                                Art::RoundedRect(box * 0.22f), Palette::kAccentSoft);
    boxImage.type = Image::Type::Sliced;
    boxImage.raycastTarget = false;
    Image& check = MakeImage(boxImage.gameObject(), "Checkmark", Place::Fill(box * 0.16f),
                             Art::IconSprite(Art::Icon::Check, box * 0.7f), Palette::kAccent);
    check.raycastTarget = false;
    MakeText(object, "Label", label, Place::Fill(box + 24.0f, 0.0f, 0.0f, 0.0f),
             static_cast<int>(box * 0.75f), TextAnchor::MiddleLeft);

    auto& toggle = object.AddComponent<Toggle>();
    toggle.targetGraphic = &boxImage;
    toggle.graphic = &check;
    // Comes after the check mark is assigned, so the initial state is set on a toggle that already
    // knows its graphic.
    toggle.SetIsOnWithoutNotify(isOn);
    return toggle;
}

ScrollView MakeScrollView(GameObject& parent, const std::string& name, const Place& place, bool vertical,
                          float spacing) {
    UiRect& root = MakeRect(parent, name, place);
    GameObject& object = root.gameObject();
    // Transparent but hit, so drags between items scroll too.
    MakeImage(object, "HitArea", Place::Fill(0.0f), nullptr, Color::clear);
    UiRect& viewport = MakeRect(object, "Viewport", Place::Fill(0.0f));
    // The mask clips what lies below the viewport, not the viewport's own graphics, so the content
    // has to be its child.
    viewport.gameObject().AddComponent<RectMask>();

    UiRect& content = MakeRect(viewport.gameObject(), "Content", Place{});
    GameObject& contentObject = content.gameObject();
    auto& fitter = contentObject.AddComponent<ContentSizeFitter>();
    if (vertical) {
        content.anchorMin = {0.0f, 1.0f};
        content.anchorMax = {1.0f, 1.0f};
        // The pivot is on the top edge, so when the fitter changes the height the list grows
        // downwards and its first item stays put. The width comes from the stretched anchors,
        // which is why only the vertical fit is set.
        content.pivot = {0.5f, 1.0f};
        content.sizeDelta = {0.0f, 0.0f};
        auto& group = contentObject.AddComponent<VerticalLayoutGroup>();
        group.spacing = spacing;
        group.childControlWidth = true;
        group.childForceExpandHeight = false;
        fitter.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    } else {
        content.anchorMin = {0.0f, 0.0f};
        content.anchorMax = {0.0f, 1.0f};
        // The same idea turned sideways: the left edge is fixed, the content grows to the right
        // and its height follows the viewport.
        content.pivot = {0.0f, 0.5f};
        content.sizeDelta = {0.0f, 0.0f};
        auto& group = contentObject.AddComponent<HorizontalLayoutGroup>();
        group.spacing = spacing;
        group.childControlHeight = true;
        group.childForceExpandWidth = false;
        fitter.horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    }
    auto& scroll = object.AddComponent<ScrollRect>();
    scroll.content = &content;
    scroll.viewport = &viewport;
    scroll.horizontal = !vertical;
    scroll.vertical = vertical;
    // The struct holds references to the components, so it must not be used after their objects
    // are gone.
    return {scroll, viewport, content};
}

}  // namespace pm::ui
