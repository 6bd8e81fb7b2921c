#include "data/AppScenes.h"

#include <string>
#include <utility>

#include "data/AdCard.h"
#include "data/LanguageSetup.h"
#include "data/UiKit.h"
#include "framework/PersistentCanvas.h"
#include "framework/SplashScene.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiEvents.h"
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

GameObject& MakeCanvas() {
    GameObject& canvasObject = GameObject::Create("Canvas");
    auto& canvas = canvasObject.AddComponent<ui::Canvas>();
    canvas.referenceResolution = {1080.0f, 1920.0f};
    canvasObject.AddComponent<ScaleModifier>().canvasScaler = &canvas;
    return canvasObject;
}

// The menu's start: the coin count in memory is taken again from the stored balance, which the
// game scene raised at the end of a game without touching the count in memory.
class MenuStart : public Component {
protected:
    void Start() override {
        if (PersistantData* data = PersistantData::Instance()) {
            data->SetCoinsCount(Preferences::Instance().GetInt("Coins", 0));
        }
    }
};

// Starts a game on one of the pictures shipped with the game; a picture that cannot be played
// stays in the menu, which says why.
void PlayBuiltIn(const std::string& file, int across) {
    PersistantData* data = PersistantData::Instance();
    if (!data) {
        return;
    }
    std::string error;
    std::shared_ptr<Texture> picture =
        LoadPlayablePicture(AssetFolder::Path() / "pictures" / file, across, &error, &data->menuNotice);
    if (!picture) {
        Log::Error(error);
        return;
    }
    data->texutre = std::move(picture);
    data->devision = across;
    data->puzzleType = 0;
    data->useLoadedData = false;
    World::Current().LoadScene("GameScene");
}

// Shows the shared state's notice (why a game could not start) on the menu for a while.
class MenuNotice : public Component {
public:
    GameObject* box = nullptr;
    ui::Text* text = nullptr;

protected:
    void Update() override {
        PersistantData* data = PersistantData::Instance();
        if (data && !data->menuNotice.empty() && box && text) {
            text->text = std::exchange(data->menuNotice, std::string());
            box->SetActive(true);
            leftSec_ = kMenuNoticeSec;
        } else if (box && box->activeSelf()) {
            leftSec_ -= Time::deltaTime();
            if (leftSec_ <= 0.0f) {
                box->SetActive(false);
            }
        }
    }

private:
    float leftSec_ = 0.0f;
};

void AddMenuNotice(GameObject& canvasObject) {
    GameObject& box = Node("Notice", canvasObject);
    RectOf(box).Pin({0.5f, 0.0f}, {0.0f, 200.0f}, {960.0f, 260.0f});
    Panel(box, {0.0f, 0.0f, 0.0f, 0.6f}, 24.0f);
    ui::Text& text = Label(box, "Text", "", 44, Palette::kLight, ui::TextAnchor::MiddleCenter);
    RectOf(text.gameObject()).Stretch(40.0f, 24.0f, 40.0f, 24.0f);
    text.bestFit = true;
    text.bestFitMinSize = 24;
    text.bestFitMaxSize = 44;
    box.SetActive(false);
    auto& notice = canvasObject.AddComponent<MenuNotice>();
    notice.box = &box;
    notice.text = &text;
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
    Panel(box, {0.0f, 0.0f, 0.0f, 0.72f}, 40.0f).raycastTarget = false;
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
    data.infoText = &text;
    box.SetActive(false);
}

void StartGame() {
    World::Current().LoadScene("GameScene");
}

// One saved puzzle in a list: its thumbnail, a word on what a tap does, and its delete control.
GameObject& SavedItem(SavedCategory category) {
    GameObject& item = GameObject::Create("SavedItem");
    RectOf(item).sizeDelta = {0.0f, 250.0f};
    Panel(item, Palette::kAccentSoft, 32.0f);
    auto& entry = item.AddComponent<ImportedScrollImage>();
    entry.savedCategory = category;
    GameObject& thumb = Node("Thumbnail", item);
    RectOf(thumb).Pin({0.0f, 0.5f}, {20.0f, 0.0f}, {210.0f, 210.0f});
    auto& preview = thumb.AddComponent<ui::RawImage>();
    preview.raycastTarget = false;
    entry.previewImage = &preview;
    ui::Text& hint = Label(item, "Label", "Tap to continue", 44, Palette::kInk, ui::TextAnchor::MiddleLeft);
    RectOf(hint.gameObject()).Stretch(260.0f, 20.0f, 150.0f, 20.0f);
    hint.raycastTarget = false;
    ui::Button& remove = IconButton(item, "DeleteButton", ui::Art::Icon::Close, 100.0f, Palette::kAccent,
                                    Palette::kLight, [&entry] { entry.DeleteImage(); });
    RectOf(remove.gameObject()).Pin({1.0f, 0.5f}, {-30.0f, 0.0f}, {100.0f, 100.0f});
    return item;
}

