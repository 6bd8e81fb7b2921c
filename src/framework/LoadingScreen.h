// A reusable full-screen loading overlay: a progress bar, one line of text, a minimum display
// time and notifications when it opens and just before it hides. The game's own scene changes
// use the shared state's loading overlay instead; this one is for longer waits.
#pragma once

#include "framework/SceneSingleton.h"
#include "platform/core/Routine.h"
#include "platform/ui/UiSignal.h"

#include <string>

namespace pm {

namespace ui {
class Image;
class Text;
}  // namespace ui

class LoadingScreen : public SceneSingleton<LoadingScreen> {
public:
    ui::Text* loadingText = nullptr;
    ui::Image* progressImage = nullptr;
    bool canClose = false;
    ui::Signal<> OnClose;
    ui::Signal<> OnOpen;

    // Shows the screen; it stays at least `minActiveTime` seconds, the bar filling meanwhile,
    // and hides at the first frame after that in which Close was asked.
    void Show(float minActiveTime);
    void Close() { canClose = true; }
    void UpdateText(const std::string& msg);
    void UpdateProgress(float value);
    void OnCloseScreen();

private:
    Routine MinimumTime(float minActiveTime);
};

}  // namespace pm
