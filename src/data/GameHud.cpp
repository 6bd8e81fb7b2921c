/*
 * Builds the whole interface over the board in one pass and wires it by reference to the game's
 * manager, the cutter and the camera. Most cards follow one pattern: Overlay makes the card,
 * CardText fills it, buttons are pinned from the bottom up, the manager or camera control gets its
 * address, and ClosedByBack gives the back key the effect of one of its buttons. The order of
 * construction matters twice: later children of the safe area draw over earlier ones, and a button
 * whose target does not exist yet gets no action at first and is wired further down. The cutter's
 * two markers must be set beforehand, since the scatter bands are read from them.
 */
#include "data/GameHud.h"

#include <algorithm>

#include "board/PuzzleCutter.h"
#include "data/HintHud.h"
#include "data/PanelAnimation.h"
#include "data/UiKit.h"
#include "framework/CloseOnBack.h"
#include "localization/Localization.h"
#include "localization/LocalizationComponent.h"
#include "menu/SettingsWidgets.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiEvents.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "play/BoardView.h"
#include "play/CameraController.h"
#include "play/GameManager.h"
#include "play/GameOverPresentation.h"
#include "play/SortingHelps.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

using namespace UiKit;
using ui::Art::Icon;

// The bar's sizes depend on each other: a 92 high button in a 150 high bar leaves 58, which is the
// 29 above and 29 below written as padding in both button rows. Change one and the padding has to
// follow.
constexpr float kBarHeight = 150.0f;
constexpr float kBarButton = 92.0f;
constexpr float kBarGap = 18.0f;

void Hide(GameObject& o) {
    o.SetActive(false);
}

// The back key closes `card` (when it is on top) as `close` does.
void ClosedByBack(GameObject& card, std::function<void()> close) {
    // The callback is stored and runs long after the builder has returned. The lambdas passed in
    // this file capture references to scene objects and components, which stays valid as long as
    // those objects live; capturing a plain local by reference would dangle.
    card.AddComponent<CloseOnBack>().close = std::move(close);
}

// The first-game card's message: it tells of turning a piece only when this game turns them.
constexpr const char* kHowToPlay =
    "Drag a piece next to its neighbour: when they fit, they join. Finish the picture as fast as you "
    "can to earn three stars.";
constexpr const char* kHowToPlayTurning =
    "Drag a piece next to its neighbour: when they fit, they join. Tap a piece to turn it. Finish the "
    "picture as fast as you can to earn three stars.";

// Picks the tutorial message each time the card is enabled rather than when it is built, so the
// wording follows the rotation setting of the game about to be played.
class TutorialText : public Component {
public:
    // Assigned after AddComponent has returned, so OnEnable may run while it is still null and has
    // to check.
    ui::Text* message = nullptr;

protected:
    void OnEnable() override {
        const PersistantData* data = PersistantData::Instance();
        // Without saved data the card falls back to the message that does not mention turning.
        const char* key = data && data->useRotation ? kHowToPlayTurning : kHowToPlay;
        if (message) {
            message->text = key;
            // The English sentence is also the localization key. The text is set first, so a label
            // without a LocalizationComponent still shows the right English message; one that has
            // the component is moved to the new key as well.
            if (message->gameObject().GetComponent<LocalizationComponent>()) {
                Localization::DynamicKey(*message, key);
            }
        }
    }
};

