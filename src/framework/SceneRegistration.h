// The registration steps that SceneSingleton and SurvivingSingleton share.
#pragma once

#include "framework/PersonalUtility.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace pm::detail {

// A live instance other than `self` means `self` is a second copy: it destroys its whole object.
// Otherwise the first T of the active scene becomes the instance; that is `self` unless an
// earlier copy in scene order has not registered yet, and that copy then keeps the place when
// its own turn comes. Returns false when `self` destroyed itself.
template <class T>
bool RegisterFirstInScene(Ref<T>& instance, T& self) {
    if (instance && instance.get() != &self) {
        World::Current().Destroy(self.gameObject());
        return false;
    }
    instance = PersonalUtility::FindComponentInScene<T>();
    return true;
}

// Run from the destroy step: the instance is released when it is `self` or already gone.
template <class T>
void ReleaseOnDestroy(Ref<T>& instance, const T& self) {
    if (!instance || instance.get() == &self) {
        instance.reset();
    }
}

}  // namespace pm::detail
