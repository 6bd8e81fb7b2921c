/*
 * Connects the pack download service to the interface: it builds the progress screen, creates the
 * service and installs two static handlers. One handler carries catalogue changes to the menu's
 * grid, the other turns a tap on a preview category into a download. Both outlive any single menu,
 * so they look up the current objects when called instead of keeping pointers to them.
 */
#include "data/ContentServices.h"

#include <algorithm>

#include "content/FirebaseManager.h"
#include "data/UiKit.h"
#include "framework/CloseOnBack.h"
#include "menu/Catalogue.h"
#include "menu/MainMenu.h"
#include "menu/ReferenceHolder.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "play/GameOverPresentation.h"
#include "saves/PersistantData.h"

namespace pm {

// The screen component sits on the overlay itself, and its cancel button and the back key share
// one Cancel call, so both ways out behave alike.
DownloadLoadingScreen& BuildDownloadLoadingScreen(GameObject& canvas) {
    GameObject& overlay = UiKit::Overlay(canvas, "DownloadLoadingScreen", {820.0f, 520.0f});
    auto& screen = overlay.AddComponent<DownloadLoadingScreen>();
    overlay.AddComponent<CloseOnBack>().close = [&screen] { screen.Cancel(); };  // as its button does
    GameObject& card = UiKit::CardOf(overlay);

    ui::Text& title = UiKit::Label(card, "Title", "Downloading pictures", 52, Palette::kInk,
                                   ui::TextAnchor::MiddleCenter, true);
    ui::UiRect& titleRect = UiKit::RectOf(title.gameObject());
    titleRect.anchoredPosition = {0.0f, 150.0f};
    titleRect.sizeDelta = {720.0f, 90.0f};

    GameObject& bar = UiKit::Node("Bar", card);
    UiKit::RectOf(bar).sizeDelta = {680.0f, 44.0f};
    UiKit::Panel(bar, Palette::kSurfaceDim, 22.0f);
    GameObject& fillObject = UiKit::Node("Fill", bar);
    UiKit::RectOf(fillObject).Stretch();
    ui::Image& fill = UiKit::Panel(fillObject, Palette::kAccent, 22.0f);
    fill.fillMethod = ui::Image::FillMethod::Horizontal;
    fill.fillOrigin = 0;
    // Starts empty, so no progress is shown before the first update.
    fill.fillAmount = 0.0f;
    fill.raycastTarget = false;
    screen.imageFill = fill;

    ui::Button& cancel = UiKit::TextButton(card, "Cancel", "Cancel", {360.0f, 110.0f}, Palette::kAccent,
                                           Palette::kLight, [&screen] { screen.Cancel(); });
    UiKit::RectOf(cancel.gameObject()).anchoredPosition = {0.0f, -150.0f};
    return screen;
}

void BuildContentServices(GameObject& shared, PersistantData& data) {
    // On the shared overlays' canvas (the info box's), so a language switch reaches its texts.
    Transform* overlays = shared.transform().Find("InfoCanvas");
    // Without the info box's canvas the screen gets its own, at 55: above the info box's level
    // (50) and below the loading overlay's (60).
    GameObject* canvasObject = overlays ? &overlays->gameObject() : nullptr;
    if (!canvasObject) {
        canvasObject = &UiKit::Node("DownloadCanvas", shared);
        auto& canvas = canvasObject->AddComponent<ui::Canvas>();
        canvas.referenceResolution = {1080.0f, 1920.0f};
        canvas.sortingOrder = 55;
        canvasObject->AddComponent<ScaleModifier>().canvasScaler = &canvas;
    }
    DownloadLoadingScreen& screen = BuildDownloadLoadingScreen(*canvasObject);
    // Stored before the service is created, so the shared state already has the screen when the
    // service starts.
    data.downloadLoadingScreen = &screen.gameObject();
    GameObject::Create("FirebaseManager").AddComponent<FirebaseManager>();

    // A pack that arrives while the menu is up joins its category grid after the tiles already
    // there, once no press or scroll is in progress (ArrivingCategories).
    FirebaseManager::onCatalogueChanged = [] {
        // Looked up on each call, since the menu may not be up. In that case nothing happens here.
        ReferenceHolder* refs = ReferenceHolder::Instance();
        ArrivingCategories* arriving = MainMenu::Instance() && refs && refs->CategoryObj
                                           ? refs->CategoryObj->GetComponent<ArrivingCategories>()
                                           : nullptr;
        if (arriving) {
            arriving->CatalogueChanged();
        }
    };
    CategoryButton::previewTapHandler = [](CategoryButton& button) {
        // A tap is ignored while there is no service, no pack list yet or no category on the
        // button.
        FirebaseManager* service = FirebaseManager::Instance();
        const auto& packs = FirebaseData::ImagePackBundleData;
        if (!service || !packs || !button.CategoryData) {
            return;
        }
        // The category's name must equal the pack's ID exactly, including case; the first match is
        // taken.
        const auto pack = std::find_if(packs->begin(), packs->end(),
                                       [&](const auto& p) { return p.ID == button.CategoryData->name; });
        if (pack == packs->end()) {
            Log::Warning("No image pack named " + button.CategoryData->name);
            return;
        }
        // The download ends later, when the menu and this button may be gone. The Ref then yields
        // null and the callback does nothing, where a plain pointer would dangle.
        Ref<CategoryButton> tapped = button;
        service->DownloadImagePack(*pack, [tapped] {
            if (CategoryButton* b = tapped.get()) {
                // The preview mark is cleared first, so that Init and OpenCategory both see a full
                // category.
                b->CategoryData->isPreview = false;
                b->Init();
                b->OpenCategory();
            }
        });
    };
}

}  // namespace pm
