// The base of every behaviour attached to a GameObject, with its lifecycle steps.
//
// Order, written down once (and tested in tests/platform/LifecycleTest.cpp):
//   Awake      when the object is first active after the builder that made it returned
//   OnEnable   right after Awake, and whenever the component becomes active and enabled
//   Start      once, before the component's first Update (at the start of the next update step)
//   Update     every frame, in creation order
//   LateUpdate every frame, after the routines resumed
//   OnDisable  when the component stops being active and enabled (also before destruction)
//   OnDestroy  at the end-of-frame sweep that frees it (only if Awake ran)
#pragma once

#include <functional>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace pm {

class GameObject;
class Transform;
class World;

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Starts `routine` on this host; it runs at once up to its first wait.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();
    // Runs `action` after `delaySec` seconds of game time, unless this host is gone by then.
    RoutineHandle Invoke(std::function<void()> action, float delaySec);

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class World;

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyMarked_ = false;
};

}  // namespace pm
