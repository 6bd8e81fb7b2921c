// The orthographic camera that looks at the board: size is half the visible height in world
// units; the aspect follows the window.
#pragma once

#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/render/Color.h"

namespace pm {

class Camera : public Component {
public:
    float orthographicSize = 5.0f;
    Color backgroundColor{0.1f, 0.12f, 0.15f, 1.0f};

    // View width ÷ view height, from the window size.
    float aspect() const;

    // Screen points are window pixels with the origin at the bottom left; z is the distance
    // in front of the camera.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;

    // The first active, enabled camera (cached while it stays live).
    static Camera* main();
};

}  // namespace pm
