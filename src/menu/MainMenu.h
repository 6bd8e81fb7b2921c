// The menu scene's controller: the browsing panel with its three tabs, the selected-picture
// panel with the piece-count slider and its cut preview, the shape and rotation panel, the
// cross-fades between them, the back key, the exit confirmation and the hand-over to the game
// scene through the shared state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "menu/ToggleButtons.h"
#include "platform/core/Component.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/World.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace pm {

namespace ui {
class CanvasGroup;
class Slider;
class Toggle;
}  // namespace ui

class CategoryButton;
class NotEnoguhCoinsPopup;
class PictureBrowser;

class MainMenu : public Component {
public:
    static MainMenu* Instance();

    ui::CanvasGroup* scroll = nullptr;
    ui::CanvasGroup* selectPanel = nullptr;
    ui::CanvasGroup* puzzleTypePanel = nullptr;
    NotEnoguhCoinsPopup* notEnoguhCoinsPopup = nullptr;
    GameObject* ExitConfirm = nullptr;
    float swichAnimSpeed = 5.0f;
    std::function<void()> backButtonAction;
    std::shared_ptr<Texture> proceduralTexture;
    std::vector<CategoryButton*> categoryButtons;
    std::int32_t categoryActivatedIndex = 0;
    ObjectTemplate horizontalDevider;
    ObjectTemplate verticalDevider;
    // The vertical template's width / height (the thickness of both kinds of line).
    float verticalDeviderAspect = 0.3f;
    // The three tabs; one toggle group.
    MenuScrollToggle* ImportButton = nullptr;
    MenuScrollToggle* InProgressButton = nullptr;
    MenuScrollToggle* CatalogueButton = nullptr;
    // What each tab's activation shows (the catalogue panel, the two saved lists).
    GameObject* cataloguePage = nullptr;
    GameObject* inProgressPage = nullptr;
    GameObject* importedPage = nullptr;
    // Fills a saved list when its tab opens (set by the scene; empty: nothing to list).
    std::function<void()> fillInProgress;
    std::function<void()> fillImported;
    // The screen title and the shape toggles.
    std::vector<PuzzleShapeToggleButton*> shapeToggles;
    ui::Toggle* rotationToggle = nullptr;
    // The desktop's gallery picker: the in-game browser over the player's pictures folder.
    PictureBrowser* pictureBrowser = nullptr;
    // What ExitApplication does; the desktop shell's quit by default.
    static inline std::function<void()> quitApplication;

    void BackButton();
    void ExitConfirmActivate();
    void ExitConfirmHide();
    void ExitApplication();

    void ActivateSelectedPanel(std::shared_ptr<Sprite> selectedImageSprite);
    void ActivateSelectedPanel();
    void ActivatePickAPuzzleType();
    void ReturnToDifficulty();
    void ReturnToScrollView();
    void MarkCaterogyActive(CategoryButton& categoryButton);

    // The tabs' activations: each shows its page and makes the back key ask to exit.
    void ActivateCatalogueTab(bool switchTabGroup = true);
    void ActivateInProgressTab();
    void ActivateImportedTab();

    void DifficultySlider(ui::Slider& slider);
    void DifficultyButton(std::int32_t devisions);
    void StartGameButton();
    void StartGame();
    void LoadGame();
    void SetPuzzleType(std::int32_t i);
    void SetRotation(bool on);

    // A gallery import: the loading overlay shows for a frame, then the picker opens; the chosen
    // picture goes to GalleryCallback.
    void OpenGallery();
    void OpenGalleryFunc();
    // Shows the loading overlay and runs `a` one frame later.
    Routine Delay(std::function<void()> a);

    Routine SwichObjects(ui::CanvasGroup* activate, ui::CanvasGroup* deactivate,
                         std::function<void()> afterFunction);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Switch(ui::CanvasGroup* activate, ui::CanvasGroup* deactivate, std::function<void()> after = {});
    void ShowPage(GameObject* page);
    // Makes `tab` its group's active toggle unless it already is.
    static void SelectTab(MenuScrollToggle* tab);
    bool registered_ = false;
    // The preview's flips only vary its look: they draw from their own generator, so the board's
    // random numbers do not depend on how often the slider moved.
    Random previewRandom_{0x9e3779b9};
};

}  // namespace pm
