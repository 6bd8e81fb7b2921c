/*
 * Turns changes of a component's enabled flag into OnEnable and OnDisable calls, and passes
 * routine requests on to the current World with this component as host.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace pm {

Transform& Component::transform() const {
    return owner_->transform();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    // Before Awake, or under an inactive object, only the flag is stored and no hook runs.
    if (!awoken_ || !owner_->activeInHierarchy()) {
        return;
    }
    if (enabled && !enabledCalled_) {
        // Set before the hook, so a SetEnabled(false) made inside OnEnable still gets its
        // OnDisable.
        enabledCalled_ = true;
        OnEnable();
    } else if (!enabled && enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    return World::Current().StartRoutine(*this, std::move(routine));
}

void Component::StopCoroutine(RoutineHandle handle) {
    World::Current().StopRoutine(handle);
}

void Component::StopAllCoroutines() {
    World::Current().StopRoutinesOf(*this);
}

namespace {
// Parameters are taken by value because they live in the coroutine frame, which outlasts the call
// to Invoke.
Routine DelayedCall(std::function<void()> action, float delaySec) {
    co_await Seconds{delaySec};
    if (action) {
        action();
    }
}
}  // namespace

RoutineHandle Component::Invoke(std::function<void()> action, float delaySec) {
    return StartCoroutine(DelayedCall(std::move(action), delaySec));
}

}  // namespace pm
