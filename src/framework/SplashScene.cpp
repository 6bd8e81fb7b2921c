/*
 * Settles the next scene's name only when the start step runs, so the callback has to be set
 * before then.
 */
#include "framework/SplashScene.h"

#include "platform/core/World.h"
#include "platform/ui/UiImage.h"

namespace pm {

void SplashScene::Start() {
    if (loadingImage) {
        loadingImage->fillAmount = 0.0f;
    }
    LoadScene();
}

void SplashScene::LoadScene() {
    const std::string next = nextScene ? nextScene() : std::string();
    // An unset callback and an empty answer both end at the main menu.
    World::Current().LoadScene(next.empty() ? "MainMenu" : next);
}

}  // namespace pm
