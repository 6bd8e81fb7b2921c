/*
 * Shows, updates and hides the download panel by driving its game object and fill image.
 */
#include "content/DownloadLoadingScreen.h"

#include <algorithm>

#include "platform/ui/UiImage.h"

namespace pm {

void DownloadLoadingScreen::Open() {
    gameObject().SetActive(true);
}

void DownloadLoadingScreen::Close() {
    gameObject().SetActive(false);
}

void DownloadLoadingScreen::UpdateProgress(float progress) {
    if (ui::Image* fill = imageFill.get()) {
        fill->fillAmount = std::clamp(progress, 0.0f, 1.0f);
    }
}

void DownloadLoadingScreen::Cancel() {
    Close();
    // Calling an empty std::function throws, so an unset action is skipped.
    if (OnCancelAction) {
        OnCancelAction();
    }
}

}  // namespace pm
