// Toggle groups: buttons of one `ID` exclude each other, and the active one of every group is
// kept in the static `currentActives`, shared by all groups and scenes (entries of objects that
// are gone are dropped the next time a toggle is created). Also `MyScreen`, the mark of a menu
// page that covers the whole screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/render/Color.h"

namespace pm {

namespace ui {
class Image;
class Text;
}  // namespace ui

class ToggleButton : public Component {
public:
    static inline std::vector<Ref<ToggleButton>> currentActives;

    std::string ID;
    bool activeOnStart = false;

    // The tap: the group's active toggle is deactivated and this one activated (tapping the
    // active toggle deactivates and reactivates it).
    virtual void OnClick();
    virtual void OnActivate() = 0;
    virtual void OnDeactivate() = 0;

    // The active toggle of group `id`, or null.
    static ToggleButton* ActiveOf(const std::string& id);

protected:
    // The creation step.
    void Awake() override;
    // Drops the entries whose objects are gone, or makes the list.
    static void CleanActives();
    static void Leave(ToggleButton& toggle);
};

// A browsing tab of the menu.
class MenuScrollToggle : public ToggleButton {
public:
    ui::Image* image = nullptr;
    ui::Text* text = nullptr;
    Color activeColor = Color::white;
    Color inactiveColor = Color::white;
    GameObject* objToActivate = nullptr;

    void OnActivate() override;
    void OnDeactivate() override;
};

// A button of the top bar that shows a page and makes the back key close it again.
class MenuTopContainerToggleButtons : public ToggleButton {
public:
    GameObject* ObjectToActivate = nullptr;
    std::function<void()> prevBackButton;

    void Click() { OnClick(); }
    void OnActivate() override;
    void OnDeactivate() override;
    // Whether the menu's back action is this toggle's own OnDeactivate.
    bool BackActionIsMine() const;
};

class PuzzleShapeToggleButton : public ToggleButton {
public:
    std::int32_t _PuzzleShapeIndex = 0;
    ui::Image* _Image = nullptr;
    Color _ActiveColor = Color::white;
    Color _InactiveColor = Color::white;

    void OnActivate() override;
    void OnDeactivate() override;
};

class MyScreen : public Component {
public:
    // Deactivates the object of every MyScreen in the active scene.
    static void DeactivateAllScreens();
};

}  // namespace pm
