// A single instance registered from outside: Initialize(other) with the component to register.
// The instance is never released; once its object is destroyed it reads as null and a new one
// can register.
#pragma once

#include "framework/RemoteSingletonBase.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace pm {

template <class T>
class RemoteSingleton : public RemoteSingletonBase {
public:
    static T* Instance() { return instance_.get(); }

    // `other` must be a T. Anything else is a wiring mistake: it is logged and nothing changes,
    // since the game throws nothing of its own.
    void Initialize(Component& other) override {
        T* single = dynamic_cast<T*>(&other);
        if (!single) {
            Log::Error("RemoteSingleton: Initialize was given a component of another type");
            return;
        }
        Init(*single);
    }

protected:
    // A live instance means this is a second copy: this component's object goes.
    void Init(T& other) {
        if (instance_) {
            World::Current().Destroy(gameObject());
            return;
        }
        instance_ = &other;
    }

private:
    static inline Ref<T> instance_;
};

}  // namespace pm
