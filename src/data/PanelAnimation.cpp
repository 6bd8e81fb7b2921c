#include "data/PanelAnimation.h"

#include "menu/SettingsWidgets.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiAnimator.h"
#include "platform/ui/UiCanvasGroup.h"

namespace pm {

// An "Open"/"Close" pair on a panel's card: it grows and fades in, and shrinks and fades out,
// ending with the panel's animation events.
void AddPanelAnimation(GameObject& overlay, AnimatedPanel& panel) {
    auto& animator = overlay.AddComponent<ui::Animator>();
    overlay.AddComponent<ui::CanvasGroup>();
    ui::AnimClip open{"Open", 0.25f};
    open.Track(ui::AnimProperty::Alpha, {{0.0f, ui::Scalar(0.0f)}, {0.25f, ui::Scalar(1.0f)}})
        .Track(ui::AnimProperty::Scale, {{0.0f, ui::Uniform(0.85f)}, {0.25f, ui::Uniform(1.0f)}},
               ui::Ease::OutBack, "Card")
        .Event(0.25f, [&panel] { panel.AnimationEvent_DeactivateAnimator(); });
    ui::AnimClip close{"Close", 0.2f};
    close.Track(ui::AnimProperty::Alpha, {{0.0f, ui::Scalar(1.0f)}, {0.2f, ui::Scalar(0.0f)}})
        .Track(ui::AnimProperty::Scale, {{0.0f, ui::Uniform(1.0f)}, {0.2f, ui::Uniform(0.9f)}},
               ui::Ease::InQuad, "Card")
        .Event(0.2f, [&panel] { panel.AnimationEvent_DeactivateObject(); });
    animator.AddClip(std::move(open));
    animator.AddClip(std::move(close));
    panel._Anim = &animator;
}

}  // namespace pm