// A list of saved puzzles on its own panel, filled each time it opens.
GameObject& SavedList(GameObject& canvasObject, const std::string& name, const std::string& title,
                      bool imported) {
    GameObject& panel = Overlay(canvasObject, name, {960.0f, 1240.0f});
    GameObject& card = CardOf(panel);
    ui::Text& heading = Label(card, "Title", title, 64, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    RectOf(heading.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -50.0f}, {860.0f, 90.0f});
    const ui::ScrollView view =
        ui::MakeScrollView(card, "Scroll", ui::Place::Fill(40.0f, 190.0f, 40.0f, 170.0f),
                           /*vertical=*/true, 24.0f);
    ui::Text& empty =
        Label(card, "Empty", "No saved puzzles yet.", 48, Palette::kMutedInk, ui::TextAnchor::MiddleCenter);
    RectOf(empty.gameObject()).Pin({0.5f, 0.5f}, {0.0f, 40.0f}, {800.0f, 200.0f});
    auto& populator = panel.AddComponent<Populator>();
    populator._content = &view.content.gameObject();
    populator.imported = imported;
    populator.emptyNote = &empty.gameObject();
    populator.startGame = StartGame;
    const SavedCategory category = imported ? SavedCategory::Imported : SavedCategory::InProgress;
    populator.itemTemplate = [category]() -> GameObject& { return SavedItem(category); };
    ui::Button& close = TextButton(card, "CloseButton", "Close", {420.0f, 110.0f}, Palette::kAccent,
                                   Palette::kLight, [&panel] { panel.SetActive(false); });
    RectOf(close.gameObject()).Pin({0.5f, 0.0f}, {0.0f, 50.0f}, {420.0f, 110.0f});
    return panel;
}

void BuildDeleteConfirmation(GameObject& canvasObject) {
    GameObject& panel = Overlay(canvasObject, "DeleteConfirmation", {900.0f, 620.0f});
    auto& confirm = panel.AddComponent<DeleteConfirmationScreen>();
    GameObject& card = CardOf(panel);
    ui::Text& title =
        Label(card, "Title", "Delete this puzzle?", 64, Palette::kInk, ui::TextAnchor::MiddleCenter, true);
    RectOf(title.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -60.0f}, {800.0f, 90.0f});
    ui::Text& message = Label(card, "Message", "The saved puzzle will be gone for good.", 44,
                              Palette::kMutedInk, ui::TextAnchor::UpperCenter);
    RectOf(message.gameObject()).Stretch(70.0f, 200.0f, 70.0f, 180.0f);
    ui::Button& remove = TextButton(card, "DeleteButton", "Delete", {360.0f, 116.0f}, Palette::kAccent,
                                    Palette::kLight, [&confirm] { confirm.Delete(); });
    RectOf(remove.gameObject()).Pin({0.5f, 0.0f}, {200.0f, 60.0f}, {360.0f, 116.0f});
    ui::Button& cancel = TextButton(card, "CancelButton", "Cancel", {360.0f, 116.0f}, Palette::kAccentSoft,
                                    Palette::kInk, [&confirm] { confirm.Cancel(); });
    RectOf(cancel.gameObject()).Pin({0.5f, 0.0f}, {-200.0f, 60.0f}, {360.0f, 116.0f});
}

}  // namespace

