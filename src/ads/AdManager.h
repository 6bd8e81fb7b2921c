// The app's one advertising object: it starts the ads provider, keeps one rewarded
// advertisement loaded, and shows it when the player asks for it. The caller passes the action
// that grants the reward; it runs on the main thread, in the first frame after the reward was
// earned. The game shows no advertisement the player did not ask for.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/services/AdsProvider.h"

namespace pm {

class AdManager : public Component {
public:
    // The single instance: set at creation, scene-surviving for the whole run.
    static inline Ref<AdManager> instance;
    static AdManager* Instance() { return instance.get(); }

    // Configuration values, set by the scene builder before the creation step.
    std::string AdMob_appId;
    std::string AdMob_rewardedId;
    bool useTestAds = false;
    // The provider the ads come from (the desktop card, or a phone SDK); set before creation.
    std::unique_ptr<AdsProvider> provider;

    std::unique_ptr<RewardedAd> AdMob_rewardBasedVideo;
    // The reward of the advertisement shown last; kept after it has run. Main thread only.
    std::function<void()> rewardAction;
    // Written by the ad events, which may arrive on a thread of the provider.
    std::atomic<float> videoOpenTime{0.0f};        // seconds field (0 to 59) of the local time at opening
    std::atomic<float> videoCloseTime{0.0f};       // seconds field at closing
    std::atomic<bool> grandRewardedAdd{false};     // a reward is pending for the next frame
    std::atomic<bool> adOnScreen{false};           // between the opening and the closed events
    std::atomic<bool> rewardedThisShowing{false};  // the reward of the last opened ad has run

    // True while an advertisement covers the screen: the scenes' back key leaves it alone (the
    // advertisement answers it), so the player never opens a panel hidden under it.
    static bool IsShowingAd() { return instance && instance->adOnScreen.load(); }

    // Shows the loaded advertisement and keeps `rewardFunction` for its reward; with none
    // loaded, starts a new load and tells the player (the action is dropped). Returns at once.
    void ShowAdMobRewarded(std::function<void()> rewardFunction);
    void RequestAdMobRewardedVideo();
    static AdRequest Request();

    // The three ad events; any thread.
    void HandleOnAdOpening();
    void HandleOnUserEarnedReward();
    void HandleOnAdClosed();

    // The message shown when no advertisement is ready, by its English wording.
    static constexpr const char* kNotLoadedMessage =
        "We are sorry, there was a problem loading the ad. Please check your internet connection.";

protected:
    void Awake() override;
    void Update() override;
};

}  // namespace pm
