/*
 * Runs the menu as a set of panels and pages, with PersistantData carrying the player's choices
 * into the game scene and back. Start fills the catalogue and reopens the tab and category the
 * player left; from there a picture opens the selected-picture panel, and DifficultySlider draws
 * its cut. StartGame writes what the next Start reads, then changes the scene. Each screen change
 * also replaces backButtonAction, so the back key follows the panel in view. Panel changes run as
 * coroutines on this component, and a new one stops those still running.
 */
#include "menu/MainMenu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ads/AdManager.h"
#include "board/BoardLayout.h"
#include "framework/CloseOnBack.h"
#include "localization/Localization.h"
#include "localization/Notices.h"
#include "menu/Catalogue.h"
#include "menu/CutPreview.h"
#include "menu/DificultySlider.h"
#include "menu/ImportPicture.h"
#include "menu/PictureBrowser.h"
#include "menu/ReferenceHolder.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/io/Preferences.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {
Ref<MainMenu> g_menu;

// The platform's default text of a float: whole values without a decimal part.
std::string FloatText(float v) {
    char buffer[32];
    // %g drops trailing zeros, so 1.0 gives "1" and 2.5 gives "2.5", where std::to_string would
    // give "1.000000".
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}
}  // namespace

MainMenu* MainMenu::Instance() {
    return g_menu.get();
}

void MainMenu::Awake() {
    // The first menu to wake keeps the place. A second one leaves registered_ false, so its
    // OnDestroy cannot clear the first one's entry.
    if (g_menu && g_menu.get() != this) {
        Log::Info("Two singletons");
        return;
    }
    g_menu = this;
    registered_ = true;
    // Holds until Start opens a tab, which replaces it with the exit confirmation.
    backButtonAction = [this] { ExitApplication(); };
}

void MainMenu::OnDestroy() {
    if (registered_ && g_menu.stored() == this) {
        g_menu.reset();
    }
}

void MainMenu::Start() {
    Preferences& prefs = Preferences::Instance();
    PersistantData* data = PersistantData::Instance();
    // FirstOpen is stored as 1 and saved at once, so the five hints are given on the first run and
    // not again.
    if (prefs.GetInt("FirstOpen", 0) <= 0) {
        prefs.SetInt("Hints", 5);
        prefs.SetInt("FirstOpen", 1);
        prefs.Save();
        // The gift is told, not given silently.
        if (data) {
            data->InfoBox(std::string(Notices::kFreeHints));
        }
    }
    if (data) {
        data->SetCoinsCount(prefs.GetInt("Coins", 0));
    }
    // The category buttons must exist before a tab is chosen below, because the stored index is
    // looked up in categoryButtons.
    if (data) {
        CatalogueTemplates templates;
        templates.categoryButton = data->dataHolder.categoryButtonTemplate;
        templates.scrollImageItem = data->dataHolder.scrollImageItemTemplate;
        Populate(data->dataHolder, templates);
    }
    const SavedCategory saved = data ? data->savedCategory : SavedCategory::None;
    if (saved == SavedCategory::InProgress) {
        ActivateInProgressTab();
    } else if (saved == SavedCategory::Imported) {
        ActivateImportedTab();
    } else {
        ActivateCatalogueTab();
        const int index = data ? data->selectedCateogryIndex : -1;
        // A stored index past the grid (a catalogue that shrank) opens nothing.
        if (index >= 0 && index < static_cast<int>(categoryButtons.size())) {
            CategoryButton& button = *categoryButtons[static_cast<std::size_t>(index)];
            // The category is opened before its scroll position is set, since the position belongs
            // to the opened category. With four categories a stored index of 3 reopens the last
            // one and 4 leaves the grid showing.
            button.Tap();
            button.SetHorizontalScrollPosition(data->scrollPosition);
        }
    }
    if (data) {
        // LoadGame raises this flag for one game; clearing it here keeps the next new game from
        // being taken for a saved one.
        data->useLoadedData = false;
    }
    if (!backButtonAction) {
        backButtonAction = [this] { ExitConfirmActivate(); };
    }
    World::Current().SetTargetFrameRate(60);
}

