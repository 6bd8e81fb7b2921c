/*
 * Keeps the rotation choice and the board background in Preferences and makes the widgets follow
 * what is stored there. A tap on a rotation widget reads the stored value, shows the opposite,
 * which also copies it to PersistantData, and then saves it. Background buttons write an id, and
 * the callback set by InstallBoardBackgrounds reads it back when it is run for a GameManager. The
 * rest has no saved state: panels whose animation events finish the opening and closing, a preview
 * button, hover scaling, a title and a scroll reset.
 */
#include "menu/SettingsWidgets.h"

#include <algorithm>
#include <cmath>

#include "localization/Localization.h"
#include "menu/SwitchLook.h"
#include "platform/core/GameObject.h"
#include "platform/io/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiAnimator.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiScrollRect.h"
#include "platform/ui/UiText.h"
#include "play/GameManager.h"
#include "saves/PersistantData.h"

namespace pm {

namespace {

// Hands the choice to the live PersistantData. Without an instance nothing happens here, and the
// stored preference still holds the choice.
void SetUseRotation(bool on) {
    if (PersistantData* data = PersistantData::Instance()) {
        data->useRotation = on;
    }
}

// Reads the stored "UseRotation", shows the opposite and stores it.
template <class Widget>
void FlipRotation(Widget& widget) {
    // The stored value decides, not a flag in the widget, so a tap stays right even if the other
    // rotation widget changed it last.
    const bool on = StoredUseRotation();
    if (on) {
        widget.Deactivate();
    } else {
        widget.Activate();
    }
    // `on` is the value from before the tap: a stored 1 runs Deactivate and becomes 0, a stored or
    // absent 0 runs Activate and becomes 1.
    Preferences::Instance().SetInt("UseRotation", on ? 0 : 1);
    Preferences::Instance().Save();
}

}  // namespace

bool StoredUseRotation() {
    return Preferences::Instance().GetInt("UseRotation", 0) != 0;
}

// ---- rotation ---------------------------------------------------------------------------------

RotationSwichButton::RotationSwichButton() : OnActivate(Activate_Event), OnDeactivate(Deactivate_Event) {}

// Goes through Activate or Deactivate rather than only placing the handle, so the default events
// also bring PersistantData in line with the stored value.
void RotationSwichButton::Start() {
    if (StoredUseRotation()) {
        Activate();
    } else {
        Deactivate();
    }
}

void RotationSwichButton::OnClick() {
    FlipRotation(*this);
}

void RotationSwichButton::Activate() {
    // A slide still running from an earlier tap has to end first, or two coroutines would move the
    // same handle towards different points.
    StopAllCoroutines();
    StartCoroutine(SwitchAnimation(_BackgroundImage, _Handle, _ActivePoint, 1.0f, _AnimSpeed));
    // The event can be replaced or cleared from outside, and calling an empty std::function
    // throws.
    if (OnActivate) {
        OnActivate();
    }
}

void RotationSwichButton::Deactivate() {
    StopAllCoroutines();
    StartCoroutine(SwitchAnimation(_BackgroundImage, _Handle, _InactivePoint, 0.0f, _AnimSpeed));
    if (OnDeactivate) {
        OnDeactivate();
    }
}

void RotationSwichButton::Activate_Event() {
    SetUseRotation(true);
}

void RotationSwichButton::Deactivate_Event() {
    SetUseRotation(false);
}

// Sets both the label and PersistantData from the stored value; the preference itself is not
// written.
void UseRotationButton::Start() {
    if (StoredUseRotation()) {
        Activate();
    } else {
        Deactivate();
    }
}

void UseRotationButton::OnClick() {
    FlipRotation(*this);
}

void UseRotationButton::Activate() {
    SetUseRotation(true);
    if (textObj) {
        textObj->text = "YES";
        Localization::DynamicKey(*textObj, "YES");
    }
}

void UseRotationButton::Deactivate() {
    SetUseRotation(false);
    if (textObj) {
        textObj->text = "NO";
        Localization::DynamicKey(*textObj, "NO");
    }
}

// ---- backgrounds ------------------------------------------------------------------------------

std::int32_t BackgroundButton::Stored() {
    return Preferences::Instance().GetInt("Background", -1);
}

// The running game's image comes first, and the static backgroundWidget is used when there is no
// game or its image is unset. With neither, the call does nothing.
void BackgroundButton::Show(std::shared_ptr<Sprite> sprite) {
    ui::Image* widget = nullptr;
    if (GameManager* manager = GameManager::Instance()) {
        widget = manager->BackgroundImage;
    }
    if (!widget) {
        widget = backgroundWidget;
    }
    if (widget) {
        // An image without a sprite would draw a plain rectangle: none is shown as nothing.
        widget->SetEnabled(sprite != nullptr);
        // Has to follow the null test above, because the move leaves `sprite` empty.
        widget->sprite = std::move(sprite);
    }
}

// Restores the selection from the stored id. It does not call OnActivate, which would take the
// matching id for a second tap and clear the choice.
void BackgroundButton::Awake() {
    CleanActives();
    if (Stored() == id) {
        Preferences::Instance().SetInt("Background", id);
        Show(_BackgroundSprite);
        if (_ObjToActivate) {
            _ObjToActivate->SetActive(true);
        }
        currentActives.emplace_back(this);
    } else {
        OnDeactivate();
        Leave(*this);
    }
}

// Shows the stored choice again without touching currentActives; a button with another id does
// nothing.
void BackgroundButton::ActivateStart() {
    if (Stored() == id) {
        Preferences::Instance().SetInt("Background", id);
        Show(_BackgroundSprite);
        if (_ObjToActivate) {
            _ObjToActivate->SetActive(true);
        }
    }
}

// Toggles against the stored id. With id 3, the first tap stores 3 and shows its sprite, the next
// finds 3 stored, writes -1 and hides the background. An id of -1 is therefore not usable for a
// real background, since it means none.
void BackgroundButton::OnActivate() {
    if (Stored() == id) {
        // The chosen background tapped again: none.
        OnDeactivate();
        Preferences::Instance().SetInt("Background", -1);
        Show(nullptr);
    } else {
        Preferences::Instance().SetInt("Background", id);
        Show(_BackgroundSprite);
        if (_ObjToActivate) {
            _ObjToActivate->SetActive(true);
        }
    }
    Preferences::Instance().Save();
}

void BackgroundButton::OnDeactivate() {
    if (_ObjToActivate) {
        _ObjToActivate->SetActive(false);
    }
}

void BackgroundButton::SetData(const BackgroundDataClass& backgroundData) {
    id = backgroundData.ID;
    _BackgroundSprite = backgroundData.sprite;
    if (_ButtonImage) {
        _ButtonImage->sprite = backgroundData.sprite;
    }
}

// The callback owns the list, moved into the lambda, so it outlives the caller's copy. The stored
// id is read on each run and not at installation, so a choice made in between counts.
void InstallBoardBackgrounds(std::vector<BackgroundDataClass> backgrounds) {
    GameManager::applyBackground = [backgrounds = std::move(backgrounds)](GameManager& manager) {
        const std::int32_t chosen = BackgroundButton::Stored();
        const auto it = std::find_if(backgrounds.begin(), backgrounds.end(),
                                     [chosen](const BackgroundDataClass& b) { return b.ID == chosen; });
        // An id without an entry, such as -1, disables the image and drops its sprite.
        if (manager.BackgroundImage) {
            manager.BackgroundImage->SetEnabled(it != backgrounds.end());
            manager.BackgroundImage->sprite = it != backgrounds.end() ? it->sprite : nullptr;
        }
        // With no match the cameras are left alone and keep the colour they have.
        if (it != backgrounds.end()) {
            for (Camera* camera : World::Current().FindObjectsOfType<Camera>()) {
                camera->backgroundColor = it->tone;
            }
        }
    };
}

// Adds one button per entry under `screen`, or with no parent when that is unset. Nothing here
// removes earlier buttons, so a second call adds a second set.
void BackgroundDataHolder::Setup() {
    if (!backgroundButtonTemplate) {
        return;
    }
    Transform* parent = screen ? &screen->transform() : nullptr;
    for (const BackgroundDataClass& data : backgroundDatas) {
        GameObject& button = World::Current().Instantiate(backgroundButtonTemplate, parent);
        if (auto* choice = button.GetComponent<BackgroundButton>()) {
            choice->SetData(data);
        }
    }
}

// The first entry with the id wins; an unknown id, including -1 for none, gives null.
std::shared_ptr<Sprite> BackgroundDataHolder::SpriteOf(std::int32_t id) const {
    for (const BackgroundDataClass& data : backgroundDatas) {
        if (data.ID == id) {
            return data.sprite;
        }
    }
    return nullptr;
}

// ---- animated panels --------------------------------------------------------------------------

void AnimatedPanel::Open() {
    gameObject().SetActive(true);
    if (_Anim) {
        // The end of the open clip switches the animator off, so it has to be enabled again before
        // it gets a trigger.
        _Anim->SetEnabled(true);
        _Anim->SetTrigger("Open");
    }
}

// With an animator the object stays active while the clip plays, and the clip's closing event
// deactivates it. Without one no event would come, so the object is deactivated at once.
void AnimatedPanel::Close() {
    if (_Anim) {
        _Anim->SetEnabled(true);
        _Anim->SetTrigger("Close");
    } else {
        AnimationEvent_DeactivateObject();
    }
}

void AnimatedPanel::AnimationEvent_DeactivateAnimator() {
    if (_Anim) {
        _Anim->SetEnabled(false);
    }
}

void AnimatedPanel::AnimationEvent_DeactivateObject() {
    gameObject().SetActive(false);
}

void PreviewImageScreen::Open() {
    if (panel) {
        panel->Open();
    }
}

void PreviewImageScreen::Close() {
    if (panel) {
        panel->Close();
    }
}

void PreviewImageButton::OnClick() {
    if (_status) {
        Deactivate();
    } else {
        Activate();
    }
}

void PreviewImageButton::Activate() {
    if (_ButtonImage) {
        _ButtonImage->color = _ActiveColor;
    }
    if (PreviewImageScreen* screen = PreviewImageScreen::Instance()) {
        screen->Open();
    }
    // Set even when there is no preview screen, so the button's colour and the next tap still
    // alternate.
    _status = true;
}

void PreviewImageButton::Deactivate() {
    if (_ButtonImage) {
        _ButtonImage->color = _InactiveColor;
    }
    if (PreviewImageScreen* screen = PreviewImageScreen::Instance()) {
        screen->Close();
    }
    _status = false;
}

// ---- small helpers ----------------------------------------------------------------------------

void MenuButtonSelectAnim::Start() {
    // The resting scale is taken once, before any hover, so both targets are computed from it and
    // repeated hovers don't add up.
    originalScale = transform().localScale();
}

void MenuButtonSelectAnim::OnPointerEnter(ui::PointerEventData&) {
    StopAllCoroutines();
    StartCoroutine(Scale(1.2f));
}

void MenuButtonSelectAnim::OnPointerExit(ui::PointerEventData&) {
    StopAllCoroutines();
    StartCoroutine(Scale(1.0f));
}

// Moves the scale in a straight line at animSpeed units per second. From 1 to 1.2 on each axis the
// distance is about 0.346; at speed 2 and 60 frames a second a step is about 0.033, so it arrives
// on the 11th.
Routine MenuButtonSelectAnim::Scale(float factor) {
    if (Transform* parent = transform().parent()) {
        transform().SetParent(nullptr, false);  // back in as the last child: drawn on top
        transform().SetParent(parent, false);
    }
    const glm::vec3 target = originalScale * factor;
    while (transform().localScale().x != target.x) {
        const glm::vec3 now = transform().localScale();
        const glm::vec3 delta = target - now;
        const float step = Time::deltaTime() * animSpeed;
        const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
        // The last step lands exactly on the target, which the loop's exact comparison of x needs
        // in order to end. The division is reached only with a length above zero.
        transform().SetLocalScale(length <= step ? target : now + delta * (step / length));
        co_await NextFrame{};
    }
}

void ScreenTitle::SetText(const std::string& txt, bool /*withBack*/) {
    if (_TextObj) {
        // The string serves both as the text shown and as the key given to Localization.
        _TextObj->text = txt;
        Localization::DynamicKey(*_TextObj, txt);
    }
}

void ScrollViewPositionReset::Start() {
    ui::ScrollRect* scroll = scrollRect ? scrollRect : gameObject().GetComponent<ui::ScrollRect>();
    if (scroll) {
        scroll->SetHorizontalNormalizedPosition(0.0f);
    }
}

}  // namespace pm
