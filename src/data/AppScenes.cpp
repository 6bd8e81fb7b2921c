#include "data/AppScenes.h"

#include <string>
#include <utility>

#include "data/AdCard.h"
#include "data/LanguageSetup.h"
#include "data/UiKit.h"
#include "framework/SplashScene.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiEvents.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "play/CommandLineStart.h"
#include "play/GameOverPresentation.h"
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

}  // namespace

// The info box: one line at the foot of the screen, above every scene's interface, on a canvas
// that lives with the shared state.
void BuildInfoBox(GameObject& shared, PersistantData& data) {
    GameObject& canvasObject = Node("InfoCanvas", shared);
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
    BuildLanguageChoice(canvasObject);
    AddMenuNotice(canvasObject);
}

}  // namespace pm