void BuildSplashScene() {
    GameObject& shared = GameObject::Create("PersistantData");
    auto& data = shared.AddComponent<PersistantData>();
    data.dataHolder = LoadBuiltInCatalogue();
    BuildInfoBox(shared, data);
    GameObject::Create("SaveImportedManager").AddComponent<SaveImportedManager>();
    BuildAdManager();
    BuildLanguageServices();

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
    RectOf(fill).Stretch();
    auto& fillImage = fill.AddComponent<ui::Image>();
    fillImage.sprite = ui::Art::RoundedRect(12.0f);
    fillImage.color = Palette::kAccent;
    fillImage.fillMethod = ui::Image::FillMethod::Horizontal;

    GameObject& splashObject = GameObject::Create("Splash");
    auto& splash = splashObject.AddComponent<SplashScene>();
    splash.loadingImage = &fillImage;
    splash.nextScene = [] { return PrepareCommandLineGame(); };
}

void BuildMenuScene() {
    if (PersistantData* data = PersistantData::Instance()) {
        data->useLoadedData = false;
        data->recordFile.clear();
    }
    GameObject& events = GameObject::Create("EventSystem");
    events.AddComponent<ui::EventSystem>();
    GameObject::Create("MainMenu").AddComponent<MenuStart>();

    GameObject& camera = GameObject::Create("Main Camera");
    camera.transform().SetPosition({0.0f, 0.0f, -10.0f});
    camera.AddComponent<Camera>().backgroundColor = Palette::kBoard;

    GameObject& canvasObject = MakeCanvas();
    ui::Text& title =
        Label(canvasObject, "Title", "Piecemere", 140, Palette::kLight, ui::TextAnchor::MiddleCenter, true);
    RectOf(title.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -360.0f}, {960.0f, 200.0f});
    ui::Text& subtitle = Label(canvasObject, "Subtitle", "Pick a picture to start a puzzle", 52,
                               {0.75f, 0.79f, 0.84f, 1.0f}, ui::TextAnchor::MiddleCenter);
    RectOf(subtitle.gameObject()).Pin({0.5f, 1.0f}, {0.0f, -560.0f}, {960.0f, 90.0f});

    GameObject& list = Node("Pictures", canvasObject);
    RectOf(list).Pin({0.5f, 0.5f}, {0.0f, -120.0f}, {760.0f, 420.0f});
    auto& column = list.AddComponent<ui::VerticalLayoutGroup>();
    column.spacing = 40.0f;
    column.childAlignment = ui::TextAnchor::MiddleCenter;
    TextButton(list, "PlaySunset", "Sunset lake · 6 across", {720.0f, 150.0f}, Palette::kAccent,
               Palette::kLight, [] { PlayBuiltIn("sunset.png", 6); });
    TextButton(list, "PlayMosaic", "Mosaic · 8 across", {720.0f, 150.0f}, {0.36f, 0.42f, 0.62f, 1.0f},
               Palette::kLight, [] { PlayBuiltIn("mosaic.png", 8); });

    // The saved puzzles: two lists, each on its own panel.
    GameObject& saved = Node("SavedPuzzles", canvasObject);
    RectOf(saved).Pin({0.5f, 0.5f}, {0.0f, -470.0f}, {960.0f, 130.0f});
    auto& row = saved.AddComponent<ui::HorizontalLayoutGroup>();
    row.spacing = 40.0f;
    row.childAlignment = ui::TextAnchor::MiddleCenter;
    ui::Button& openInProgress = TextButton(saved, "OpenInProgress", "Saved puzzles", {440.0f, 120.0f},
                                            Palette::kButtonOnBar, Palette::kLight, nullptr);
    ui::Button& openImported = TextButton(saved, "OpenImported", "Imported puzzles", {440.0f, 120.0f},
                                          Palette::kButtonOnBar, Palette::kLight, nullptr);
    BuildLanguageChoice(canvasObject);
    // The panels are built after every button, so they cover them when open.
    GameObject& inProgress = SavedList(canvasObject, "InProgressList", "Saved puzzles", false);
    GameObject& imported = SavedList(canvasObject, "ImportedList", "Imported puzzles", true);
    openInProgress.onClick.RemoveAllListeners();
    openInProgress.onClick.AddListener([&inProgress] { inProgress.SetActive(true); });
    openImported.onClick.RemoveAllListeners();
    openImported.onClick.AddListener([&imported] { imported.SetActive(true); });
    BuildDeleteConfirmation(canvasObject);
    AddMenuNotice(canvasObject);
}

}  // namespace pm
