// A single instance that belongs to one scene: registered by the registration step after the
// scene loads, released when its object is destroyed with the scene.
//
//   class LoadingScreen : public SceneSingleton<LoadingScreen> { ... };
//   if (LoadingScreen* screen = LoadingScreen::Instance()) screen->Show(2.0f);
#pragma once

#include <type_traits>

#include "framework/SceneRegistration.h"
#include "framework/SingletonBase.h"
#include "platform/core/Object.h"

namespace pm {

template <class T>
class SceneSingleton : public SingletonBase {
public:
    // The registered object, or null before registration and once it is destroyed.
    static T* Instance() { return instance_.get(); }

    void Initialize() override {
        static_assert(std::is_base_of_v<SceneSingleton<T>, T>, "T derives from SceneSingleton<T>");
        detail::RegisterFirstInScene(instance_, static_cast<T&>(*this));
    }

protected:
    // Classes that override this call it first.
    void OnDestroy() override { detail::ReleaseOnDestroy(instance_, static_cast<const T&>(*this)); }

private:
    static inline Ref<T> instance_;
};

}  // namespace pm
