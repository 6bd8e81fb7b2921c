// A single instance that registers in its creation step and is made scene-surviving at once;
// a copy created in a later scene finds it live and destroys its own object.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace pm {

template <class T>
class AwakeSurvivingSingleton : public Component {
public:
    static T* Instance() { return instance_.get(); }

protected:
    // Classes that override this call it first; a copy that destroyed itself has
    // gameObject().destroyMarked() set.
    void Awake() override {
        World& world = World::Current();
        if (instance_) {
            world.Destroy(gameObject());
            return;
        }
        instance_ = world.FindObjectOfType<T>();
        world.DontDestroyOnLoad(gameObject());
    }

private:
    static inline Ref<T> instance_;
};

}  // namespace pm
