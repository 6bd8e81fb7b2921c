// The look of an on/off switch shared by the sound and the rotation switch: a background drawn
// by fill amount and a handle that slides between two anchored positions.
#pragma once

#include <glm/vec2.hpp>

#include "platform/core/Routine.h"

namespace pm {

namespace ui {
class Image;
class UiRect;
}  // namespace ui

// Moves the handle to `point` and the background's fill to `fill`, blending linearly from where
// they are, t advancing by frame time × `speed` each frame; when t has passed 1 both sit exactly
// at their targets. Either part may be missing.
Routine SwitchAnimation(ui::Image* background, ui::UiRect* handle, glm::vec2 point, float fill, float speed);

}  // namespace pm
