#include "ads/AdManager.h"

#include <utility>

#include "localization/Localization.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/LocalClock.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

// The two mediation partners that take consent settings before the first load. The desktop
// provider records them; a phone build names its own adapters here.
constexpr const char* kConsentGivenNetwork = "mediation-partner-1";
constexpr const char* kGdprAppliesNetwork = "mediation-partner-2";

}  // namespace

void AdManager::Awake() {
    if (AdManager* live = instance.get(); live && live != this) {
        World::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    World::Current().DontDestroyOnLoad(gameObject());
    if (!provider) {
        Log::Error("AdManager: no ads provider");
        return;
    }
    if (useTestAds) {
        AdMob_appId = provider->TestAppId();
        AdMob_rewardedId = provider->TestRewardedUnitId();
    }
    provider->Initialize(AdMob_appId);
    MediationConsent given;
    given.network = kConsentGivenNetwork;
    given.gdprConsentGiven = true;
    provider->SetMediationConsent(given);
    MediationConsent applies;
    applies.network = kGdprAppliesNetwork;
    applies.gdprApplies = true;
    applies.consentString = "We consent";
    provider->SetMediationConsent(applies);

    AdMob_rewardBasedVideo = provider->CreateRewardedAd(AdMob_rewardedId);
    AdMob_rewardBasedVideo->OnAdOpening = [this] { HandleOnAdOpening(); };
    AdMob_rewardBasedVideo->OnUserEarnedReward = [this] { HandleOnUserEarnedReward(); };
    AdMob_rewardBasedVideo->OnAdClosed = [this] { HandleOnAdClosed(); };
    RequestAdMobRewardedVideo();
}

AdRequest AdManager::Request() {
    AdRequest request;
    request.tagForChildDirectedTreatment = true;
    return request;
}

void AdManager::RequestAdMobRewardedVideo() {
    if (AdMob_rewardBasedVideo) {
        AdMob_rewardBasedVideo->Load(Request());
    }
}

void AdManager::ShowAdMobRewarded(std::function<void()> rewardFunction) {
    if (AdMob_rewardBasedVideo && AdMob_rewardBasedVideo->IsLoaded()) {
        rewardAction = std::move(rewardFunction);
        AdMob_rewardBasedVideo->Show();
        return;
    }
    RequestAdMobRewardedVideo();
    if (PersistantData* data = PersistantData::Instance()) {
        data->InfoBox(Localization::GetText(kNotLoadedMessage).value_or(kNotLoadedMessage));
    }
}

void AdManager::HandleOnAdOpening() {
    videoOpenTime.store(static_cast<float>(LocalClock::SecondsField()));
    rewardedThisShowing.store(false);
    adOnScreen.store(true);
}

void AdManager::HandleOnUserEarnedReward() {
    grandRewardedAdd.store(true);
}

void AdManager::HandleOnAdClosed() {
    videoCloseTime.store(static_cast<float>(LocalClock::SecondsField()));
    adOnScreen.store(false);
    // Only the seconds fields are compared, not a running time: this is the rule the game has
    // always had (a minute boundary while open grants nothing by it; the earned event does).
    if (videoCloseTime.load() - videoOpenTime.load() > 3.0f) {
        grandRewardedAdd.store(true);
    }
    RequestAdMobRewardedVideo();
}

void AdManager::Update() {
    // Taken and cleared in one step, so a flag set by another thread while the action runs is
    // kept for the next frame instead of being lost.
    // One reward a showing: an advertisement that reported its earned reward and then stays
    // open past the close rule's 3 seconds sets the flag twice, in two frames.
    if (grandRewardedAdd.exchange(false) && !rewardedThisShowing.exchange(true)) {
        if (rewardAction) {
            rewardAction();
        }
    }
}

}  // namespace pm
