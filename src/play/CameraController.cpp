/*
 * Moves and zooms the orthographic camera over the table, within limits measured once the board is
 * in place. Start() leaves that measuring to a coroutine, and Update() does nothing until the
 * limits are ready. After that, touch, mouse and keys change the position and size directly, each
 * first stopping a running glide, while fitting the view or showing a hint starts one.
 * BlockMovement shuts out the player's gestures but not the glide back to the whole table. A
 * larger orthographicSize means a farther view, so maxZoom is the farthest and minZoom the
 * closest. The smaller components after it switch the lock, drag the finished picture and copy
 * another object's position.
 */
#include "play/CameraController.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include "board/BoardLayout.h"
#include "board/PuzzleBoard.h"
#include "board/PuzzlePiece.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/io/Preferences.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "play/GameManager.h"
#include "play/UiBridge.h"

namespace pm {

bool CameraController::IsPointerOverUIObject() const {
    return PointerOverWidget();
}

void CameraController::Start() {
    cameraComponent = gameObject().GetComponent<Camera>();
    StartCoroutine(InitDelay());
    _lockScreenFinished = Preferences::Instance().GetInt("LockScreenTutorial", 0) == 1;
}

// Waiting for the end of the frame lets sizes and piece positions set during that frame count in
// the measurement.
Routine CameraController::InitDelay() {
    co_await EndOfFrame{};
    if (!cameraComponent) {
        co_return;
    }
    const PuzzleBoard* board = PuzzleBoard::Current();
    const int width = board ? board->width : 0;
    originalSize = cameraComponent->orthographicSize;
    const float aspect = cameraComponent->aspect();
    tableHalfExtent = {originalSize * aspect, originalSize};
    // A continued board lies where it was saved, perhaps in a window of another shape: the table
    // reaches every piece.
    if (board) {
        for (const PuzzlePiece* piece : board->puzzlePieces) {
            const glm::vec3 p = piece->transform().position();
            // A single infinite or NaN coordinate would spoil the extent and every zoom limit
            // derived from it.
            if (std::isfinite(p.x) && std::isfinite(p.y)) {
                // The table is symmetric about the origin, so the absolute position is used: a
                // piece at x = -18 widens both sides to 18 plus the reach.
                tableHalfExtent = glm::max(tableHalfExtent, glm::abs(glm::vec2(p)) + kScatteredPieceReach);
            }
        }
    }
    fitAspect_ = aspect;
    maxZoom = FitSizeFor(tableHalfExtent, aspect);
    minZoom = MinZoomFor(originalSize, width);
    const float z = transform().position().z;
    World& world = World::Current();
    // These two objects bound the camera's centre, not the edges of its view. Pan(), MoveClamped()
    // and GlideToShow() read them; later changes of maxZoom do not move them.
    upperRight = &world.CreateObject("CameraUpperRight");
    upperRight->transform().SetPosition({maxZoom * aspect, maxZoom, z});
    lowerLeft = &world.CreateObject("CameraLowerLeft");
    lowerLeft->transform().SetPosition({-maxZoom * aspect, -maxZoom, z});
}

void CameraController::Update() {
    if (!cameraComponent || !limitsReady()) {
        return;
    }
    // Runs before any input, so zooming and fitting in this frame use a maxZoom that suits the
    // current window.
    KeepToTheTable();
    const Input& input = World::Current().input();
    // F, as the tab's fit button, also while locked (where the view is the whole table already
    // but for a window that changed its shape during the scatter).
    if (const GameManager* gm = GameManager::Instance();
        input.GetKeyDown("F") && (!gm || gm->keysReachBoard())) {
        FitView();
    }
    const int touches = input.touchCount();
    if (BlockMovement) {
        // The lock's glide back to the whole table runs on; nothing else moves a locked camera.
        if (_lockScreenFinished || IsPointerOverUIObject() || touches != 2) {
            return;
        }
        // Two fingers on a locked board bring up the lock hint when the second one moves. The
        // saved preference and the flag then keep it from coming up again.
        const Touch& second = input.GetTouch(1);
        const bool moved = second.phase == TouchPhase::Moved;
        if (moved && Preferences::Instance().GetInt("LockScreenTutorial", 0) != 1) {
            if (_LockScreenTutorial) {
                _LockScreenTutorial->SetActive(true);
            }
            Preferences::Instance().SetInt("LockScreenTutorial", 1);
            Preferences::Instance().Save();
            _lockScreenFinished = true;
        }
        return;
    }
    // Pan() and PinchZoom() multiply pixel distances by this, so it must follow the current size
    // for the table to keep up with the finger.
    zoomSpeed = UnitsPerPixel(cameraComponent->orthographicSize, World::Current().screenHeight());
    if (touches == 2 && !IsPointerOverUIObject()) {
        PinchZoom();
    } else if (touches == 1) {
        const Touch& t = input.GetTouch(0);
        PuzzleBoard* board = PuzzleBoard::Current();
        // While the board sets blockCamera, a single moving finger does not pan.
        if (t.phase == TouchPhase::Moved && !(board && board->blockCamera)) {
            Pan(t.deltaPosition);
        }
    }
    DesktopControls();
}

void CameraController::Pan(glm::vec2 d) {
    StopGlide();
    const glm::vec3 pos = transform().position();
    const glm::vec3 p = pos + glm::vec3(-d.x * zoomSpeed, -d.y * zoomSpeed, 0.0f);
    const glm::vec3 ur = upperRight->transform().position();
    const glm::vec3 ll = lowerLeft->transform().position();
    if (p.x > ur.x || p.x < ll.x) {
        d.x = 0.0f;
    }
    if (p.y > ur.y || p.y < ll.y) {
        d.y = 0.0f;
    }
    transform().SetPosition(pos + glm::vec3(-d.x * zoomSpeed, -d.y * zoomSpeed, 0.0f));
}

namespace {
glm::vec3 MoveTowards(glm::vec3 from, glm::vec3 to, float maxDelta) {
    const glm::vec3 d = to - from;
    const float len = glm::length(d);
    // Returning the target here prevents overshoot, and the tiny-length test avoids dividing by
    // zero.
    if (len <= maxDelta || len < 1e-9f) {
        return to;
    }
    return from + d / len * maxDelta;
}
}  // namespace

void CameraController::PinchZoom() {
    StopGlide();
    const Input& input = World::Current().input();
    const Touch& a = input.GetTouch(0);
    const Touch& b = input.GetTouch(1);
    // The last frame's finger distance is rebuilt from the deltas. Spreading from 200 to 260
    // pixels gives m = -60, and a negative m shrinks the size, which zooms in.
    const float previous = glm::length((a.position - a.deltaPosition) - (b.position - b.deltaPosition));
    const float current = glm::length(a.position - b.position);
    const float m = previous - current;
    cameraComponent->orthographicSize =
        std::clamp(cameraComponent->orthographicSize + m * zoomSpeed, minZoom, maxZoom);
    const glm::vec3 cam = transform().position();
    if (b.phase == TouchPhase::Began && zoomInObj) {
        const glm::vec3 wa = cameraComponent->ScreenToWorldPoint({a.position.x, a.position.y, 0.0f});
        const glm::vec3 wb = cameraComponent->ScreenToWorldPoint({b.position.x, b.position.y, 0.0f});
        glm::vec3 f = (wa + wb) * 0.5f;
        // The centre that will hold the fingers' midpoint at the same screen place once the size
        // reaches minZoom. With the camera at 0, the midpoint at 8, size 10 and minZoom 5, it is 8
        // - 8 × 0.5 = 4.
        f = f - (f - cam) * minZoom / cameraComponent->orthographicSize;
        f.z = cam.z;
        zoomInObj->transform().SetPosition(f);
    }
    const float dt = Time::deltaTime();
    // Zooming in drifts towards the point stored when the second finger landed; zooming out drifts
    // back to the table's centre. The drift grows with the pinch, so still fingers leave the
    // camera in place.
    if (m < 0.0f) {
        if (zoomInObj) {
            transform().SetPosition(MoveTowards(cam, zoomInObj->transform().position(), -m * dt * panSpeed));
        }
    } else {
        transform().SetPosition(MoveTowards(cam, {0.0f, 0.0f, cam.z}, m * dt * panSpeed));
    }
}

void CameraController::DesktopControls() {
    const Input& input = World::Current().input();
    // Wheel: zoom about the cursor, so the point under it stays put. With Ctrl it turns a held
    // group instead.
    const PuzzleBoard* board = PuzzleBoard::Current();
    // The Ctrl share is taken out only while blockCamera is set; otherwise Ctrl and wheel zoom
    // like the plain wheel.
    const float wheel =
        input.mouseScrollDelta() - (board && board->blockCamera ? input.ctrlScrollDelta() : 0.0f);
    if (wheel != 0.0f && !IsPointerOverUIObject()) {
        const glm::vec2 m = input.mousePosition();
        const glm::vec3 before = cameraComponent->ScreenToWorldPoint({m.x, m.y, 0.0f});
        ZoomNotches(wheel);
        const glm::vec3 after = cameraComponent->ScreenToWorldPoint({m.x, m.y, 0.0f});
        // With the camera at 0 and the cursor over x = 5, going from size 10 to 8 puts x = 4 under
        // it; moving the camera by +1 brings 5 back. At the bounds the clamp wins and the point
        // may slip.
        MoveClamped(transform().position() + (before - after));
    }
    // Right-drag: the board follows the cursor, as under a finger.
    if (const glm::vec2 d = input.rightDragDelta(); d != glm::vec2(0.0f)) {
        // Worked out again because the wheel may have changed the size earlier in this frame.
        zoomSpeed = UnitsPerPixel(cameraComponent->orthographicSize, World::Current().screenHeight());
        Pan(d);
    }
    KeyboardControls();
}

// Unlike Pan(), this stops exactly at the bound instead of dropping the step, which suits large
// jumps such as key presses.
void CameraController::MoveClamped(glm::vec3 pos) {
    StopGlide();
    const glm::vec3 ur = upperRight->transform().position();
    const glm::vec3 ll = lowerLeft->transform().position();
    pos.x = std::clamp(pos.x, ll.x, ur.x);
    pos.y = std::clamp(pos.y, ll.y, ur.y);
    transform().SetPosition(pos);
}

void CameraController::ZoomNotches(float notches) {
    // A running glide could write its own size next frame and undo the notch.
    StopGlide();
    cameraComponent->orthographicSize =
        Notched(cameraComponent->orthographicSize, notches, minZoom, maxZoom, wheelZoomStep);
}

// The factor per notch that takes the farthest view to a readable one in kNotchesToReadable equal
// ratios. Were farthest 40, readable 5 and the count 3, each notch would halve the size. A result
// of 1 means there is no such range, and Notched() then moves by its linear step alone.
float CameraController::NotchRatio(float farthest, float closest) {
    const float readable = std::max(closest, kReadableSize);
    if (farthest <= readable || readable <= 0.0f) {
        return 1.0f;
    }
    return std::pow(readable / farthest, 1.0f / static_cast<float>(kNotchesToReadable));
}

float CameraController::Notched(float size, float notches, float closest, float farthest, float linearStep) {
    // NotchRatio() takes the farthest size first, the reverse of this method's own parameter
    // order.
    const float ratio = NotchRatio(farthest, closest);
    // Whichever step changes the size more is used. With ratio 0.8 and linear step 0.5, size 10
    // goes to 8 by ratio, while size 1 goes to 0.5 by the linear step, so close views do not slow
    // to a crawl.
    const auto in = [&](float s) { return std::min(s - linearStep, s * ratio); };
    const auto out = [&](float s) { return std::max(s + linearStep, s / ratio); };
    const bool zoomIn = notches > 0.0f;
    float left = std::fabs(notches);
    // A whole notch at a time, then the share of one that is left (a touchpad's small turns).
    for (int i = 0; left >= 1.0f && i < 1000; ++i, left -= 1.0f) {
        size = std::clamp(zoomIn ? in(size) : out(size), closest, farthest);
    }
    if (left > 0.0f) {
        // A quarter notch from 10, where a whole one would reach 8, gives 9.5.
        size += ((zoomIn ? in(size) : out(size)) - size) * left;
    }
    return std::clamp(size, closest, farthest);
}

// The farthest view follows the window's shape; a locked camera keeps showing the whole table
// when the window changes shape (once the board is ready), and a free one never stays farther
// than the table needs.
void CameraController::KeepToTheTable() {
    const float aspect = cameraComponent->aspect();
    // Never below minZoom, because std::clamp needs its lower bound not to exceed the upper one.
    maxZoom = std::max(FitSizeFor(tableHalfExtent, aspect), minZoom);
    const PuzzleBoard* board = PuzzleBoard::Current();
    if (BlockMovement) {
        // While blockInput is set, fitAspect_ stays old, so the refit is only put off until the
        // board accepts input again.
        if (aspect != fitAspect_ && !(board && board->blockInput)) {
            fitAspect_ = aspect;
            FitView();
        }
    } else if (!gliding() && cameraComponent->orthographicSize > maxZoom) {
        cameraComponent->orthographicSize = maxZoom;
    }
}

void CameraController::KeyboardControls() {
    const GameManager* gm = GameManager::Instance();
    if (gm && !gm->keysReachBoard()) {
        return;
    }
    const Input& input = World::Current().input();
    const auto any = [&input](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(),
                           [&input](const char* n) { return input.GetKeyDown(n); });
    };
    // + sits on the = key of many layouts; the keypad has its own.
    if (any({"=", "+", "Keypad +"})) {
        ZoomNotches(1.0f);
    }
    if (any({"-", "Keypad -"})) {
        ZoomNotches(-1.0f);
    }
    // Taken after the zoom keys, so it matches the new size. Both axes step by a share of the
    // view's height: 0.1 at size 10 would be 2 units. Opposite arrows pressed together cancel out.
    const float step = keyPanFraction * 2.0f * cameraComponent->orthographicSize;
    glm::vec3 move(0.0f);
    if (input.GetKeyDown("Left")) {
        move.x -= step;
    }
    if (input.GetKeyDown("Right")) {
        move.x += step;
    }
    if (input.GetKeyDown("Up")) {
        move.y += step;
    }
    if (input.GetKeyDown("Down")) {
        move.y -= step;
    }
    if (move != glm::vec3(0.0f)) {
        MoveClamped(transform().position() + move);
    }
}