void MainMenu::Update() {
    // The back key closes the card on top first; with none open it takes the menu's back action.
    if (World::Current().input().GetKeyDown("Escape") && !AdManager::IsShowingAd() &&
        !CloseOnBack::CloseTopmost()) {
        BackButton();
    }
}

void MainMenu::BackButton() {
    if (backButtonAction) {
        // The action may replace itself.
        std::function<void()> action = backButtonAction;
        // Calls the copy, because assigning backButtonAction from inside its own call would
        // destroy the lambda that is still running.
        action();
    }
}

void MainMenu::ExitConfirmActivate() {
    if (ExitConfirm) {
        ExitConfirm->SetActive(true);
    }
}

void MainMenu::ExitConfirmHide() {
    if (ExitConfirm) {
        ExitConfirm->SetActive(false);
    }
}

void MainMenu::ExitApplication() {
    // Preferences are saved first, as neither way of quitting below is expected to return here.
    Preferences::Instance().Save();
    if (quitApplication) {
        quitApplication();
    } else {
        std::exit(0);
    }
}

void MainMenu::ShowPage(GameObject* page) {
    // Pages other than the given one are hidden, so a null page hides all three. Pages the scene
    // did not set are skipped.
    for (GameObject* p : {cataloguePage, inProgressPage, importedPage}) {
        if (p) {
            p->SetActive(p == page);
        }
    }
}

void MainMenu::SelectTab(MenuScrollToggle* tab) {
    if (tab && ToggleButton::ActiveOf(tab->ID) != tab) {
        tab->OnClick();
    }
}

void MainMenu::ActivateCatalogueTab(bool switchTabGroup) {
    // ReturnToScrollView passes false, which changes the page but leaves the tab toggles as they
    // are.
    if (switchTabGroup) {
        SelectTab(CatalogueButton);
    }
    ShowPage(cataloguePage);
    ReferenceHolder* refs = ReferenceHolder::Instance();
    if (refs && refs->ScreenTitle) {
        ShowLocalized(*refs->ScreenTitle, "Pictures");
    }
    // The catalogue opens on its grid: a category left open under another tab closes.
    for (CategoryButton* button : categoryButtons) {
        if (button && button->_categoryInstance) {
            button->ClearCategory();
        }
    }
    if (refs && refs->CategoryObj) {
        refs->CategoryObj->SetActive(true);
    }
    backButtonAction = [this] { ExitConfirmActivate(); };
}

void MainMenu::ActivateInProgressTab() {
    SelectTab(InProgressButton);
    ShowPage(inProgressPage);
    if (ReferenceHolder* refs = ReferenceHolder::Instance(); refs && refs->ScreenTitle) {
        ShowLocalized(*refs->ScreenTitle, "In progress");
    }
    // The list is refilled each time the tab opens, so it shows the saves as they are now.
    if (fillInProgress) {
        fillInProgress();
    }
    backButtonAction = [this] { ExitConfirmActivate(); };
}

void MainMenu::ActivateImportedTab() {
    SelectTab(ImportButton);
    ShowPage(importedPage);
    if (ReferenceHolder* refs = ReferenceHolder::Instance(); refs && refs->ScreenTitle) {
        ShowLocalized(*refs->ScreenTitle, "Imported");
    }
    if (fillImported) {
        fillImported();
    }
    backButtonAction = [this] { ExitConfirmActivate(); };
}

