/*
 * Plays one slide of a switch as a coroutine that advances a step per frame, blending from the
 * values read once at its start.
 */
#include "menu/SwitchLook.h"

#include <glm/common.hpp>

#include "platform/core/World.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"

namespace pm {

Routine SwitchAnimation(ui::Image* background, ui::UiRect* handle, glm::vec2 point, float fill, float speed) {
    const glm::vec2 startPoint = handle ? handle->anchoredPosition : point;
    const float startFill = background ? background->fillAmount : fill;
    for (float t = 0.0f; t <= 1.0f; t += Time::deltaTime() * speed) {
        if (background) {
            background->fillAmount = glm::mix(startFill, fill, t);
        }
        if (handle) {
            handle->anchoredPosition = glm::mix(startPoint, point, t);
        }
        co_await NextFrame{};
    }
    // In steps of 0.3 the last blended t is 0.9, so the targets are set outright here.
    if (background) {
        background->fillAmount = fill;
    }
    if (handle) {
        handle->anchoredPosition = point;
    }
}

}  // namespace pm