// --- The glide to a hinted pair -----------------------------------------------------------

bool CameraController::Shows(glm::vec2 point, float halfSizeUnits) const {
    if (!cameraComponent) {
        return false;
    }
    const glm::vec3 cam = transform().position();
    // The view is shrunk by kShownShare, and the whole square around the point must fit inside it.
    // Were the share 0.8 at size 10, a point 6 above the centre with half size 1 would count as
    // shown, and one at 7.5 would not.
    const float halfHeight = cameraComponent->orthographicSize * kShownShare;
    const float halfWidth = cameraComponent->orthographicSize * cameraComponent->aspect() * kShownShare;
    return std::fabs(point.x - cam.x) + halfSizeUnits <= halfWidth &&
           std::fabs(point.y - cam.y) + halfSizeUnits <= halfHeight;
}

void CameraController::GlideToShow(glm::vec2 point, float halfSizeUnits) {
    if (BlockMovement || !cameraComponent || !limitsReady() || Shows(point, halfSizeUnits)) {
        return;
    }
    const glm::vec3 ur = upperRight->transform().position();
    const glm::vec3 ll = lowerLeft->transform().position();
    // A point beyond the bounds is approached only as far as they allow, so it may end up off
    // centre.
    const glm::vec3 to(std::clamp(point.x, ll.x, ur.x), std::clamp(point.y, ll.y, ur.y),
                       transform().position().z);
    StopGlide();
    // Passing the current size makes this glide move without zooming.
    glideRoutine_ = StartCoroutine(Glide(to, cameraComponent->orthographicSize));
}

