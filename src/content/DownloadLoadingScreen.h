// The image-pack download screen: a progress bar and a cancel button over the menu.
#pragma once

#include <functional>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

namespace pm {
namespace ui {
class Image;
}

class DownloadLoadingScreen : public Component {
public:
    Ref<ui::Image> imageFill;  // the bar's fill; its fill amount is the progress, 0 to 1
    // What cancel does besides closing: the latest full pack load's abort.
    std::function<void()> OnCancelAction;

    void Open();
    void Close();
    void UpdateProgress(float progress);
    // The cancel button: closes at once, then runs OnCancelAction.
    void Cancel();
};

}  // namespace pm
