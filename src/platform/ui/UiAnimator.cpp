/*
 * Plays keyframe clips on an object and its descendants. Each LateUpdate calls Step, which first
 * lets pending triggers start a clip, then starts the default clip if none has played yet, and
 * otherwise advances the time, applies the tracks and fires the events passed on the way. An event
 * callback may itself call Play; that raises generation_, FireEvents reports it, and Step then
 * returns without touching the new clip's state.
 */
#include "platform/ui/UiAnimator.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/UiCanvasGroup.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiRect.h"

namespace pm::ui {

namespace {

// Walks down one child per part, so "a/b" finds a under the root and then b under a. An empty path
// is the root itself, and the first missing part gives null.
GameObject* FindPath(GameObject& root, const std::string& path) {
    if (path.empty()) {
        return &root;
    }
    Transform* t = &root.transform();
    std::stringstream ss(path);
    for (std::string part; std::getline(ss, part, '/');) {
        t = t->Find(part);
        if (!t) {
            return nullptr;
        }
    }
    return &t->gameObject();
}

}  // namespace

float ApplyEase(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.0f - (1.0f - t) * (1.0f - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) * 0.5f;
        case Ease::OutCubic:
            return 1.0f - std::pow(1.0f - t, 3.0f);
        // Overshoots before settling: t = 0.5 gives 1 - 0.338 + 0.425, about 1.088, and t = 1
        // gives exactly 1. Animated values therefore pass their target key for a while.
        case Ease::OutBack: {
            constexpr float c1 = 1.70158f;
            constexpr float c3 = c1 + 1.0f;
            return 1.0f + c3 * std::pow(t - 1.0f, 3.0f) + c1 * std::pow(t - 1.0f, 2.0f);
        }
    }
    return t;
}

// Holds the first value before the first key and the last value after the last. The search relies
// on keys in time order, which AnimClip::Track sets up.
glm::vec4 AnimTrack::Sample(float timeSec) const {
    if (keys.empty()) {
        return glm::vec4(0.0f);
    }
    if (timeSec <= keys.front().timeSec) {
        return keys.front().value;
    }
    if (timeSec >= keys.back().timeSec) {
        return keys.back().value;
    }
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const Keyframe& a = keys[i];
        const Keyframe& b = keys[i + 1];
        if (timeSec < b.timeSec) {
            const float span = b.timeSec - a.timeSec;
            // The ease runs anew between each pair of keys, not once over the track. With linear
            // keys 0 at 0 s and 10 at 2 s, time 0.5 s gives u = 0.25 and the value 2.5.
            const float u = span > 0.0f ? ApplyEase(ease, (timeSec - a.timeSec) / span) : 1.0f;
            return a.value + (b.value - a.value) * u;
        }
    }
    return keys.back().value;
}

AnimClip& AnimClip::Track(AnimProperty property, std::vector<Keyframe> keys, Ease ease, std::string path) {
    std::sort(keys.begin(), keys.end(),
              [](const Keyframe& a, const Keyframe& b) { return a.timeSec < b.timeSec; });
    tracks.push_back({std::move(path), property, std::move(keys), ease});
    return *this;
}

AnimClip& AnimClip::Event(float timeSec, std::function<void()> callback) {
    events.push_back({timeSec, std::move(callback)});
    // The stable sort keeps events with equal times in the order they were added, which is the
    // order they fire in.
    std::stable_sort(events.begin(), events.end(),
                     [](const AnimEvent& a, const AnimEvent& b) { return a.timeSec < b.timeSec; });
    return *this;
}

// --- Animator ---------------------------------------------------------------------------------

void Animator::AddClip(AnimClip clip) {
    // The name is copied first because the clip is moved from in the next statement. A clip added
    // under a name already in use replaces the old one.
    std::string name = clip.name;
    clips_[name] = std::move(clip);
}

void Animator::AddTransition(const std::string& trigger, const std::string& clipName) {
    transitions_[trigger] = clipName;
}

// A trigger waits in the list at most once, so setting it twice before it is answered plays its
// clip once.
void Animator::SetTrigger(const std::string& trigger) {
    if (std::find(triggers_.begin(), triggers_.end(), trigger) == triggers_.end()) {
        triggers_.push_back(trigger);
    }
}

void Animator::ResetTrigger(const std::string& trigger) {
    std::erase(triggers_, trigger);
}