// The card's title, message and one or two buttons, stacked.
void CardText(GameObject& card, const std::string& title, const std::string& message) {
    // The names "Title" and "Message" are part of the contract: BuildGameHud later finds the
    // tutorial's message by its name.
    ui::Text& t = Label(card, "Title", title, 64, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    RectOf(t.gameObject()).SetAnchors({0, 1}, {1, 1});
    RectOf(t.gameObject()).pivot = {0.5f, 1.0f};
    RectOf(t.gameObject()).anchoredPosition = {0.0f, -60.0f};
    // The anchors span the card's top edge, so the width is relative: on a 900 wide card, -100
    // gives an 800 wide title. With the pivot at the top it covers the strip from 60 to 150 below
    // the card's edge.
    RectOf(t.gameObject()).sizeDelta = {-100.0f, 90.0f};
    ui::Text& m = Label(card, "Message", message, 44, Palette::kMutedInk, ui::TextAnchor::UpperCenter);
    // The box begins 180 below the top, clear of the title's end at 150, and stops 200 above the
    // bottom, clear of a single button that reaches 60 + 116 = 176. Cards with more buttons reach
    // higher than that and rely on the upper alignment to keep a short message above them.
    RectOf(m.gameObject()).Stretch(70.0f, 200.0f, 70.0f, 180.0f);
}

// The pause, the sorting helps and the whole-table view: a small tab at the middle of the right
// edge, where neither the scatter's bands nor the board lie, with the sort, the fit and the pause
// buttons; the sort button opens a tray of the three helps beside it. Built before every card,
// which all draw over it.
void BuildPlayHelps(GameManager& manager, PuzzleCutter& cutter, GameObject& safe, CameraController& view) {
    constexpr float kTabButton = 80.0f;
    constexpr float kTabGap = 14.0f;
    constexpr float kTrayButtonWidth = 260.0f;
    GameObject& tab = Node("PlayHelps", safe);
    // Three buttons with a gap around each: 80 + 28 = 108 wide and 240 + 56 = 296 high. Pinning
    // the buttons 14 from the top, in the middle and 14 from the bottom then leaves exactly 14
    // between them, so the tab needs no layout group.
    const glm::vec2 tabSize{kTabButton + 2 * kTabGap, 3 * kTabButton + 4 * kTabGap};
    RectOf(tab).Pin({1.0f, 0.5f}, {-16.0f, 0.0f}, tabSize);
    Panel(tab, Palette::kBar, 28.0f);
    // No action yet, because the tray it opens is built further down; the listener is added at the
    // end of this function.
    IconButton(tab, "SortButton", Icon::Menu, kTabButton, Palette::kButtonOnBar, Palette::kLight, nullptr);
    IconButton(tab, "FitView", Icon::Fit, kTabButton, Palette::kButtonOnBar, Palette::kLight,
               [&view] { view.FitView(); });
    IconButton(tab, "PauseButton", Icon::Pause, kTabButton, Palette::kButtonOnBar, Palette::kLight,
               [&manager] { manager.Pause(); });
    RectOf(tab.transform().Find("SortButton")->gameObject())
        .Pin({0.5f, 1.0f}, {0.0f, -kTabGap}, {kTabButton, kTabButton});
    RectOf(tab.transform().Find("FitView")->gameObject())
        .Pin({0.5f, 0.5f}, {0.0f, 0.0f}, {kTabButton, kTabButton});
    RectOf(tab.transform().Find("PauseButton")->gameObject())
        .Pin({0.5f, 0.0f}, {0.0f, kTabGap}, {kTabButton, kTabButton});

    // The tray, a column left of the tab, level with the sort button's top.
    GameObject& tray = Node("SortTray", tab);
    // The height comes to the same 296 as the tab, so both panels line up at top and bottom. It
    // also fits the column exactly: three 80 high buttons, two gaps and the padding.
    const glm::vec2 traySize{kTrayButtonWidth + 2 * kTabGap, 3 * kTabButton + 4 * kTabGap};
    RectOf(tray).Pin({0.0f, 1.0f}, {-kTabGap * 0.5f, 0.0f}, traySize);
    // Pinned to the tab's upper left corner, the tray would cover the tab. Moving the pivot to its
    // own upper right corner makes it grow leftwards from there, with 7 units between the two.
    RectOf(tray).pivot = {1.0f, 1.0f};
    Panel(tray, Palette::kBar, 28.0f);
    auto& row = tray.AddComponent<ui::VerticalLayoutGroup>();
    row.padding = {static_cast<int>(kTabGap), static_cast<int>(kTabGap), static_cast<int>(kTabGap),
                   static_cast<int>(kTabGap)};
    row.spacing = kTabGap;
    row.childAlignment = ui::TextAnchor::MiddleCenter;
    // Kept outside the tray, so that closing the tray does not switch the helps off with it.
    GameObject& helpsObject = GameObject::Create("SortingHelps");
    auto& helps = helpsObject.AddComponent<SortingHelps>();
    const glm::vec2 trayButton{kTrayButtonWidth, kTabButton};
    ui::Button& edges = TextButton(tray, "EdgesOnlyToggle", "Edges only", trayButton, Palette::kAccentSoft,
                                   Palette::kInk, [&helps] { helps.ToggleEdgesOnly(); });
    TextButton(tray, "GatherButton", "Gather", trayButton, Palette::kAccentSoft, Palette::kInk,
               [&helps] { helps.Gather(); });
    ui::Button& ghost = TextButton(tray, "GhostToggle", "Ghost", trayButton, Palette::kAccentSoft,
                                   Palette::kInk, [&helps] { helps.ToggleGhost(); });
    // The two toggles hand over their images so the component can reach them; Gather is a single
    // action and has none to hand over.
    helps.edgesOnlyImage = edges.gameObject().GetComponent<ui::Image>();
    helps.ghostImage = ghost.gameObject().GetComponent<ui::Image>();
    // The bands are ViewAnchor components on the cutter's markers. A marker that is not set leaves
    // its band as it was instead of failing here.
    if (cutter.upperRight) {
        helps.topBand = cutter.upperRight->GetComponent<ViewAnchor>();
    }
    if (cutter.lowerLeft) {
        helps.bottomBand = cutter.lowerLeft->GetComponent<ViewAnchor>();
    }
    GameObject& ghostObject = GameObject::Create("Ghost");
    // Above the board's frame, under the whole picture and every piece.
    ghostObject.AddComponent<SpriteRenderer>().sortingOrder = -5;
    ghostObject.SetActive(false);
    helps.ghostObject = &ghostObject;
    helps.controls = &tab;
    Hide(tray);
    ClosedByBack(tray, [&tray] { tray.SetActive(false); });
    auto* sort = tab.transform().Find("SortButton")->gameObject().GetComponent<ui::Button>();
    // Clears whatever IconButton may have attached, so that one tap runs the toggle once. The
    // toggle reads the tray's own active flag, which stays right when the back key has closed the
    // tray in between.
    sort->onClick.RemoveAllListeners();
    sort->onClick.AddListener([&tray] { tray.SetActive(!tray.activeSelf()); });
}

// The pause panel: opaque, and wider than the safe area, so no edge of the board shows.
void BuildPausePanel(GameManager& manager, GameObject& safe) {
    GameObject& pause = Overlay(safe, "PausePanel", {900.0f, 560.0f});
    // Negative insets push each edge 2000 units past the safe area, replacing the rectangle that
    // Overlay gave it; this covers the margins a device keeps free around the safe area.
    RectOf(pause).Stretch(-2000.0f, -2000.0f, -2000.0f, -2000.0f);
    pause.GetComponent<ui::Image>()->color = Palette::kBoard;
    GameObject& pauseCard = CardOf(pause);
    CardText(pauseCard, "Paused", "The timer waits while the game is paused.");
    ui::Button& resume = TextButton(pauseCard, "ResumeButton", "Resume", {420.0f, 116.0f}, Palette::kAccent,
                                    Palette::kLight, [&manager] { manager.Resume(); });
    RectOf(resume.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 60.0f}, {420.0f, 116.0f});
    manager.pausePanel = &pause;
    // The back key and the button both go through Resume instead of just hiding the panel, so the
    // manager learns that the game goes on.
    ClosedByBack(pause, [&manager] { manager.Resume(); });
}

}  // namespace

