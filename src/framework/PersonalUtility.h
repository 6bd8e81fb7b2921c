// Small helpers used all over the game: an action delayed by frames, and searches of the active
// scene, of the single instances' objects and of one object's hierarchy.
//
// Every search walks depth-first, pre-order: an object's own components first, then each child
// in order. Inactive objects are searched; objects already marked for destruction are not.
#pragma once

#include <functional>
#include <vector>

#include "framework/SingletonBase.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/core/World.h"

namespace pm::PersonalUtility {

// Runs `action` (if set) after `numberOfFrames` frames, one wait per frame, in a routine hosted
// by `host`, so it never runs once the host has stopped its routines, been deactivated or been
// destroyed. With 0 frames or fewer the action runs at once, inside this call, and the returned
// handle is empty.
RoutineHandle DelayByFrames(std::function<void()> action, int numberOfFrames, Component& host);

// The first T in `obj` and below, or null.
template <class T>
T* FindComponentInHierarchyTopDown(GameObject& obj) {
    return obj.GetComponentInChildren<T>(/*includeInactive=*/true);
}

// Every T in `obj` and below, the object's own first.
template <class T>
std::vector<T*> FindComponentsInHierarchyTopDown(GameObject& obj) {
    return obj.GetComponentsInChildren<T>(/*includeInactive=*/true);
}

// The first T of the active scene, its root objects in order; null if there is none.
template <class T>
T* FindComponentInScene() {
    for (GameObject* root : World::Current().SceneRoots()) {
        if (T* found = FindComponentInHierarchyTopDown<T>(*root)) {
            return found;
        }
    }
    return nullptr;
}

// Every T of the active scene, its root objects in order.
template <class T>
std::vector<T*> FindComponentsInScene() {
    std::vector<T*> out;
    for (GameObject* root : World::Current().SceneRoots()) {
        root->GetComponentsInChildren<T>(out, /*includeInactive=*/true);
    }
    return out;
}

// Every T on or below the object of an active single instance, scene-surviving or not, in the
// order the world lists those instances. A T below two nested single instances is listed twice.
template <class T>
std::vector<T*> FindComponentsInDDOL() {
    std::vector<T*> out;
    for (SingletonBase* single : World::Current().FindObjectsOfType<SingletonBase>()) {
        single->gameObject().GetComponentsInChildren<T>(out, /*includeInactive=*/true);
    }
    return out;
}

}  // namespace pm::PersonalUtility
