/*
 * Runs the wait as a coroutine of this component and reads the scene name only after the delay has
 * passed.
 */
#include "framework/SplashScreenManager.h"

#include "platform/core/World.h"

namespace pm {

void SplashScreenManager::Start() {
    StartCoroutine(LoadAfterDelay());
}

Routine SplashScreenManager::LoadAfterDelay() {
    co_await Seconds{loadSceneBackupDelay};
    LoadNextScene();
}

void SplashScreenManager::LoadNextScene() {
    World::Current().LoadScene(nextSceneName);
}

}  // namespace pm
