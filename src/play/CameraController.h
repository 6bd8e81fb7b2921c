// The board camera: one-finger pan and two-finger pinch zoom within limits taken from the board
// size, frozen while the lock is on. On the desktop the mouse wheel zooms at the cursor and a
// right-drag pans, + and - zoom and the arrow keys move the view, within the same limits and only
// when unlocked. A hint that joins a pair out of sight asks for a short glide to it.
//
// The table is the view the board opened with: the assembled board's place and both scatter
// bands. The camera never goes farther than the view that shows the whole table (`maxZoom`,
// worked out for the window's shape every frame); F, the FitView button and locking the camera
// glide back to that view. A wheel notch (or + / -) zooms by the larger of a fixed step, as the
// game always has, and a share of the size that takes a big board from the whole table to
// readable pieces in a few notches.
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
    // The least a wheel notch (or a press of + or -) changes the size by, world units: the whole
    // step on a phone's boards, which the notch ratio below never exceeds there.
    float wheelZoomStep = 0.8f;
    // Half the table's width and height, world units, about the origin: the view the board
    // opened with, grown to every piece a continued board holds. Set with the limits.
    glm::vec2 tableHalfExtent{0.0f};
    // How far an arrow key moves the view, as a fraction of its height.
    float keyPanFraction = 0.125f;

    // How long the glide to a hinted pair or back to the whole table takes, in seconds: about
    // the hint's flight.
    float glideSeconds = 0.4f;

    bool IsPointerOverUIObject() const;
    bool limitsReady() const { return upperRight && lowerLeft; }

    // Glides the view to centre on `point` (world units) when the camera is unlocked and the
    // square of half-side `halfSizeUnits` about the point is not inside the view's middle part
    // (the bars over the board's edges cover the rest); otherwise nothing moves. The player's
    // own pan, pinch, wheel or keys, or the lock, end the glide where it stands.
    void GlideToShow(glm::vec2 point, float halfSizeUnits);
    bool gliding() const;
    // Glides back to the view of the whole table (the F key, the FitView button, the lock), also
    // while locked; the player's own pan, pinch, wheel or keys end the glide where it stands.
    void FitView();
    // Whether the camera shows the whole table now: at the origin, `maxZoom` above its centre.
    bool ShowsWholeTable() const;
    // Whether the square about `point` lies inside the view's middle part, as a glide wants it.
    bool Shows(glm::vec2 point, float halfSizeUnits) const;
    // The share of the view's half-width and half-height that counts as its middle part.
    static constexpr float kShownShare = 0.8f;

    // The closest the camera may come: the view is then this many units above its centre. The
    // rule below reaches zero or less on wide windows with wide pictures (the board would vanish
    // on a pinch); a board camera already closer than this is not pushed away.
    static constexpr float kMinZoomFloor = 1.0f;

    // Pieces read well when a cell is a twelfth of the window's height: the view this many units
    // above its centre.
    static constexpr float kReadableSize = 6.0f;
    // A board wider than a phone's starts far away (40 across in a 540 x 960 window: 57 units
    // above the centre), where the rule below would stop the zoom with pieces 15 pixels wide; it
    // may come as close as readable pieces, about 80 pixels a piece in that window.
    static constexpr float kBigBoardClosest = kReadableSize;
    // The whole-table view leaves this share of its size free around the table: the scatter's
    // rows reach almost to the sides of the view the board opened with.
    static constexpr float kFitMargin = 0.03f;
    // Wheel notches from the whole table to readable pieces (or to the closest zoom, where that
    // is farther) when the fixed step alone would take more.
    static constexpr int kNotchesToReadable = 6;

    // The farthest the camera goes: the size that shows a table of half extent `tableHalf`
    // (world units, about the origin), with the margin, in a view of `aspect` (width / height).
    static float FitSizeFor(glm::vec2 tableHalf, float aspect) {
        const float a = aspect > 0.0f ? aspect : 1.0f;
        return (1.0f + kFitMargin) * std::max(tableHalf.y, tableHalf.x / a);
    }
    // The same in the window the board opened in, whose view of `originalSize` is the table.
    static float MaxZoomFor(float originalSize) { return (1.0f + kFitMargin) * originalSize; }
    // The size a notch multiplies by where the ratio outweighs the fixed step: kNotchesToReadable
    // notches from `farthest` to readable pieces (or to `closest`, when that is farther). 1 when
    // the whole table already shows readable pieces.
    static float NotchRatio(float farthest, float closest);
    // The size after `notches` wheel notches from `size` (positive zooms in; a fraction takes that
    // share of a notch), within [closest, farthest]. A notch in takes the smaller of
    // size − `linearStep` and size × ratio, a notch out the inverse, so in and out retrace each
    // other.
    static float Notched(float size, float notches, float closest, float farthest, float linearStep);

    // Limits from a board camera size and the pieces across (also used by tests).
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
    void ZoomNotches(float notches);
    void KeepToTheTable();
    void MoveClamped(glm::vec3 position);
    Routine Glide(glm::vec3 to, float toSize);
    void StopGlide();
    RoutineHandle glideRoutine_;
    float fitAspect_ = 0.0f;  // the window shape a locked camera last fitted the table to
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