// Cross-fades two panels and then calls afterFunction. The step is frame time times
// swichAnimSpeed, so the default speed of 5 takes about 0.2 seconds at any frame rate. The speed
// must be above zero or the loop does not end. Both panels must outlive the fade, since the
// coroutine holds plain pointers.
Routine MainMenu::SwichObjects(ui::CanvasGroup* activate, ui::CanvasGroup* deactivate,
                               std::function<void()> afterFunction) {
    // With either panel missing nothing fades and afterFunction is not called.
    if (!activate || !deactivate) {
        co_return;
    }
    // Both alphas are set outright, so a fade that interrupts another begins at 0 and 1 whatever
    // values the panels had.
    activate->alpha = 0.0f;
    deactivate->alpha = 1.0f;
    activate->gameObject().SetActive(true);
    while (true) {
        // Tested before the step, so the finished picture stays for one frame before the old panel
        // is switched off and afterFunction runs.
        if (activate->alpha >= 1.0f || deactivate->alpha <= 0.0f) {
            deactivate->gameObject().SetActive(false);
            if (afterFunction) {
                afterFunction();
            }
            co_return;
        }
        const float step = Time::deltaTime() * swichAnimSpeed;
        activate->alpha = std::min(1.0f, activate->alpha + step);
        deactivate->alpha = std::max(0.0f, deactivate->alpha - step);
        co_await NextFrame{};
    }
}

void MainMenu::Switch(ui::CanvasGroup* activate, ui::CanvasGroup* deactivate, std::function<void()> after) {
    // Two fades running together would pull the same alphas in different directions. This also
    // drops a Delay that has not yet run its action.
    StopAllCoroutines();
    // An abandoned cross-fade leaves its panels where they stood; the new one starts from there.
    StartCoroutine(SwichObjects(activate, deactivate, std::move(after)));
}

// The sprite and the widget's size must be in place before the panel is activated, because that
// call runs DifficultySlider, which lays the cut lines over them.
void MainMenu::ActivateSelectedPanel(std::shared_ptr<Sprite> selectedImageSprite) {
    ReferenceHolder* refs = ReferenceHolder::Instance();
    if (refs && refs->SelectedImage) {
        refs->SelectedImage->sprite = std::move(selectedImageSprite);
        // Fit the widget to the picture's aspect inside its box.
        ui::UiRect* box =
            refs->SelectedImageBox ? refs->SelectedImageBox->GetComponent<ui::UiRect>() : nullptr;
        auto* rect = refs->SelectedImage->gameObject().GetComponent<ui::UiRect>();
        const Sprite* s = refs->SelectedImage->sprite.get();
        if (box && rect && s && s->rect.w > 0 && s->rect.h > 0) {
            const glm::vec2 room = box->rect().size();
            const float aspect = static_cast<float>(s->rect.w) / static_cast<float>(s->rect.h);
            // Full width is tried first, then full height if that is too tall. In a 400 x 300 box
            // an 800 x 400 picture gets 400 x 200; a 300 x 600 one would get 400 x 800, so it
            // becomes 150 x 300.
            glm::vec2 size{room.x, room.x / aspect};
            if (size.y > room.y) {
                size = {room.y * aspect, room.y};
            }
            // With both anchors on the same point the parent's size adds nothing, and sizeDelta is
            // the widget's whole size.
            rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
            rect->sizeDelta = size;
        }
    }
    ActivateSelectedPanel();
}

void MainMenu::ActivateSelectedPanel() {
    Switch(selectPanel, scroll);
    backButtonAction = [this] { ReturnToScrollView(); };
    // Redraws the cut for the picture now shown, even though the slider itself has not moved.
    if (ReferenceHolder* refs = ReferenceHolder::Instance(); refs && refs->DifficultySlider) {
        DifficultySlider(*refs->DifficultySlider);
    }
}

void MainMenu::ActivatePickAPuzzleType() {
    Switch(puzzleTypePanel, selectPanel);
    backButtonAction = [this] { ReturnToDifficulty(); };
    if (ReferenceHolder* refs = ReferenceHolder::Instance(); refs && refs->DifficultySlider) {
        DifficultySlider(*refs->DifficultySlider);
    }
}

void MainMenu::ReturnToDifficulty() {
    Switch(selectPanel, puzzleTypePanel);
    backButtonAction = [this] { ReturnToScrollView(); };
}

void MainMenu::ReturnToScrollView() {
    Switch(scroll, selectPanel);
    // This closes the open category and sets the back action, so it must come before the tap that
    // opens the category again.
    ActivateCatalogueTab(false);
    if (categoryActivatedIndex >= 0 && categoryActivatedIndex < static_cast<int>(categoryButtons.size())) {
        categoryButtons[static_cast<std::size_t>(categoryActivatedIndex)]->Tap();
    }
}

