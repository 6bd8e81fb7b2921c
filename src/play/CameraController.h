// The board camera: one-finger pan and two-finger pinch zoom within limits taken from the board
// size, frozen while the lock is on. On the desktop the mouse wheel zooms at the cursor and a
// right-drag pans, within the same limits and only when unlocked.
#pragma once

#include "framework/SceneSingleton.h"
#include "platform/core/Routine.h"

namespace pm {

class Camera;
class GameObject;

class CameraController : public SceneSingleton<CameraController> {
public:
    float zoomSpeed = 0.02f;  // world units per pixel of pan; size per pixel of pinch
    float panSpeed = 0.02f;   // glide speed factor during a pinch
    Camera* cameraComponent = nullptr;
    float originalSize = 0.0f;
    GameObject* zoomInObj = nullptr;
    bool BlockMovement = false;
    float maxZoom = 0.0f;
    float minZoom = 0.0f;
    GameObject* upperRight = nullptr;
    GameObject* lowerLeft = nullptr;
    GameObject* _LockScreenTutorial = nullptr;
    bool _lockScreenFinished = false;
    // World units of zoom per wheel step on the desktop.
    float wheelZoomStep = 0.8f;

    bool IsPointerOverUIObject() const;
    bool limitsReady() const { return upperRight && lowerLeft; }

    // Limits from a board camera size and the pieces across (also used by tests).
    static float MaxZoomFor(float originalSize) { return originalSize + 4.0f; }
    static float MinZoomFor(float originalSize, int width) {
        return originalSize - static_cast<float>((2 * width) / 3);
    }

protected:
    void Start() override;
    void Update() override;

private:
    Routine InitDelay();
    void Pan(glm::vec2 delta);
    void PinchZoom();
    void DesktopControls();
};

// The lock button: a tap toggles whether the camera may move.
class LockFieldMove : public Component {
public:
    bool _status = false;
    // Show the button's state: locked (true) or free.
    std::function<void(bool locked)> _ButtonImage;

    void Activate();
    void Deactivate();
    void Button_OnClickEvent();

protected:
    void Start() override { Activate(); }
};

// Drags its object with the pointer while the pointer went down on the object's collider.
class MovePicture : public Component {
protected:
    void Update() override;

private:
    Routine Follow();
    bool held_ = false;
};

// Keeps this object on another object's world position.
class MatchPosition : public Component {
public:
    GameObject* _TransformToMatch = nullptr;

protected:
    void Update() override;
};

}  // namespace pm