void CameraController::FitView() {
    if (!cameraComponent || !limitsReady()) {
        return;
    }
    StopGlide();
    // Recorded even when no glide is needed, so KeepToTheTable() does not ask for the same window
    // shape again.
    fitAspect_ = cameraComponent->aspect();
    if (ShowsWholeTable()) {
        return;
    }
    const glm::vec3 to(0.0f, 0.0f, transform().position().z);
    glideRoutine_ = StartCoroutine(Glide(to, maxZoom));
}

bool CameraController::ShowsWholeTable() const {
    if (!cameraComponent || !limitsReady()) {
        return false;
    }
    const glm::vec3 p = transform().position();
    // Exact comparison works because Glide() ends by assigning the target values themselves, not
    // an interpolated result.
    return p.x == 0.0f && p.y == 0.0f && cameraComponent->orthographicSize == maxZoom;
}

bool CameraController::gliding() const {
    return glideRoutine_ && World::Current().IsRoutineRunning(glideRoutine_);
}

// The camera stays wherever the glide had brought it, so the player's input carries on from there.
void CameraController::StopGlide() {
    if (glideRoutine_) {
        StopCoroutine(glideRoutine_);
        glideRoutine_ = {};
    }
}

// Moves to `to` and changes the size to `toSize` together, the size by equal ratios, so a long
// zoom out does not rush its first part.
Routine CameraController::Glide(glm::vec3 to, float toSize) {
    const glm::vec3 from = transform().position();
    const float fromSize = cameraComponent->orthographicSize;
    float t = 0.0f;
    while (t < 1.0f) {
        // The loop suspends at least once before the handle is cleared at the end, so
        // StartCoroutine() has returned and its handle is stored by then.
        co_await NextFrame{};
        // The lower bound on the duration avoids dividing by zero; a glide time of 0 finishes in
        // about one frame.
        t = std::min(1.0f, t + Time::deltaTime() / std::max(glideSeconds, 1e-3f));
        const float eased = t * t * (3.0f - 2.0f * t);  // slow at both ends
        transform().SetPosition(t < 1.0f ? from + (to - from) * eased : to);
        if (fromSize != toSize && fromSize > 0.0f && toSize > 0.0f) {
            // Halfway from 5 to 20 this gives 10, where a linear change would give 12.5.
            cameraComponent->orthographicSize =
                t < 1.0f ? fromSize * std::pow(toSize / fromSize, eased) : toSize;
        }
    }
    // A finished glide forgets its handle, so gliding() and StopGlide() see none.
    glideRoutine_ = {};
}

