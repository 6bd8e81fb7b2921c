/*
 * Keeps one toggle active per group by way of the shared `currentActives` list. A tap looks up the
 * active toggle with the same ID, deactivates it and takes it off the list, then lists and
 * activates the tapped one. The derived toggles turn these two calls into colours, shown objects,
 * the chosen puzzle shape and the menu's back action.
 */
#include "menu/ToggleButtons.h"

#include <algorithm>

#include "menu/MainMenu.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace pm {

namespace {

// The back action a top-bar toggle installs: comparable, so the toggle can tell it is its own.
struct CloseTopPage {
    MenuTopContainerToggleButtons* toggle = nullptr;
    void operator()() const { toggle->OnDeactivate(); }
};

void SetColor(ui::Image* image, ui::Text* text, Color color) {
    if (image) {
        image->color = color;
    }
    if (text) {
        text->color = color;
    }
}

}  // namespace

void ToggleButton::CleanActives() {
    std::erase_if(currentActives, [](const Ref<ToggleButton>& entry) { return !entry; });
}

void ToggleButton::Leave(ToggleButton& toggle) {
    std::erase_if(currentActives,
                  [&toggle](const Ref<ToggleButton>& entry) { return entry.get() == &toggle; });
}

ToggleButton* ToggleButton::ActiveOf(const std::string& id) {
    for (const Ref<ToggleButton>& entry : currentActives) {
        if (ToggleButton* toggle = entry.get(); toggle && toggle->ID == id) {
            return toggle;
        }
    }
    return nullptr;
}

void ToggleButton::Awake() {
    CleanActives();
    if (activeOnStart) {
        OnActivate();
        currentActives.emplace_back(this);
    } else {
        OnDeactivate();
        Leave(*this);
    }
}

void ToggleButton::OnClick() {
    CleanActives();
    if (ToggleButton* active = ActiveOf(ID)) {
        // The old toggle goes first: a top-bar toggle gives the back action back here, before the
        // next one saves the current action as its own `prevBackButton`.
        active->OnDeactivate();
        Leave(*active);
    }
    currentActives.emplace_back(this);
    OnActivate();
}

void MenuScrollToggle::OnActivate() {
    // Must come before `objToActivate` is shown: if that object carries a MyScreen, the sweep
    // would switch it off again.
    MyScreen::DeactivateAllScreens();
    SetColor(image, text, activeColor);
    if (objToActivate) {
        objToActivate->SetActive(true);
    }
    if (MainMenu* menu = MainMenu::Instance()) {
        menu->backButtonAction = [menu] { menu->ExitConfirmActivate(); };
    }
}

void MenuScrollToggle::OnDeactivate() {
    SetColor(image, text, inactiveColor);
    if (objToActivate) {
        objToActivate->SetActive(false);
    }
}

bool MenuTopContainerToggleButtons::BackActionIsMine() const {
    MainMenu* menu = MainMenu::Instance();
    const CloseTopPage* action = menu ? menu->backButtonAction.target<CloseTopPage>() : nullptr;
    return action && action->toggle == this;
}

void MenuTopContainerToggleButtons::OnActivate() {
    if (ObjectToActivate) {
        ObjectToActivate->SetActive(true);
    }
    MainMenu* menu = MainMenu::Instance();
    // Saving its own CloseTopPage as the previous action would make closing the page restore the
    // closing action itself.
    if (menu && !BackActionIsMine()) {
        prevBackButton = menu->backButtonAction;
        menu->backButtonAction = CloseTopPage{this};
    }
}

void MenuTopContainerToggleButtons::OnDeactivate() {
    if (ObjectToActivate) {
        ObjectToActivate->SetActive(false);
    }
    MainMenu* menu = MainMenu::Instance();
    // `prevBackButton` starts empty, so the OnDeactivate that Awake calls before any activation
    // leaves the menu's back action alone.
    if (menu && prevBackButton) {
        menu->backButtonAction = prevBackButton;
    }
}

void PuzzleShapeToggleButton::OnActivate() {
    SetColor(_Image, nullptr, _ActiveColor);
    if (MainMenu* menu = MainMenu::Instance()) {
        menu->SetPuzzleType(_PuzzleShapeIndex);
    }
}

void PuzzleShapeToggleButton::OnDeactivate() {
    SetColor(_Image, nullptr, _InactiveColor);
}

void MyScreen::DeactivateAllScreens() {
    for (MyScreen* screen : World::Current().FindObjectsOfType<MyScreen>(true)) {
        screen->gameObject().SetActive(false);
    }
}

}  // namespace pm