void MainMenu::MarkCaterogyActive(CategoryButton& categoryButton) {
    auto found = std::find(categoryButtons.begin(), categoryButtons.end(), &categoryButton);
    // A button outside the list gives -1, which ReturnToScrollView and StartGame both treat as no
    // category.
    categoryActivatedIndex =
        found == categoryButtons.end() ? -1 : static_cast<int>(found - categoryButtons.begin());
}

// Applies the slider's value: stores the number of pieces across, updates the texts and rebuilds
// the preview lines. Any part whose widgets are missing is left out, but the stored number is
// still updated.
void MainMenu::DifficultySlider(ui::Slider& slider) {
    if (auto* own = dynamic_cast<DificultySlider*>(&slider)) {
        own->Refresh();
    }
    const float v = slider.value();
    ReferenceHolder* refs = ReferenceHolder::Instance();
    if (refs && refs->DifficultyText) {
        // The label counts from 1 where the cut starts at 4 across: a value of 4 shows "1" and 10
        // shows "7".
        refs->DifficultyText->text = FloatText(v - 3.0f);
    }
    PersistantData* data = PersistantData::Instance();
    if (data) {
        data->devision = static_cast<std::int32_t>(v);
    }
    if (!refs || !refs->DevisionMask) {
        return;
    }
    Transform& mask = refs->DevisionMask->transform();
    // Old lines go before the checks below, so a missing picture leaves an empty preview and not
    // the last picture's cut. Walking by index relies on Destroy leaving the children in place
    // during the loop.
    for (int i = 0; i < mask.childCount(); ++i) {
        World::Current().Destroy(mask.GetChild(i)->gameObject());
    }
    const Sprite* picture = refs->SelectedImage ? refs->SelectedImage->sprite.get() : nullptr;
    auto* widget =
        refs->SelectedImage ? refs->SelectedImage->gameObject().GetComponent<ui::UiRect>() : nullptr;
    if (!picture || !widget || !verticalDevider || !horizontalDevider) {
        return;
    }
    // The full picture's size where the widget shows a small copy of it.
    int width = picture->rect.w;
    int height = picture->rect.h;
    if (data && data->Picture()) {
        width = data->texutre->width();
        height = data->texutre->height();
    }
    if (refs->PieceCountText) {
        const int across = static_cast<int>(v);
        // Rows are the piece count divided by the pieces across: 24 pieces at 4 across reads "4 ×
        // 6 = 24". The test for zero across avoids a division by zero.
        const int pieces = BoardPieceCount(width, height, across);
        refs->PieceCountText->text = std::to_string(across) + " \u00d7 " +
                                     std::to_string(across > 0 ? pieces / across : 0) + " = " +
                                     std::to_string(pieces);
    }
    // The cut is worked out from the full picture's pixels but laid out in the widget's size, so
    // the preview agrees with the piece count above.
    const std::vector<CutLine> lines = CutPreviewLines(
        width, height, static_cast<int>(v), widget->rect().size(), verticalDeviderAspect, previewRandom_);
    for (const CutLine& line : lines) {
        // Each line becomes a child of the mask, which is how the next call finds and removes it.
        GameObject& object =
            World::Current().Instantiate(line.vertical ? verticalDevider : horizontalDevider, &mask);
        ui::UiRect& rect = ui::EnsureRect(object);
        rect.sizeDelta = line.size;
        rect.anchoredPosition = line.anchoredPosition;
        // A negative scale mirrors the line across its thickness. That axis is set to 1 or -1,
        // replacing the template's own scale there; the other axes keep theirs.
        glm::vec3 scale = object.transform().localScale();
        if (line.vertical) {
            scale.x = line.flipped ? -1.0f : 1.0f;
        } else {
            scale.y = line.flipped ? -1.0f : 1.0f;
        }
        object.transform().SetLocalScale(scale);
    }
}

