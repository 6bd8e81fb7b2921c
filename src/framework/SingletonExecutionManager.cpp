#include "framework/SingletonExecutionManager.h"

#include <string>

#include "framework/PersonalUtility.h"
#include "framework/SingletonBase.h"
#include "platform/core/World.h"

namespace pm {

void SingletonExecutionManager::Install(World& world) {
    world.AddStartupHook([] { OnRuntimeInitialization(); });
}

void SingletonExecutionManager::OnRuntimeInitialization() {
    Initialize();
    // The world owns the subscription, so it ends with the world.
    World::Current().AddSceneLoadedListener([](const std::string& /*scene*/) { Initialize(); });
}

void SingletonExecutionManager::Initialize() {
    // Destruction is deferred to the end of the frame, so the list stays valid while copies
    // remove themselves.
    for (SingletonBase* single : PersonalUtility::FindComponentsInScene<SingletonBase>()) {
        single->Initialize();
    }
}

}  // namespace pm