// --- Lock button -------------------------------------------------------------------------

void LockFieldMove::Activate() {
    if (_ButtonImage) {
        _ButtonImage(true);
    }
    if (CameraController* cam = CameraController::Instance()) {
        // Set before the fit, so GlideToShow() refuses from here on; FitView() does not test the
        // flag and still runs.
        cam->BlockMovement = true;
        cam->FitView();  // a locked camera shows the whole table
    }
    _status = true;
}

// Unlocking leaves the view as it is: no glide is started, and one still running goes on until
// some input stops it.
void LockFieldMove::Deactivate() {
    if (_ButtonImage) {
        _ButtonImage(false);
    }
    if (CameraController* cam = CameraController::Instance()) {
        cam->BlockMovement = false;
    }
    _status = false;
}

void LockFieldMove::Button_OnClickEvent() {
    if (_status) {
        Deactivate();
    } else {
        Activate();
    }
}

// --- Dragging the finished picture -------------------------------------------------------

void MovePicture::Update() {
    const Input& input = World::Current().input();
    // A drag begins only with a press inside the picture's enabled collider; a press elsewhere
    // leaves held_ false, so its release is ignored too.
    if (input.GetMouseButtonDown(0) && !held_) {
        Camera* cam = Camera::main();
        auto* collider = gameObject().GetComponent<Collider2D>();
        const glm::vec2 m = input.mousePosition();
        if (cam && collider && collider->isActiveAndEnabled()) {
            const glm::vec3 w = cam->ScreenToWorldPoint({m.x, m.y, 0.0f});
            if (collider->OverlapPoint({w.x, w.y})) {
                held_ = true;
                StartCoroutine(Follow());
            }
        }
    }
    if (input.GetMouseButtonUp(0) && held_) {
        held_ = false;
        // Follow() loops without end, so the release has to stop it.
        StopAllCoroutines();
    }
}

Routine MovePicture::Follow() {
    Camera* cam = Camera::main();
    auto pointerWorld = [cam, this] {
        const glm::vec2 m = World::Current().input().mousePosition();
        glm::vec3 w = cam->ScreenToWorldPoint({m.x, m.y, 0.0f});
        // Taking the picture's own z keeps the offset flat, so dragging does not change its depth.
        w.z = transform().position().z;
        return w;
    };
    // Keeps the grabbed point under the cursor. A picture at x = 2 taken at 3 has offset -1, and
    // moving the pointer to 5 puts it at 4.
    const glm::vec3 offset = transform().position() - pointerWorld();
    for (;;) {
        transform().SetPosition(pointerWorld() + offset);
        co_await NextFrame{};
    }
}

void MatchPosition::Update() {
    // The whole position is copied, depth included; without a target the object stays where it is.
    if (_TransformToMatch) {
        transform().SetPosition(_TransformToMatch->transform().position());
    }
}

}  // namespace pm
