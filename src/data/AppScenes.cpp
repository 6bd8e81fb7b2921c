/*
 * Builds the splash scene, the overlays that outlive it and some pieces of the menu's interface,
 * all in code. The splash builder first creates the shared state, then hangs the info box and
 * loading overlay beneath its object and stores pointers to them in it, so other code reaches them
 * through that state. The menu notice works the other way round: it polls the shared state for a
 * message and takes it. Overlays are stacked by their canvases' sorting order, so a new one needs
 * a number chosen against those in use.
 */
#include "data/AppScenes.h"

#include <string>
#include <utility>

#include "data/AdCard.h"
#include "data/ContentServices.h"
#include "data/LanguageSetup.h"
#include "data/UiKit.h"
#include "framework/CloseOnBack.h"
#include "framework/DebugScreen.h"
#include "framework/PersistentCanvas.h"
#include "framework/SplashScene.h"
#include "localization/Localization.h"
#include "localization/LocalizationComponent.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiEvents.h"
#include "platform/ui/UiFocus.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "play/CommandLineStart.h"
#include "play/GameOverPresentation.h"
#include "play/SavedLists.h"
#include "saves/PersistantData.h"
#include "saves/SaveImportedManager.h"

namespace pm {
namespace {

using namespace UiKit;

// Positions and sizes placed on this canvas are in units of a 1080 by 1920 portrait screen, not in
// pixels.
GameObject& MakeCanvas() {
    GameObject& canvasObject = GameObject::Create("Canvas");
    auto& canvas = canvasObject.AddComponent<ui::Canvas>();
    canvas.referenceResolution = {1080.0f, 1920.0f};
    canvasObject.AddComponent<ScaleModifier>().canvasScaler = &canvas;
    return canvasObject;
}

// Shows the shared state's notice (why a game could not start; a key of the localization table)
// on the menu for a while, in the player's language.
class MenuNotice : public Component {
public:
    GameObject* box = nullptr;
    ui::Text* text = nullptr;

protected:
    // Taking the notice empties it in the shared state, so it is shown once. One that arrives
    // while another is up replaces the text and starts the full time again.
    void Update() override {
        PersistantData* data = PersistantData::Instance();
        // The box and the text are tested before the notice is taken, so a component that is not
        // wired up leaves the message where it is.
        if (data && !data->menuNotice.empty() && box && text) {
            const std::string key = std::exchange(data->menuNotice, std::string());
            // A key with no entry in the table is shown as it stands, so the player still sees
            // some reason.
            text->text = Localization::GetText(key).value_or(key);
            box->SetActive(true);
            leftSec_ = kMenuNoticeSec;
        } else if (box && box->activeSelf()) {
            // Time is counted only in frames that bring no new notice, so the frame that opens the
            // box does not shorten its stay.
            leftSec_ -= Time::deltaTime();
            if (leftSec_ <= 0.0f) {
                box->SetActive(false);
            }
        }
    }

private:
    // Has meaning only while the box is active; it is set anew each time a notice is taken.
    float leftSec_ = 0.0f;
};

}  // namespace

void AddMenuNotice(GameObject& canvasObject) {
    GameObject& box = Node("Notice", canvasObject);
    RectOf(box).Pin({0.5f, 0.0f}, {0.0f, 200.0f}, {960.0f, 260.0f});
    Panel(box, {0.0f, 0.0f, 0.0f, 0.6f}, 24.0f);
    ui::Text& text = Label(box, "Text", "", 44, Palette::kLight, ui::TextAnchor::MiddleCenter);
    RectOf(text.gameObject()).Stretch(40.0f, 24.0f, 40.0f, 24.0f);
    // The message's length depends on the language, so the text may shrink from 44 down to 24 to
    // stay inside the box.
    text.bestFit = true;
    text.bestFitMinSize = 24;
    text.bestFitMaxSize = 44;
    box.SetActive(false);
    // Placed on the canvas object because the box spends most of its time inactive, and the
    // component has to keep looking for a notice meanwhile.
    auto& notice = canvasObject.AddComponent<MenuNotice>();
    notice.box = &box;
    notice.text = &text;
}

namespace {

// The loading overlay the menu fades in before the game scene loads (the game controller hides
// it), on a canvas that lives with the shared state, above every scene's interface.
void BuildLoadingOverlay(GameObject& shared, PersistantData& data) {
    GameObject& canvasObject = Node("LoadingCanvas", shared);
    auto& canvas = canvasObject.AddComponent<ui::Canvas>();
    canvas.referenceResolution = {1080.0f, 1920.0f};
    // Above the info box (50) and the rewarded card (40), so both are covered while a scene loads.
    canvas.sortingOrder = 60;
    canvasObject.AddComponent<ScaleModifier>().canvasScaler = &canvas;
    GameObject& loading = Node("Loading", canvasObject);
    RectOf(loading).Stretch();
    loading.AddComponent<ui::Image>().color = Palette::kBoard;
    // Gives the overlay a single opacity for its background and text, which is what a fade needs.
    loading.AddComponent<ui::CanvasGroup>();
    loading.AddComponent<ui::FocusTrap>();  // the keys reach nothing under it, as the pointer does not
    ui::Text& text =
        Label(loading, "Text", "Loading…", 64, Palette::kLight, ui::TextAnchor::MiddleCenter, true);
    RectOf(text.gameObject()).Pin({0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, 120.0f});
    loading.SetActive(false);
    // The overlay is handed over inactive. It is a descendant of the shared object, so the pointer
    // stays good across scene changes for as long as that object lives.
    data.loading = &loading;
}

// The info box: one line at the foot of the screen, above every scene's interface, on a canvas
// that lives with the shared state.
void BuildInfoBox(GameObject& shared, PersistantData& data) {
    GameObject& canvasObject = Node("InfoCanvas", shared);
    // A single instance, so a language switch finds its text with the other overlays'.
    canvasObject.AddComponent<PersistentCanvas>();
    auto& canvas = canvasObject.AddComponent<ui::Canvas>();
    canvas.referenceResolution = {1080.0f, 1920.0f};
    canvas.sortingOrder = 50;
    canvasObject.AddComponent<ScaleModifier>().canvasScaler = &canvas;
    GameObject& box = Node("InfoBox", canvasObject);
    RectOf(box).Pin({0.5f, 0.0f}, {0.0f, 150.0f}, {900.0f, 130.0f});
    // Neither the panel nor its text takes touches, so a message at the foot of the screen does
    // not block the controls beneath it.
    Panel(box, {0.0f, 0.0f, 0.0f, 0.72f}, 40.0f).raycastTarget = false;
    // The column controls and expands its child both ways, so the text follows the box and gets no
    // rectangle of its own here.
    auto& column = box.AddComponent<ui::VerticalLayoutGroup>();
    column.padding = {40, 40, 20, 20};
    column.childAlignment = ui::TextAnchor::MiddleCenter;
    column.childForceExpandWidth = true;
    column.childForceExpandHeight = true;
    column.childControlWidth = true;
    column.childControlHeight = true;
    ui::Text& text =
        Label(box, "InfoText", "Successfully saved!", 46, Palette::kLight, ui::TextAnchor::MiddleCenter);
    text.raycastTarget = false;
    // The shared state gets the text, not the box, so code that shows a message has to reach the
    // box from the text.
    data.infoText = &text;
    box.SetActive(false);
}

}  // namespace

// One saved puzzle in a list: its thumbnail, the picture's name, its board and the day it was
// saved, and its delete control. A tap anywhere on it continues the puzzle.
GameObject& SavedItem(SavedCategory category) {
    // Created without a parent: the caller puts it into a list. Only the height is fixed here, the
    // width being left at zero.
    GameObject& item = GameObject::Create("SavedItem");
    RectOf(item).sizeDelta = {0.0f, 250.0f};
    Panel(item, Palette::kAccentSoft, 32.0f);
    auto& entry = item.AddComponent<ImportedScrollImage>();
    entry.savedCategory = category;
    GameObject& thumb = Node("Thumbnail", item);
    RectOf(thumb).Pin({0.0f, 0.5f}, {20.0f, 0.0f}, {210.0f, 210.0f});
    auto& preview = thumb.AddComponent<ui::RawImage>();
    // The thumbnail and the three lines ignore touches so that a tap on them lands on the item
    // itself.
    preview.raycastTarget = false;
    entry.previewImage = &preview;
    // Three lines beside the thumbnail, between it and the delete control.
    const auto line = [](ui::Text& text, float top, float height) {
        // The top is counted downwards from the item's upper edge, while offsets grow upwards,
        // hence the minus signs. A top of 28 and a height of 76 give offsets of -28 and -104. The
        // three lines cover 28 to 104, 108 to 168 and 170 to 226 of the item's 250. The sides, 260
        // and 150, clear the thumbnail (20 + 210 = 230) and the delete control (30 + 100 = 130).
        ui::UiRect& rect = RectOf(text.gameObject());
        rect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        rect.pivot = {0.5f, 1.0f};
        rect.SetOffsetMin({260.0f, -top - height});
        rect.SetOffsetMax({-150.0f, -top});
        text.raycastTarget = false;
        text.wordWrap = false;
    };
    ui::Text& name = Label(item, "Name", "Saved puzzle", 48, Palette::kInk, ui::TextAnchor::MiddleLeft, true);
    line(name, 28.0f, 76.0f);
    entry.nameText = &name;
    ui::Text& pieces = ui::MakeText(item, "Pieces", "", ui::Place::Center({100.0f, 100.0f}), 40,
                                    ui::TextAnchor::MiddleLeft, Palette::kInk, false);
    // With wrapping off, a long line could only run past its end, so this one may shrink to 20
    // instead.
    pieces.bestFit = true;
    pieces.bestFitMinSize = 20;
    line(pieces, 108.0f, 60.0f);
    entry.piecesText = &pieces;
    ui::Text& date = Label(item, "Date", "Saved", 38, Palette::kMutedInk, ui::TextAnchor::MiddleLeft);
    line(date, 170.0f, 56.0f);
    entry.dateText = &date;
    // The lambda refers to the entry component itself, not to a local copy; the button sits on the
    // same item, so the two share their lifetime.
    ui::Button& remove = IconButton(item, "DeleteButton", ui::Art::Icon::Close, 100.0f, Palette::kAccent,
                                    Palette::kLight, [&entry] { entry.DeleteImage(); });
    RectOf(remove.gameObject()).Pin({1.0f, 0.5f}, {-30.0f, 0.0f}, {100.0f, 100.0f});
    return item;
}

// The delete button, the cancel button and the back key all go through the one screen component,
// so whatever closing involves stays in one place.
void BuildDeleteConfirmation(GameObject& canvasObject) {
    GameObject& panel = Overlay(canvasObject, "DeleteConfirmation", {900.0f, 620.0f});
    auto& confirm = panel.AddComponent<DeleteConfirmationScreen>();
    GameObject& card = CardOf(panel);
    ui::Text& title =
        Label(card, "Title", "Delete this puzzle?", 64, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    RectOf(title.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -60.0f}, {800.0f, 90.0f});
    ui::Text& message = Label(card, "Message", "The saved puzzle will be gone for good.", 44,
                              Palette::kMutedInk, ui::TextAnchor::UpperCenter);
    // The insets keep the message clear of its neighbours: the buttons reach 60 + 116 = 176 from
    // the bottom, under the 200 left there, and the title reaches 60 + 90 = 150 from the top,
    // within 180.
    RectOf(message.gameObject()).Stretch(70.0f, 200.0f, 70.0f, 180.0f);
    ui::Button& remove = TextButton(card, "DeleteButton", "Delete", {360.0f, 116.0f}, Palette::kAccent,
                                    Palette::kLight, [&confirm] { confirm.Delete(); });
    // Centres 200 either side of the middle with a width of 360 put the inner edges at 20, leaving
    // a gap of 40 between the two buttons.
    RectOf(remove.gameObject()).Pin({0.5f, 0.0f}, {200.0f, 60.0f}, {360.0f, 116.0f});
    ui::Button& cancel = TextButton(card, "CancelButton", "Cancel", {360.0f, 116.0f}, Palette::kAccentSoft,
                                    Palette::kInk, [&confirm] { confirm.Cancel(); });
    RectOf(cancel.gameObject()).Pin({0.5f, 0.0f}, {-200.0f, 60.0f}, {360.0f, 116.0f});
    // Back means cancel, so leaving the question this way does not delete anything.
    panel.AddComponent<CloseOnBack>().close = [&confirm] { confirm.Cancel(); };
}

void BuildSplashScene() {
    // The shared state comes first because the builders below write into it or attach to its
    // object.
    GameObject& shared = GameObject::Create("PersistantData");
    auto& data = shared.AddComponent<PersistantData>();
    data.dataHolder = LoadBuiltInCatalogue();
    // Must run before the content services are built: they look for this box's "InfoCanvas" by
    // name and make a separate canvas when it is not there.
    BuildInfoBox(shared, data);
    BuildLoadingOverlay(shared, data);
    BuildContentServices(shared, data);
    GameObject::Create("SaveImportedManager").AddComponent<SaveImportedManager>();
    BuildAdManager();
    BuildLanguageServices();
    // A testing build (settings.json's debug.enableTesting) has the on-screen log and the
    // language keys; a player's game has neither.
    const bool testing =
        DebugTestingEnabled(AssetFolder::Path() / "settings.json", DataFolder::Path() / "settings.json");
    data.developmentKeys = testing;
    // Called whether or not testing is on; the flag decides. The callback lets the debug screen
    // have its texts localized without attaching the component itself.
    BuildDebugScreen(testing, [](ui::Text& text) { LocalizationComponent::Attach(text); });

    GameObject& camera = GameObject::Create("Main Camera");
    camera.transform().SetPosition({0.0f, 0.0f, -10.0f});
    camera.AddComponent<Camera>().backgroundColor = Palette::kBoard;

    GameObject& canvasObject = MakeCanvas();
    ui::Text& title =
        Label(canvasObject, "Title", "Piecemere", 120, Palette::kLight, ui::TextAnchor::MiddleCenter, true);
    RectOf(title.gameObject()).Pin({0.5f, 0.5f}, {0.0f, 80.0f}, {900.0f, 180.0f});
    GameObject& bar = Node("LoadingBar", canvasObject);
    RectOf(bar).Pin({0.5f, 0.5f}, {0.0f, -80.0f}, {600.0f, 24.0f});
    Panel(bar, {1.0f, 1.0f, 1.0f, 0.15f}, 12.0f);
    GameObject& fill = Node("Fill", bar);
    // The fill covers the whole bar, and the horizontal fill method reveals part of it, so
    // progress changes the fill amount and not the rectangle.
    RectOf(fill).Stretch();
    auto& fillImage = fill.AddComponent<ui::Image>();
    fillImage.sprite = ui::Art::RoundedRect(12.0f);
    fillImage.color = Palette::kAccent;
    fillImage.fillMethod = ui::Image::FillMethod::Horizontal;

    GameObject& splashObject = GameObject::Create("Splash");
    auto& splash = splashObject.AddComponent<SplashScene>();
    splash.loadingImage = &fillImage;
    // Passed as a function so that it runs when the splash asks for the next scene, after the
    // services above have been created, and not while this scene is being built.
    splash.nextScene = [] { return PrepareCommandLineGame(); };
}

}  // namespace pm
