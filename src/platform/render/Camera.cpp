/*
 * Maps points between window pixels and world space for an orthographic view, and finds the camera
 * to use. Both conversions go through a -1..1 range across the window and read the transform's
 * position, not its rotation.
 */
#include "platform/render/Camera.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace pm {

float Camera::aspect() const {
    const World& w = World::Current();
    return static_cast<float>(w.screenWidth()) / static_cast<float>(w.screenHeight());
}

// In an 800x600 window with size 5, pixel (800, 300) gives nx = 1 and ny = 0, so the point lies
// 6.67 units right of the camera.
glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    const World& w = World::Current();
    const glm::vec3 cam = transform().position();
    const float nx = screen.x / static_cast<float>(w.screenWidth()) * 2.0f - 1.0f;
    const float ny = screen.y / static_cast<float>(w.screenHeight()) * 2.0f - 1.0f;
    return {cam.x + nx * orthographicSize * aspect(), cam.y + ny * orthographicSize, cam.z + screen.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const World& w = World::Current();
    const glm::vec3 cam = transform().position();
    const float nx = (world.x - cam.x) / (orthographicSize * aspect());
    const float ny = (world.y - cam.y) / orthographicSize;
    return {(nx + 1.0f) * 0.5f * static_cast<float>(w.screenWidth()),
            (ny + 1.0f) * 0.5f * static_cast<float>(w.screenHeight()), world.z - cam.z};
}

// A null result is not kept as an answer: the next call searches again.
Camera* Camera::main() {
    static Ref<Camera> cached;
    if (Camera* c = cached.get(); c && c->isActiveAndEnabled() && !c->gameObject().destroyMarked()) {
        return c;
    }
    cached = World::Current().FindObjectOfType<Camera>();
    return cached.get();
}

}  // namespace pm