const AnimClip* Animator::Find(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

float Animator::normalizedTime() const {
    const AnimClip* clip = Find(current_);
    // A missing clip or one without length counts as complete, which also avoids dividing by zero.
    return clip && clip->durationSec > 0.0f ? time_ / clip->durationSec : 1.0f;
}

bool Animator::isPlaying() const {
    const AnimClip* clip = Find(current_);
    return clip && (clip->loop || !finished_);
}

void Animator::Play(const std::string& clipName, float normalizedTime) {
    const AnimClip* clip = Find(clipName);
    if (!clip) {
        Log::Warning("Animator on " + gameObject().Path() + " has no clip " + clipName);
        return;
    }
    current_ = clipName;
    time_ = std::clamp(normalizedTime, 0.0f, 1.0f) * clip->durationSec;
    finished_ = false;
    // Raised before the events fire, so a FireEvents loop further up the call stack can tell that
    // its clip was replaced.
    ++generation_;
    Apply(*clip, time_);
    // The start time is included, so an event at 0 s fires when the clip starts from the
    // beginning. Starting at 0.5 skips the events of the first half.
    FireEvents(*clip, time_, time_, true);
}

bool Animator::ConsumeTriggers() {
    // Each answered trigger plays in turn; the last one wins.
    bool played = false;
    for (std::size_t i = 0; i < triggers_.size();) {
        const std::string trigger = triggers_[i];
        std::string target;
        // An explicit transition comes first; without one, a trigger named like a clip plays that
        // clip.
        if (auto it = transitions_.find(trigger); it != transitions_.end()) {
            target = it->second;
        } else if (Find(trigger)) {
            target = trigger;
        }
        // A trigger that leads to no clip stays pending, so a clip or transition added later can
        // still answer it.
        if (target.empty() || !Find(target)) {
            ++i;
            continue;
        }
        // Removed before Play, whose event callbacks may set the same trigger again. The index
        // stays put because the next trigger has moved into this slot.
        triggers_.erase(triggers_.begin() + static_cast<std::ptrdiff_t>(i));
        Play(target);
        played = true;
    }
    return played;
}

void Animator::LateUpdate() {
    Step(Time::deltaTime());
}

void Animator::Step(float dt) {
    if (ConsumeTriggers()) {
        return;  // a clip that starts shows its first frame this frame
    }
    if (current_.empty() && !defaultClip.empty()) {
        Play(defaultClip);
        return;
    }
    const AnimClip* clip = Find(current_);
    if (!clip || finished_) {
        return;
    }
    const float duration = std::max(clip->durationSec, 0.0f);
    const float from = time_;
    float to = time_ + dt * speed;
    // The end is pinned to the exact duration, so the last pose does not depend on the frame
    // length. The following clip starts only if no event callback has already played another.
    if (duration <= 0.0f || (!clip->loop && to >= duration)) {
        time_ = duration;
        finished_ = true;
        Apply(*clip, time_);
        if (FireEvents(*clip, from, duration, false) && !clip->next.empty()) {
            Play(clip->next);
        }
        return;
    }
    if (!clip->loop || to < duration) {
        time_ = to;
        Apply(*clip, time_);
        FireEvents(*clip, from, to, false);
        return;
    }
    // Looping past the end: finish this cycle's events, then those of the cycles skipped.
    if (!FireEvents(*clip, from, duration, false)) {
        return;
    }
    to -= duration;
    // With duration 1, a step from 0.9 to 3.5 first fires the events after 0.9, leaving 2.5; two
    // whole cycles fire here and the clip lands at 0.5. The guard caps the replay at eight cycles,
    // and fmod wraps whatever remains.
    for (int guard = 0; to >= duration && guard < 8; ++guard) {
        if (!FireEvents(*clip, 0.0f, duration, true)) {
            return;
        }
        to -= duration;
    }
    time_ = std::fmod(to, duration);
    Apply(*clip, time_);
    FireEvents(*clip, 0.0f, time_, true);
}

// Fires the events after fromSec up to and including toSec, so one lying on the border between two
// steps fires once. includeFrom adds the start itself, for a clip or cycle that is just beginning.
// False means a callback started a clip, and the remaining events are dropped.
bool Animator::FireEvents(const AnimClip& clip, float fromSec, float toSec, bool includeFrom) {
    const std::uint64_t generation = generation_;
    // A copy: a callback may replace the clip.
    const std::vector<AnimEvent> events = clip.events;
    for (const AnimEvent& e : events) {
        const bool after = includeFrom ? e.timeSec >= fromSec : e.timeSec > fromSec;
        if (after && e.timeSec <= toSec && e.callback) {
            e.callback();
            if (generation_ != generation) {
                return false;
            }
        }
    }
    return true;
}

void Animator::Apply(const AnimClip& clip, float timeSec) {
    GameObject& root = gameObject();
    for (const AnimTrack& track : clip.tracks) {
        GameObject* target = FindPath(root, track.path);
        // A track whose object does not exist is skipped, and the other tracks still apply.
        if (!target) {
            continue;
        }
        const glm::vec4 v = track.Sample(timeSec);
        switch (track.property) {
            case AnimProperty::AnchoredPosition:
                if (UiRect* r = target->GetComponent<UiRect>()) {
                    r->anchoredPosition = {v.x, v.y};
                }
                break;
            case AnimProperty::SizeDelta:
                if (UiRect* r = target->GetComponent<UiRect>()) {
                    r->sizeDelta = {v.x, v.y};
                }
                break;
            case AnimProperty::Scale:
                target->transform().SetLocalScale({v.x, v.y, v.z});
                break;
            case AnimProperty::RotationZ:
                target->transform().SetLocalRotation(Transform::AngleZ(v.x));
                break;
            case AnimProperty::Alpha:
                // A canvas group takes precedence; the graphic's own alpha changes only on an
                // object without one.
                if (CanvasGroup* g = target->GetComponent<CanvasGroup>()) {
                    g->alpha = v.x;
                } else if (Graphic* gr = target->GetComponent<Graphic>()) {
                    gr->color.a = v.x;
                }
                break;
            case AnimProperty::Color:
                if (Graphic* gr = target->GetComponent<Graphic>()) {
                    gr->color = {v.x, v.y, v.z, v.w};
                }
                break;
        }
    }
    if (clip.custom) {
        // The custom hook runs after the tracks, so it can override their values, and gets
        // progress as a fraction of the duration, or 1 for a clip without length.
        clip.custom(root, clip.durationSec > 0.0f ? timeSec / clip.durationSec : 1.0f);
    }
}

}  // namespace pm::ui
