// A single instance that lives for the rest of the run. It registers like a SceneSingleton and
// becomes scene-surviving one frame later, so it must stay in its first scene for that frame; a
// copy in a later scene finds the live instance and destroys its own object.
#pragma once

#include <type_traits>

#include "framework/PersonalUtility.h"
#include "framework/SceneRegistration.h"
#include "framework/SingletonBase.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace pm {

template <class T>
class SurvivingSingleton : public SingletonBase {
public:
    // The registered object, or null before registration and once it is destroyed.
    static T* Instance() { return instance_.get(); }

    void Initialize() override {
        static_assert(std::is_base_of_v<SurvivingSingleton<T>, T>, "T derives from SurvivingSingleton<T>");
        if (!detail::RegisterFirstInScene(instance_, static_cast<T&>(*this))) {
            return;
        }
        // Hosted here, so a copy destroyed before the frame is over never leaves its scene.
        PersonalUtility::DelayByFrames([this] { World::Current().DontDestroyOnLoad(gameObject()); }, 1,
                                       *this);
    }

protected:
    // Classes that override this call it first.
    void OnDestroy() override { detail::ReleaseOnDestroy(instance_, static_cast<const T&>(*this)); }

private:
    static inline Ref<T> instance_;
};

}  // namespace pm