void MainMenu::DifficultyButton(std::int32_t devisions) {
    PersistantData* data = PersistantData::Instance();
    ReferenceHolder* refs = ReferenceHolder::Instance();
    if (data) {
        data->devision = devisions;
        if (refs && refs->SelectedImage && refs->SelectedImage->sprite) {
            // The game cuts the texture in the shared state, so it is set to the shown picture's
            // before the start.
            data->texutre = refs->SelectedImage->sprite->texture;
        }
    }
    StartGameButton();
}

void MainMenu::StartGameButton() {
    PersistantData* data = PersistantData::Instance();
    GameObject* loading = data ? data->loading.get() : nullptr;
    ui::CanvasGroup* overlay = loading ? loading->GetComponent<ui::CanvasGroup>() : nullptr;
    // A panel fade still running would go on changing selectPanel's alpha while the overlay fades
    // in.
    StopAllCoroutines();
    if (!overlay) {
        // Without an overlay to fade in, the scene changes at once.
        StartGame();
        return;
    }
    // The overlay lives on: only its alpha and activity are faded here.
    StartCoroutine(SwichObjects(overlay, selectPanel, [this] { StartGame(); }));
}

void MainMenu::LoadGame() {
    if (PersistantData* data = PersistantData::Instance()) {
        // Set before StartGameButton, which may load the scene within the call.
        data->useLoadedData = true;
    }
    StartGameButton();
}

void MainMenu::StartGame() {
    PersistantData* data = PersistantData::Instance();
    if (data) {
        const bool valid =
            categoryActivatedIndex >= 0 && categoryActivatedIndex < static_cast<int>(categoryButtons.size());
        // A catalogue without categories (or a lost index) remembers nothing.
        data->selectedCateogryIndex = valid ? categoryActivatedIndex : 0;
        // Start uses the index and this position together to bring the player back to the same
        // place in the category.
        data->scrollPosition = valid ? categoryButtons[static_cast<std::size_t>(categoryActivatedIndex)]
                                           ->GetHorizontalScrollPosition()
                                     : 0.0f;
        // Stars carried from the last finish belong to that game only.
        data->assignStarsNum = 0;
        // A game from a saved list has no catalogue picture behind it, so an ID left from earlier
        // browsing is cleared.
        if (data->savedCategory != SavedCategory::None) {
            data->selectedImageID.clear();
        }
    }
    // Comes last, after everything the next scene reads has been stored.
    World::Current().LoadScene("GameScene");
}

void MainMenu::SetPuzzleType(std::int32_t i) {
    if (PersistantData* data = PersistantData::Instance()) {
        data->puzzleType = i;
    }
}

void MainMenu::SetRotation(bool on) {
    if (PersistantData* data = PersistantData::Instance()) {
        data->useRotation = on;
    }
}

Routine MainMenu::Delay(std::function<void()> a) {
    PersistantData* data = PersistantData::Instance();
    if (GameObject* loading = data ? data->loading.get() : nullptr) {
        if (auto* group = loading->GetComponent<ui::CanvasGroup>()) {
            // Activating the overlay is not enough if a fade left it transparent, so its alpha is
            // set as well.
            group->alpha = 1.0f;
        }
        loading->SetActive(true);
    }
    // Gives the overlay a frame to be drawn before the action, which may hold up the frame it runs
    // in.
    co_await NextFrame{};
    if (a) {
        a();
    }
}

void MainMenu::OpenGallery() {
    StartCoroutine(Delay([this] { OpenGalleryFunc(); }));
}

void MainMenu::OpenGalleryFunc() {
    // Reading the pictures folder needs no permission on the desktop. The picker takes the
    // screen, so the overlay goes; without a picker the answer is a denial, which hides it too.
    PersistantData* data = PersistantData::Instance();
    if (GameObject* loading = data ? data->loading.get() : nullptr) {
        loading->SetActive(false);
    }
    if (pictureBrowser) {
        // The callback keeps a pointer to this menu, so the menu must outlive the open browser.
        // Its result tells the browser whether the picture's panel opened.
        pictureBrowser->Open([this](const std::optional<std::filesystem::path>& path) {
            return GalleryCallback(*this, path);
        });
    }
}

}  // namespace pm
