// A configurable scene switcher: when its scene starts it waits `loadSceneBackupDelay` seconds
// and then loads the scene named `nextSceneName`.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace pm {

class SplashScreenManager : public Component {
public:
    std::string nextSceneName = "MainMenu";
    float loadSceneBackupDelay = 0.0f;

    void LoadNextScene();

protected:
    void Start() override;

private:
    Routine LoadAfterDelay();
};

}  // namespace pm
