/*
 * Runs a loading overlay by coroutine: Show resets it and starts MinimumTime, which fills the bar,
 * then waits for canClose before OnCloseScreen hides it.
 */
#include "framework/LoadingScreen.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace pm {

void LoadingScreen::Show(float minActiveTime) {
    canClose = false;
    UpdateProgress(0.0f);
    UpdateText("");
    gameObject().SetActive(true);
    OnOpen.Invoke();
    // Ends the countdown of an earlier Show, which could otherwise close this one too soon.
    StopAllCoroutines();
    StartCoroutine(MinimumTime(minActiveTime));
}

Routine LoadingScreen::MinimumTime(float minActiveTime) {
    float t = minActiveTime;
    while (t > 0.0f) {
        // With 0.5 of 2 seconds left the bar stands at 0.75. A time of zero skips the loop, so it
        // never divides by zero.
        UpdateProgress(1.0f - t / minActiveTime);
        t -= Time::deltaTime();
        co_await NextFrame{};
    }
    while (!canClose) {
        co_await NextFrame{};
    }
    OnCloseScreen();
}

void LoadingScreen::UpdateText(const std::string& msg) {
    if (loadingText) {
        loadingText->text = msg;
    }
}

void LoadingScreen::UpdateProgress(float value) {
    if (progressImage) {
        progressImage->fillAmount = std::clamp(value, 0.0f, 1.0f);
    }
}

void LoadingScreen::OnCloseScreen() {
    OnClose.Invoke();
    gameObject().SetActive(false);
}

}  // namespace pm