// Call it once per scene, after the cutter's markers are in place: it creates the event system and
// the canvas, adds a CameraController to the camera object and appends to the manager's and the
// cutter's lists. The manager, the cutter and the camera control are used by callbacks afterwards,
// so they must live as long as the interface.
void BuildGameHud(GameManager& manager, PuzzleCutter& cutter, GameObject& cameraObject) {
    World& world = World::Current();

    GameObject& events = GameObject::Create("EventSystem");
    // The arrows pan the board here; they move the focus only inside an open card.
    events.AddComponent<ui::EventSystem>().arrowsMoveFocus = false;

    GameObject& canvasObject = GameObject::Create("Canvas");
    auto& canvas = canvasObject.AddComponent<ui::Canvas>();
    // The sizes in this file are units of this portrait reference, not screen pixels.
    canvas.referenceResolution = {1080.0f, 1920.0f};
    canvasObject.AddComponent<ScaleModifier>().canvasScaler = &canvas;
    manager.uiCanvas = &canvasObject;

    // The bar, the helps and the cards are children of this node, so its rectangle bounds them and
    // their order under it decides which draws on top.
    GameObject& safe = Node("SafeArea", canvasObject);
    RectOf(safe).Stretch();
    safe.AddComponent<SaveArea>()._CanvasRect = &RectOf(canvasObject);

    // The camera first: the tab's fit button and the lock reach it.
    auto& cameraControl = cameraObject.AddComponent<CameraController>();
    GameObject& zoomFocus = world.CreateObject("ZoomFocus");
    cameraControl.zoomInObj = &zoomFocus;

    BuildPlayHelps(manager, cutter, safe, cameraControl);

    // --- Top bar: exit, preview | timer | coins, save, lock (the hint's slot kept) -----------
    GameObject& bar = Node("TopBar", safe);
    RectOf(bar).SetAnchors({0, 1}, {1, 1});
    RectOf(bar).pivot = {0.5f, 1.0f};
    RectOf(bar).anchoredPosition = {0.0f, 0.0f};
    RectOf(bar).sizeDelta = {0.0f, kBarHeight};
    auto& barImage = bar.AddComponent<ui::Image>();
    barImage.color = Palette::kBar;
    // The scatter's top band keeps below the bar in every window.
    if (ViewAnchor* topBand = cutter.upperRight ? cutter.upperRight->GetComponent<ViewAnchor>() : nullptr) {
        topBand->clearOf = &RectOf(bar);
    }

    GameObject& left = Node("Left", bar);
    RectOf(left).SetAnchors({0, 0}, {0, 1});
    RectOf(left).pivot = {0.0f, 0.5f};
    // Room for three buttons, exit, preview and hint: 276 + 36 for the gaps + 48 for the side
    // padding = 360.
    RectOf(left).sizeDelta = {3 * kBarButton + 2 * kBarGap + 48.0f, 0.0f};
    auto& leftRow = left.AddComponent<ui::HorizontalLayoutGroup>();
    leftRow.padding = {24, 24, 29, 29};
    leftRow.spacing = kBarGap;
    leftRow.childAlignment = ui::TextAnchor::MiddleLeft;
    IconButton(left, "ExitButton", Icon::Exit, kBarButton, Palette::kButtonOnBar, Palette::kLight,
               [&manager] { manager.BackButton(); });
    // Built without an action because the preview's toggle does not exist yet; it is wired in the
    // preview section below.
    IconButton(left, "PreviewButton", Icon::Eye, kBarButton, Palette::kButtonOnBar, Palette::kLight, nullptr);
    // The control becomes the third item of the row, while its popup goes under the safe area.
    // Being made here, the popup lies beneath the cards built later.
    BuildHintControl(manager, left, safe, kBarButton);

    // The counters never break onto a second line: they shrink when their box is short.
    ui::Text& timer = Label(bar, "Timer", "0:00", 64, Palette::kLight, ui::TextAnchor::MiddleCenter, true);
    timer.wordWrap = false;
    RectOf(timer.gameObject()).Pin({0.5f, 0.5f}, {0.0f, 0.0f}, {200.0f, 100.0f});
    manager.timerText = &timer;

    GameObject& right = Node("Right", bar);
    RectOf(right).SetAnchors({1, 0}, {1, 1});
    RectOf(right).pivot = {1.0f, 0.5f};
    // The same sum with the coin pill in place of one button: 184 + 170 + 36 + 48 = 438.
    RectOf(right).sizeDelta = {2 * kBarButton + 170.0f + 2 * kBarGap + 48.0f, 0.0f};
    auto& rightRow = right.AddComponent<ui::HorizontalLayoutGroup>();
    rightRow.padding = {24, 24, 29, 29};
    rightRow.spacing = kBarGap;
    rightRow.childAlignment = ui::TextAnchor::MiddleRight;
    GameObject& coins = Node("Coins", right);
    RectOf(coins).sizeDelta = {170.0f, kBarButton};
    Panel(coins, Palette::kButtonOnBar, kBarButton * 0.5f);
    GameObject& coinIcon = Node("CoinIcon", coins);
    RectOf(coinIcon).Pin({0.0f, 0.5f}, {12.0f, 0.0f}, {66.0f, 66.0f});
    auto& coinImage = coinIcon.AddComponent<ui::Image>();
    coinImage.sprite = ui::Art::IconSprite(Icon::Coin, 66.0f);
    coinImage.color = Palette::kGold;
    coinImage.raycastTarget = false;
    ui::Text& coinText =
        Label(coins, "CoinText", "0", 48, Palette::kLight, ui::TextAnchor::MiddleCenter, true);
    coinText.wordWrap = false;
    // The coin ends at 12 + 66 = 78, so a left inset of 80 keeps the number clear of it.
    RectOf(coinText.gameObject()).Stretch(80.0f, 0.0f, 14.0f, 0.0f);
    coins.AddComponent<CoinsUpdate>().coinsText = &coinText;
    IconButton(right, "SaveButton", Icon::Save, kBarButton, Palette::kButtonOnBar, Palette::kLight,
               [&manager] { manager.SaveButton(); });
    ui::Button& lockButton = IconButton(right, "LockButton", Icon::LockClosed, kBarButton,
                                        Palette::kButtonOnBar, Palette::kLight, nullptr);
    auto& lock = lockButton.gameObject().AddComponent<LockFieldMove>();
    auto* lockDisc = lockButton.gameObject().GetComponent<ui::Image>();
    auto* lockGlyph =
        lockButton.gameObject().transform().Find("Icon")->gameObject().GetComponent<ui::Image>();
    // The two pointers are locals of this function and are captured by value; by reference they
    // would dangle as soon as the interface is built. The callback changes both glyph and disc, so
    // an open lock stands out by its accent colour too.
    lock._ButtonImage = [lockDisc, lockGlyph](bool locked) {
        lockGlyph->sprite =
            ui::Art::IconSprite(locked ? Icon::LockClosed : Icon::LockOpen, kBarButton * 0.56f);
        lockDisc->color = locked ? Palette::kButtonOnBar : Palette::kAccent;
    };
    // Added only now because the handler lives on the button itself, and so could not exist when
    // the button was made.
    lockButton.onClick.AddListener([&lock] { lock.Button_OnClickEvent(); });
    // The numbers given to the layout repeat those used to build the bar and must change with
    // them: the padding of 24, the gap, and the pill's starting width of 170 as its minimum.
    auto& barLayout = bar.AddComponent<TopBarLayout>();
    barLayout.bar = &RectOf(bar);
    barLayout.left = &RectOf(left);
    barLayout.right = &RectOf(right);
    barLayout.pill = &RectOf(coins);
    barLayout.coinText = &coinText;
    barLayout.timer = &RectOf(timer.gameObject());
    barLayout.timerText = &timer;
    barLayout.groupPadding = 24.0f;
    barLayout.gap = kBarGap;
    // The part of the pill that is not text: the insets of 80 and 14 around the number, and 4 to
    // spare. That makes 98, so the number has 72 units in the narrowest pill and 182 in the
    // widest.
    barLayout.pillChrome = 80.0f + 14.0f + 4.0f;
    barLayout.pillMin = 170.0f;
    barLayout.pillMax = 280.0f;
    // The right group's width without the pill: 184 + 36 + 48 = 268. With the minimum of 170 it
    // gives the 438 set above.
    barLayout.rightButtons = 2 * kBarButton + 2 * kBarGap + 48.0f;

    // --- Picture preview --------------------------------------------------------------
    GameObject& preview = Overlay(safe, "PreviewPanel", {940.0f, 1100.0f});
    GameObject& previewCard = CardOf(preview);
    GameObject& previewPicture = Node("Picture", previewCard);
    // The bottom inset of 180 leaves room for the Close button, which reaches 40 + 110 = 150.
    RectOf(previewPicture).Stretch(40.0f, 180.0f, 40.0f, 40.0f);
    auto& previewImage = previewPicture.AddComponent<ui::Image>();
    previewImage.preserveAspect = true;
    previewImage.raycastTarget = false;
    // The card takes the picture's shape: as wide as it is, as tall as the picture needs.
    cutter.previewImages.push_back([&previewImage, &previewCard](const std::shared_ptr<Sprite>& s) {
        previewImage.sprite = s;
        // A missing or empty picture leaves the card's size alone, which also keeps the division
        // below from meeting a zero width.
        if (s && s->rect.w > 0 && s->rect.h > 0) {
            // 860 is the card's 940 less the side insets of 40, and 220 is the insets above and
            // below the picture. A 1000 by 1500 picture needs 1290, so the card is 1510 high. A
            // 1000 by 2000 one would need 1720, is held at 1300 for a card of 1520, and is shown
            // narrower because the image keeps its aspect.
            const float side = 860.0f * static_cast<float>(s->rect.h) / static_cast<float>(s->rect.w);
            RectOf(previewCard).sizeDelta = {940.0f, std::clamp(side, 320.0f, 1300.0f) + 220.0f};
        }
    });
    // The preview opens and closes by animation; the eye on the bar lights while it shows. The
    // dimmer stops at the bar, so the eye that opened the preview closes it again.
    RectOf(preview).Stretch(0.0f, 0.0f, 0.0f, kBarHeight);
    auto& previewPanel = preview.AddComponent<AnimatedPanel>();
    AddPanelAnimation(preview, previewPanel);
    preview.AddComponent<PreviewImageScreen>().panel = &previewPanel;
    GameObject& eye = left.transform().Find("PreviewButton")->gameObject();
    // The eye, the Close button and the back key all go through this one component, so the panel
    // and the eye's colour cannot drift apart. Hiding the panel directly would bypass it.
    auto& previewToggle = eye.AddComponent<PreviewImageButton>();
    previewToggle._ButtonImage = eye.GetComponent<ui::Image>();
    previewToggle._ActiveColor = Palette::kAccent;
    previewToggle._InactiveColor = Palette::kButtonOnBar;
    ui::Button& closePreview =
        TextButton(previewCard, "CloseButton", "Close", {420.0f, 110.0f}, Palette::kAccent, Palette::kLight,
                   [&previewToggle] { previewToggle.Deactivate(); });
    RectOf(closePreview.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 40.0f}, {420.0f, 110.0f});
    auto* previewButton = eye.GetComponent<ui::Button>();
    // Leaves the toggle as the only listener; a second one could undo the first within the same
    // tap.
    previewButton->onClick.RemoveAllListeners();
    previewButton->onClick.AddListener([&previewToggle] { previewToggle.OnClick(); });
    ClosedByBack(preview, [&previewToggle] { previewToggle.Deactivate(); });

    // --- First-game tutorial ----------------------------------------------------------
    GameObject& tutorial = Overlay(safe, "Tutorial", {900.0f, 720.0f});
    GameObject& tutorialCard = CardOf(tutorial);
    CardText(tutorialCard, "How to play", kHowToPlayTurning);
    // The text given to CardText is only a start; this component chooses again whenever the card
    // is enabled.
    tutorial.AddComponent<TutorialText>().message =
        tutorialCard.transform().Find("Message")->gameObject().GetComponent<ui::Text>();
    ui::Button& gotIt = TextButton(tutorialCard, "OkButton", "Got it", {420.0f, 116.0f}, Palette::kAccent,
                                   Palette::kLight, [&tutorial] { tutorial.SetActive(false); });
    RectOf(gotIt.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 60.0f}, {420.0f, 116.0f});
    manager.tutorial = &tutorial;
    ClosedByBack(tutorial, [&tutorial] { tutorial.SetActive(false); });

    // --- Lock overlay -----------------------------------------------------------------
    GameObject& lockTutorial = Overlay(safe, "LockTutorial", {900.0f, 620.0f});
    GameObject& lockCard = CardOf(lockTutorial);
    CardText(lockCard, "The board is locked", "Tap the lock in the top bar to pan and zoom the board.");
    ui::Button& lockOk = TextButton(lockCard, "OkButton", "OK", {420.0f, 116.0f}, Palette::kAccent,
                                    Palette::kLight, [&lockTutorial] { lockTutorial.SetActive(false); });
    RectOf(lockOk.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 60.0f}, {420.0f, 116.0f});
    // This card goes to the camera control, not to the manager, since it is about panning and
    // zooming.
    cameraControl._LockScreenTutorial = &lockTutorial;
    ClosedByBack(lockTutorial, [&lockTutorial] { lockTutorial.SetActive(false); });

    // At this point in the order the panel covers the cards built so far, while the end, exit and
    // disk space cards, built after it, draw over it.
    BuildPausePanel(manager, safe);

    // --- End screen -------------------------------------------------------------------
    GameObject& gameOver = Node("GameOver", safe);
    RectOf(gameOver).Stretch();
    GameObject& endCard = Node("Card", gameOver);
    RectOf(endCard).Pin({0.5f, 0.0f}, {0.0f, 36.0f}, {960.0f, 590.0f});
    Panel(endCard, Palette::kCard, 48.0f, true);
    ui::Text& endTitle =
        Label(endCard, "Title", "Puzzle complete!", 68, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    RectOf(endTitle.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -30.0f}, {860.0f, 90.0f});
    GameObject& starRow = Node("Stars", endCard);
    // The offset of 165 centres the row in the space right of the picture: on the 960 wide card it
    // spans 365 to 925, while the picture ends at 330. The reward below uses the same offset, so
    // the two share one axis.
    RectOf(starRow).Pin({0.5f, 1.0f}, {165.0f, -124.0f}, {560.0f, 150.0f});
    auto& starLayout = starRow.AddComponent<ui::HorizontalLayoutGroup>();
    starLayout.spacing = 30.0f;
    starLayout.childAlignment = ui::TextAnchor::MiddleCenter;
    // The stars join the manager's list from left to right and start empty, so their index there
    // matches their place in the row.
    for (int i = 0; i < 3; ++i) {
        GameObject& starObject = Node("Star" + std::to_string(i + 1), starRow);
        RectOf(starObject).sizeDelta = {140.0f, 140.0f};
        auto& image = starObject.AddComponent<ui::Image>();
        image.color = Palette::kGold;
        image.preserveAspect = true;
        auto& star = starObject.AddComponent<Star>();
        star._Image = &image;
        star._Filled = ui::Art::IconSprite(Icon::StarFilled, 170.0f);
        star._Empty = ui::Art::IconSprite(Icon::StarEmpty, 170.0f);
        star.Configure(false);
        manager.stars.push_back(&star);
    }
    GameObject& reward = Node("Reward", endCard);
    RectOf(reward).Pin({0.5f, 1.0f}, {165.0f, -290.0f}, {340.0f, 96.0f});
    Panel(reward, Palette::kAccentSoft, 50.0f);
    GameObject& rewardCoin = Node("CoinIcon", reward);
    RectOf(rewardCoin).Pin({0.0f, 0.5f}, {16.0f, 0.0f}, {76.0f, 76.0f});
    auto& rewardCoinImage = rewardCoin.AddComponent<ui::Image>();
    rewardCoinImage.sprite = ui::Art::IconSprite(Icon::Coin, 76.0f);
    rewardCoinImage.color = Palette::kGold;
    ui::Text& rewardText =
        Label(reward, "CoinTextGameOver", "+0", 56, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    RectOf(rewardText.gameObject()).Stretch(96.0f, 0.0f, 20.0f, 0.0f);
    manager.CoinTextGameOver = &rewardText;
    // Leaving a finished puzzle removes its record.
    ui::Button& toMenu = TextButton(endCard, "MenuButton", "Back to menu", {520.0f, 120.0f}, Palette::kAccent,
                                    Palette::kLight, [&manager] { manager.BackToMenu(); });
    RectOf(toMenu.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 40.0f}, {520.0f, 116.0f});
    // The card's preview of the finished picture, on the left; the stars and the reward beside it.
    GameObject& endPicture = Node("Picture", endCard);
    // From 130 to 410 below the card's top, beside both the stars and the reward, and above the
    // menu button, whose upper edge is 434 below the top.
    RectOf(endPicture).Pin({0.0f, 1.0f}, {50.0f, -130.0f}, {280.0f, 280.0f});
    Panel(endPicture, Palette::kAccentSoft, 24.0f).raycastTarget = false;
    GameObject& endPictureImage = Node("Image", endPicture);
    RectOf(endPictureImage).Stretch(12.0f, 12.0f, 12.0f, 12.0f);
    auto& endImage = endPictureImage.AddComponent<ui::Image>();
    endImage.preserveAspect = true;
    endImage.raycastTarget = false;
    manager.GameOverPreviewImage = &endImage;
    manager.gameOverItems = &gameOver;
    gameOver.AddComponent<EndScreenLayout>().card = &RectOf(endCard);
    // The finished game's card keeps the keys; the back key leaves as its one button does.
    ClosedByBack(gameOver, [&manager] { manager.BackToMenu(); });
    // The end screen must not show during play; the manager holds its address to bring it up.
    Hide(gameOver);

    // --- Exit panel: built last, so it shows above every card that may be open when the back
    // key asks for it -------------------------------------------------------------------
    GameObject& exitPanel = Overlay(safe, "ExitPanel", {900.0f, 860.0f});
    GameObject& exitCard = CardOf(exitPanel);
    CardText(exitCard, "Leave this puzzle?", "Save it to go on with it later from the menu.");
    ui::Button& saveAndLeave = TextButton(exitCard, "BackToMenu", "Save and leave", {640.0f, 116.0f},
                                          Palette::kAccent, Palette::kLight, [&manager, &exitPanel] {
                                              // The panel closes before the save is tried. Should
                                              // the save fail and a disk space card open, choosing
                                              // to keep playing then leads straight back to the
                                              // board and not to this question.
                                              exitPanel.SetActive(false);
                                              manager.BackToMenu();
                                          });
    // The three buttons stand at 60, 196 and 332, steps of 136 that leave 20 between buttons 116
    // high. The order in code is top to bottom, and the last one does what the back key does.
    RectOf(saveAndLeave.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 332.0f}, {640.0f, 116.0f});
    ui::Button& leave =
        TextButton(exitCard, "Back_To_Menu_WithoutSave", "Leave without saving", {640.0f, 116.0f},
                   Palette::kAccentSoft, Palette::kInk, [&manager] { manager.Back_To_Menu_WithoutSave(); });
    RectOf(leave.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 196.0f}, {640.0f, 116.0f});
    ui::Button& stay =
        TextButton(exitCard, "CancelButton", "Keep playing", {640.0f, 116.0f}, Palette::kAccentSoft,
                   Palette::kInk, [&exitPanel] { exitPanel.SetActive(false); });
    RectOf(stay.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 60.0f}, {640.0f, 116.0f});
    manager.ExitPanel = &exitPanel;
    ClosedByBack(exitPanel, [&exitPanel] { exitPanel.SetActive(false); });  // keep playing

    // --- A full disk: the save that meant to leave offers leaving without it ------------
    GameObject& noSpace = Overlay(safe, "NotEnoughSpacePopup", {900.0f, 720.0f});
    GameObject& noSpaceCard = CardOf(noSpace);
    CardText(noSpaceCard, "Not enough space",
             "The puzzle was not saved: the device is full. Free some space and try again.");
    ui::Button& leaveUnsaved =
        TextButton(noSpaceCard, "Back_To_Menu_WithoutSave", "Leave without saving", {640.0f, 116.0f},
                   Palette::kAccentSoft, Palette::kInk, [&manager] { manager.Back_To_Menu_WithoutSave(); });
    RectOf(leaveUnsaved.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 196.0f}, {640.0f, 116.0f});
    ui::Button& keepPlaying =
        TextButton(noSpaceCard, "CancelButton", "Keep playing", {640.0f, 116.0f}, Palette::kAccent,
                   Palette::kLight, [&noSpace] { noSpace.SetActive(false); });
    RectOf(keepPlaying.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 60.0f}, {640.0f, 116.0f});
    manager.notEnoughSpacePopup = &noSpace;
    ClosedByBack(noSpace, [&noSpace] { noSpace.SetActive(false); });

    // The same message with a lone OK, which returns to the board and offers no way to the menu.
    // It is a separate card so that the manager can choose one by the kind of save that failed.
    GameObject& noSpaceStay = Overlay(safe, "NotEnoughSpacePopupNoBack", {900.0f, 620.0f});
    GameObject& noSpaceStayCard = CardOf(noSpaceStay);
    CardText(noSpaceStayCard, "Not enough space",
             "The puzzle was not saved: the device is full. Free some space and try again.");
    ui::Button& ok = TextButton(noSpaceStayCard, "OkButton", "OK", {420.0f, 116.0f}, Palette::kAccent,
                                Palette::kLight, [&noSpaceStay] { noSpaceStay.SetActive(false); });
    RectOf(ok.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 60.0f}, {420.0f, 116.0f});
    manager.notEnoughSpacePopupNoBack = &noSpaceStay;
    ClosedByBack(noSpaceStay, [&noSpaceStay] { noSpaceStay.SetActive(false); });
}

}  // namespace pm
