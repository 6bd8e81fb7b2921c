// The first scene's hand-over: it shows the loading bar empty and loads the next scene at once.
#pragma once

#include <functional>
#include <string>

#include "platform/core/Component.h"

namespace pm {

namespace ui {
class Image;
}

class SplashScene : public Component {
public:
    ui::Image* loadingImage = nullptr;
    // The scene to hand over to: "MainMenu" unless a start-up option chose another.
    std::function<std::string()> nextScene;

    void LoadScene();

protected:
    void Start() override;
};

}  // namespace pm
