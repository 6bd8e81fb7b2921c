// A small animator: named clips of keyframed properties (or a function of time), switched by
// triggers, with callbacks at set times.
//
//   AnimClip open{"Open", 0.25f};
//   open.Track(AnimProperty::Scale, {{0.0f, Uniform(0.8f)}, {0.25f, Uniform(1.0f)}}, Ease::OutCubic)
//       .Track(AnimProperty::Alpha, {{0.0f, Scalar(0.0f)}, {0.25f, Scalar(1.0f)}})
//       .Event(0.25f, [&] { panel.AnimationEvent_DeactivateAnimator(); });
//   animator.AddClip(std::move(open));
//   animator.SetTrigger("Open");
//
// The animator evaluates in its LateUpdate, after the updates and routines of the frame, so its
// values are the ones drawn. Play() applies the clip's start at once (events at time 0 fire
// then), so a panel opened in an update never shows a frame of stale values; the next frames
// advance it by the frame time × speed. A trigger plays the clip its transition names, or the clip of the
// same name; a trigger nothing answers stays set until one does, or until ResetTrigger.
// A non-looping clip holds its last frame when it ends (or goes on to `next`); events at a time
// fire once each time the clip passes that time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/core/Component.h"

namespace pm {
class GameObject;
}

namespace pm::ui {

enum class AnimProperty {
    AnchoredPosition,  // x, y of the UiRect
    SizeDelta,         // x, y of the UiRect
    Scale,             // x, y, z of the local scale
    RotationZ,         // x: degrees
    Alpha,             // x: the CanvasGroup's alpha, else the Graphic's colour alpha
    Color,             // r, g, b, a of the Graphic
};

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutCubic, OutBack };
float ApplyEase(Ease ease, float t);

struct Keyframe {
    float timeSec = 0.0f;
    glm::vec4 value{0.0f};
};

inline glm::vec4 Scalar(float v) {
    return {v, 0.0f, 0.0f, 0.0f};
}
inline glm::vec4 Vec2(float x, float y) {
    return {x, y, 0.0f, 0.0f};
}
inline glm::vec4 Uniform(float s) {
    return {s, s, s, 0.0f};
}

struct AnimTrack {
    std::string path;  // child path from the animator's object ("" = the object itself)
    AnimProperty property = AnimProperty::Scale;
    std::vector<Keyframe> keys;  // by time
    Ease ease = Ease::Linear;    // within each pair of keys

    glm::vec4 Sample(float timeSec) const;
};

struct AnimEvent {
    float timeSec = 0.0f;
    std::function<void()> callback;
};

struct AnimClip {
    std::string name;
    float durationSec = 1.0f;
    bool loop = false;
    std::vector<AnimTrack> tracks;
    // Runs after the tracks with the normalised time 0..1, for anything keyframes cannot say.
    std::function<void(GameObject& root, float normalizedTime)> custom;
    std::vector<AnimEvent> events;
    std::string next;  // played when a non-looping clip ends; empty holds the last frame

    AnimClip() = default;
    AnimClip(std::string clipName, float duration, bool looping = false)
        : name(std::move(clipName)), durationSec(duration), loop(looping) {}

    AnimClip& Track(AnimProperty property, std::vector<Keyframe> keys, Ease ease = Ease::Linear,
                    std::string path = {});
    AnimClip& Event(float timeSec, std::function<void()> callback);
};

class Animator : public Component {
public:
    float speed = 1.0f;
    // Played at the first evaluation when nothing else was asked for.
    std::string defaultClip;

    void AddClip(AnimClip clip);
    void AddTransition(const std::string& trigger, const std::string& clipName);
    void SetTrigger(const std::string& trigger);
    void ResetTrigger(const std::string& trigger);
    // Starts a clip at once, at a fraction of its length.
    void Play(const std::string& clipName, float normalizedTime = 0.0f);

    const std::string& currentClip() const { return current_; }
    float timeSec() const { return time_; }
    float normalizedTime() const;
    // Playing: a clip is running and has not reached its held last frame.
    bool isPlaying() const;

    // Advances by `dt` seconds and applies the values; LateUpdate does this every frame.
    void Step(float dt);

protected:
    void LateUpdate() override;

private:
    const AnimClip* Find(const std::string& name) const;
    void Apply(const AnimClip& clip, float timeSec);
    // Fires the events in (fromSec, toSec], or [fromSec, toSec] with includeFrom; false when a
    // callback started another clip.
    bool FireEvents(const AnimClip& clip, float fromSec, float toSec, bool includeFrom);
    bool ConsumeTriggers();

    std::map<std::string, AnimClip> clips_;
    std::map<std::string, std::string> transitions_;
    std::vector<std::string> triggers_;
    std::string current_;
    float time_ = 0.0f;
    bool finished_ = false;
    std::uint64_t generation_ = 0;  // counts Play() calls, so callbacks that switch clips are noticed
};

}  // namespace pm::ui
