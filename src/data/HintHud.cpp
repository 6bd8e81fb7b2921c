/*
 * Builds the hint button with its balance badge in a given row, and the popup for an empty balance
 * under a separate overlay node. Taps go to the manager, which decides what a hint request does,
 * while closing the popup goes through its own component. The badge and the popup each carry a
 * HintNumberUpdate, so neither builder nor manager has to pass the balance between them.
 */
#include "data/HintHud.h"

#include "data/UiKit.h"
#include "framework/CloseOnBack.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "play/GameManager.h"
#include "play/Hint.h"

namespace pm {

using namespace UiKit;
using ui::Art::Icon;

void BuildHintControl(GameManager& manager, GameObject& row, GameObject& overlays, float diameter) {
    IconButton(row, "Hint", Icon::Hint, diameter, Palette::kButtonOnBar, Palette::kGold,
               [&manager] { manager.Hint(); });
    // Found again by name, so the row must not already hold another child called "Hint".
    GameObject& hint = row.transform().Find("Hint")->gameObject();
    // The balance on a small badge at the control's lower right.
    GameObject& badge = Node("HintBadge", hint);
    // The badge scales with the button: a diameter of 92 gives 96.6 by 46. The corner radius, a
    // quarter of the diameter, is half that height and so rounds the ends fully. Badge and number
    // ignore touches, so a tap on them still reaches the button.
    RectOf(badge).Pin({1.0f, 0.0f}, {44.0f, -18.0f}, {diameter * 1.05f, diameter * 0.5f});
    Panel(badge, Palette::kAccent, diameter * 0.25f).raycastTarget = false;
    ui::Text& count =
        Label(badge, "HintNumber", "0", 40, Palette::kLight, ui::TextAnchor::MiddleCenter, true);
    count.wordWrap = false;
    count.raycastTarget = false;
    count.bestFit = true;  // a large balance shrinks inside the badge
    count.bestFitMinSize = 16;
    count.bestFitMaxSize = 40;
    RectOf(count.gameObject()).Stretch(4.0f, 0.0f, 4.0f, 0.0f);
    count.gameObject().AddComponent<HintNumberUpdate>().text = &count;

    GameObject& popup = Overlay(overlays, "GetHintsPopup", {900.0f, 760.0f});
    popup.AddComponent<GetHintsPopup>();
    // The back key and the Close button share HidePopup, so the popup has one way of closing.
    popup.AddComponent<CloseOnBack>().close = [&popup] { popup.GetComponent<GetHintsPopup>()->HidePopup(); };
    GameObject& card = CardOf(popup);
    ui::Text& title =
        Label(card, "Title", "Out of hints", 64, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    RectOf(title.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -60.0f}, {800.0f, 90.0f});
    ui::Text& message = Label(card, "Message", "Watch a short video to get 5 more hints.", 44,
                              Palette::kMutedInk, ui::TextAnchor::UpperCenter);
    // Ends 340 above the bottom, clear of the balance, which reaches 210 + 100 = 310.
    RectOf(message.gameObject()).Stretch(70.0f, 340.0f, 70.0f, 180.0f);
    // The balance, shown again here: it changes while the popup is open when a reward arrives.
    GameObject& balance = Node("Balance", card);
    RectOf(balance).Pin({0.5f, 0.0f}, {0.0f, 210.0f}, {200.0f, 100.0f});
    GameObject& bulb = Node("HintIcon", balance);
    RectOf(bulb).Pin({0.0f, 0.5f}, {0.0f, 0.0f}, {90.0f, 90.0f});
    auto& bulbImage = bulb.AddComponent<ui::Image>();
    bulbImage.sprite = ui::Art::IconSprite(Icon::Hint, 90.0f);
    bulbImage.color = Palette::kGold;
    bulbImage.raycastTarget = false;
    ui::Text& balanceText =
        Label(balance, "HintNumber", "0", 60, Palette::kInk, ui::TextAnchor::MiddleLeft, true);
    RectOf(balanceText.gameObject()).Stretch(110.0f, 0.0f, 0.0f, 0.0f);
    balanceText.gameObject().AddComponent<HintNumberUpdate>();

    ui::Button& watch = TextButton(card, "WatchButton", "Watch", {360.0f, 116.0f}, Palette::kAccent,
                                   Palette::kLight, [&manager] { manager.WatchFreeHintAd(); });
    // Centred 200 to either side, the two 360 wide buttons leave a gap of 40 between them.
    RectOf(watch.gameObject()).Pin({0.5f, 0.0f}, {200.0f, 60.0f}, {360.0f, 116.0f});
    ui::Button& close =
        TextButton(card, "CloseButton", "Close", {360.0f, 116.0f}, Palette::kAccentSoft, Palette::kInk,
                   [&popup] { popup.GetComponent<GetHintsPopup>()->HidePopup(); });
    RectOf(close.gameObject()).Pin({0.5f, 0.0f}, {-200.0f, 60.0f}, {360.0f, 116.0f});
}

}  // namespace pm
