// A single instance that registers in its creation step, before any start step of its scene
// can look for it. The instance is never released; once its object is destroyed it reads as
// null and the next copy created takes its place.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace pm {

template <class T>
class AwakeSingleton : public Component {
public:
    static T* Instance() { return instance_.get(); }

protected:
    // Classes that override this call it first; a copy that destroyed itself has
    // gameObject().destroyMarked() set.
    void Awake() override {
        if (instance_) {
            World::Current().Destroy(gameObject());
            return;
        }
        instance_ = World::Current().FindObjectOfType<T>();
    }

private:
    static inline Ref<T> instance_;
};

}  // namespace pm
