/*
 * Sets up the game's languages from one table. BuildLanguageServices hands the table and its fonts
 * to a LocalizationChanger; BuildLanguageChoice walks the same table and makes one LanguageButton
 * for each entry, in a panel that a button on the canvas opens. Because both read Languages(), a
 * new entry reaches the changer and the choice together. The handlers hold references to the
 * panel's object, so the opening button has to go whenever the panel does.
 */
#include "data/LanguageSetup.h"

#include "data/UiKit.h"
#include "framework/CloseOnBack.h"
#include "localization/LanguageButton.h"
#include "localization/Localization.h"
#include "localization/LocalizationChanger.h"
#include "localization/TextExtractor.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

using namespace UiKit;

// The languages the table holds, each named in itself.
const std::vector<LanguageConversion>& Languages() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<LanguageConversion> languages = {
        {"English", "English", "en"},
        {"Serbian", "Srpski", "sr"},
    };
    return languages;
}

}  // namespace

void BuildLanguageServices() {
    GameObject& object = GameObject::Create("LocalizationChanger");
    auto& changer = object.AddComponent<LocalizationChanger>();
    changer._languageConversions = Languages();
    // DejaVu Sans covers Serbian in both scripts; a language with other letters gets its own font.
    const std::shared_ptr<ui::Font> dejaVu = ui::Font::Load("DejaVuSans.ttf", "DejaVuSans-Bold.ttf");
    changer.LanguageFonts = {{"en", dejaVu}, {"sr", dejaVu}};
    changer._DefaultFont = dejaVu;
    object.AddComponent<TextExtractor>();
    // A function is passed, not a pointer, so the instance is looked up at the time of use and not
    // while this scene is being built.
    Localization::SetRelayoutHost([]() -> Component* { return PersistantData::Instance(); });
}

void BuildLanguageChoice(GameObject& canvas) {
    // The panel is built after the button, so it covers it when open.
    ui::Button& open = TextButton(canvas, "LanguageButton", "Language", {420.0f, 110.0f},
                                  Palette::kButtonOnBar, Palette::kLight, nullptr);
    RectOf(open.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 140.0f}, {420.0f, 110.0f});
    GameObject& panel = Overlay(canvas, "LanguagePanel", {900.0f, 680.0f});
    // The panel is made after the button, so the handler cannot be passed when the button is
    // created; clearing first leaves opening the panel as the sole listener.
    open.onClick.RemoveAllListeners();
    open.onClick.AddListener([&panel] { panel.SetActive(true); });
    GameObject& card = CardOf(panel);
    ui::Text& title = Label(card, "Title", "Language", 64, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    RectOf(title.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -60.0f}, {780.0f, 90.0f});

    GameObject& list = Node("Languages", card);
    RectOf(list).Pin({0.5f, 1.0f}, {0.0f, -190.0f}, {640.0f, 300.0f});
    auto& column = list.AddComponent<ui::VerticalLayoutGroup>();
    column.spacing = 28.0f;
    column.childAlignment = ui::TextAnchor::UpperCenter;
    for (const LanguageConversion& language : Languages()) {
        // The outline is the holder's own panel, a little larger than the button drawn over it.
        GameObject& holder = Node("Language_" + language.ID, list);
        RectOf(holder).sizeDelta = {640.0f, 130.0f};
        // The radius is half the holder's height of 130. The button inside is inset by 8, so it is
        // 114 tall and its radius of 57 is again half, which keeps the visible outline even all
        // round.
        ui::Image& outline = Panel(holder, Palette::kAccentSoft, 65.0f);
        auto& choice = holder.AddComponent<LanguageButton>();
        choice.Language = language.ID;
        choice.OutlineImage = &outline;
        choice.ActiveColor = Palette::kAccent;
        // Fully clear, so the outline disappears on a language that is not the active one.
        choice.DeactiveColor = {0.0f, 0.0f, 0.0f, 0.0f};
        ui::ButtonLook look;
        look.background = Palette::kAccentSoft;
        look.label = Palette::kInk;
        look.radius = 57.0f;
        look.fontSize = 52;
        look.shadow = false;
        // Each language keeps its own name: the label is not localized.
        ui::Button& button = ui::MakeButton(
            holder, "Button", language.LanguageName, [&choice] { choice.OnClick(); }, ui::Place::Fill(8.0f),
            look);
        choice.LanguageNameTxt =
            button.gameObject().transform().Find("Label")->gameObject().GetComponent<ui::Text>();
    }

    ui::Button& close = TextButton(card, "CloseButton", "Close", {420.0f, 110.0f}, Palette::kAccent,
                                   Palette::kLight, [&panel] { panel.SetActive(false); });
    panel.AddComponent<CloseOnBack>().close = [&panel] { panel.SetActive(false); };
    RectOf(close.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 50.0f}, {420.0f, 110.0f});
}

}  // namespace pm
