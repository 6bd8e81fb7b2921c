// The board camera: one-finger pan and two-finger pinch zoom within limits taken from the board
// size, frozen while the lock is on. On the desktop the mouse wheel zooms at the cursor and a
// right-drag pans, + and - zoom and the arrow keys move the view, within the same limits and only
// when unlocked. A hint that joins a pair out of sight asks for a short glide to it.
#pragma once

#include <algorithm>

#include "board/BoardWidths.h"
#include "framework/SceneSingleton.h"
#include "platform/core/Routine.h"

namespace pm {

class Camera;
class GameObject;

class CameraController : public SceneSingleton<CameraController> {
public:
    // World units per screen pixel of a one-finger pan, and size per pixel of pinch. Worked out
    // every frame from the view (2 × size ÷ window height), so the board under the finger moves
    // exactly with it at every zoom and in every window; the value here only stands until then.
    float zoomSpeed = 0.02f;
    // Glide speed factor during a pinch: world units per pixel of pinch per second. A full
    // pinch (a few hundred pixels) glides the camera a few units, up to its target.
    float panSpeed = 0.5f;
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
    // World units of zoom per wheel step on the desktop, and per press of + or -.
    float wheelZoomStep = 0.8f;
    // How far an arrow key moves the view, as a fraction of its height.
    float keyPanFraction = 0.125f;

    // How long the glide to a hinted pair takes, in seconds: about the hint's flight.
    float glideSeconds = 0.4f;

    bool IsPointerOverUIObject() const;
    bool limitsReady() const { return upperRight && lowerLeft; }

    // Glides the view to centre on `point` (world units) when the camera is unlocked and the
    // square of half-side `halfSizeUnits` about the point is not inside the view's middle part
    // (the bars over the board's edges cover the rest); otherwise nothing moves. The player's
    // own pan, pinch, wheel or keys, or the lock, end the glide where it stands.
    void GlideToShow(glm::vec2 point, float halfSizeUnits);
    bool gliding() const;
    // Whether the square about `point` lies inside the view's middle part, as a glide wants it.
    bool Shows(glm::vec2 point, float halfSizeUnits) const;
    // The share of the view's half-width and half-height that counts as its middle part.
    static constexpr float kShownShare = 0.8f;

    // The closest the camera may come: the view is then this many units above its centre. The
    // rule below reaches zero or less on wide windows with wide pictures (the board would vanish
    // on a pinch); a board camera already closer than this is not pushed away.
    static constexpr float kMinZoomFloor = 1.0f;

    // A board wider than a phone's starts far away (40 across in a 540 x 960 window: 57 units
    // above the centre), where the rule below would stop the zoom with pieces 15 pixels wide; it
    // may come as close as this, about 80 pixels a piece in that window.
    static constexpr float kBigBoardClosest = 6.0f;

    // Limits from a board camera size and the pieces across (also used by tests).
    static float MaxZoomFor(float originalSize) { return originalSize + 4.0f; }
    static float MinZoomFor(float originalSize, int width) {
        float rule = originalSize - static_cast<float>((2 * width) / 3);
        if (width > kMaxDevision) {
            rule = std::min(rule, kBigBoardClosest);
        }
        return std::max(rule, std::min(kMinZoomFloor, originalSize));
    }
    // World units per window pixel of the camera's current view.
    static float UnitsPerPixel(float orthographicSize, int screenHeight) {
        return screenHeight > 0 ? 2.0f * orthographicSize / static_cast<float>(screenHeight) : 0.0f;
    }

protected:
    void Start() override;
    void Update() override;

private:
    Routine InitDelay();
    void Pan(glm::vec2 delta);
    void PinchZoom();
    void DesktopControls();
    void KeyboardControls();
    void ZoomBy(float units);
    void MoveClamped(glm::vec3 position);
    Routine Glide(glm::vec3 to);
    void StopGlide();
    RoutineHandle glideRoutine_;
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
