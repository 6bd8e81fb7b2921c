/*
 * Plays a rewarded ad as a small state machine: Load takes it through Loading to Loaded after a
 * delay, Show opens the card and starts the countdown, and Close returns it to Idle. The waits run
 * as coroutines on the host component, so without a host neither Load nor Show gets going. The
 * provider keeps a plain pointer to one ad so that the card's close control can reach it.
 */
#include "platform/services/DesktopAdsProvider.h"

#include <utility>

#include "platform/core/Component.h"
#include "platform/core/Log.h"

namespace pm {

DesktopAdsProvider::DesktopAdsProvider(Component& host, DesktopAdCard& card, DesktopAdsOptions options)
    : host_(&host), card_(card), options_(options) {}

DesktopAdsProvider::~DesktopAdsProvider() = default;

void DesktopAdsProvider::Initialize(const std::string& appId) {
    appId_ = appId;
    Log::Info("Ads: desktop card for app " + appId);
}

void DesktopAdsProvider::SetMediationConsent(const MediationConsent& consent) {
    consents_.push_back(consent);
}

std::unique_ptr<RewardedAd> DesktopAdsProvider::CreateRewardedAd(const std::string& unitId) {
    auto ad = std::make_unique<DesktopRewardedAd>(*this, unitId);
    showing_ = ad.get();
    return ad;
}

void DesktopAdsProvider::CloseCard() {
    if (showing_) {
        showing_->Close();
    }
}

DesktopRewardedAd::DesktopRewardedAd(DesktopAdsProvider& provider, std::string unitId)
    : provider_(provider), unitId_(std::move(unitId)) {}

// Both routines use this ad's members, so they are stopped before it goes. The provider's pointer
// is cleared only if it still names this ad, since a later one may have taken its place.
DesktopRewardedAd::~DesktopRewardedAd() {
    Stop(loadRoutine_);
    Stop(countdownRoutine_);
    if (provider_.showing_ == this) {
        provider_.showing_ = nullptr;
    }
}

void DesktopRewardedAd::Stop(RoutineHandle& handle) {
    if (Component* host = provider_.host_.get()) {
        host->StopCoroutine(handle);
    }
    handle = {};
}

void DesktopRewardedAd::Load(const AdRequest& request) {
    if (state_ == State::Showing) {
        return;  // the card on screen is this ad; a new load starts when it closes
    }
    lastRequest_ = request;
    // An earlier load still waiting must not finish and set the state for this newer request.
    Stop(loadRoutine_);
    state_ = State::Loading;
    Component* host = provider_.host_.get();
    if (!host) {
        state_ = State::Idle;
        return;
    }
    loadRoutine_ =
        host->StartCoroutine(LoadAfterDelay(provider_.options_.loadDelaySec, provider_.options_.failLoading));
}

Routine DesktopRewardedAd::LoadAfterDelay(float delaySec, bool fail) {
    co_await Seconds{delaySec};
    if (fail) {
        state_ = State::Idle;
        Log::Warning("Ads: the rewarded ad " + unitId_ + " failed to load (no fill)");
        co_return;
    }
    state_ = State::Loaded;
}

void DesktopRewardedAd::Show() {
    Component* host = provider_.host_.get();
    if (state_ != State::Loaded || !host) {
        return;
    }
    state_ = State::Showing;
    provider_.showing_ = this;
    provider_.card_.Open();
    provider_.card_.ShowSecondsLeft(provider_.options_.watchSec);
    if (OnAdOpening) {
        OnAdOpening();
    }
    countdownRoutine_ = host->StartCoroutine(Countdown(provider_.options_.watchSec));
}

Routine DesktopRewardedAd::Countdown(int watchSec) {
    for (int left = watchSec; left > 0; --left) {
        co_await Seconds{1.0f};
        provider_.card_.ShowSecondsLeft(left - 1);
    }
    // With watchSec 5 the card has shown 5, 4, 3, 2, 1, 0 by now. Earning the reward leaves the
    // state at Showing until Close.
    if (OnUserEarnedReward) {
        OnUserEarnedReward();
    }
}

void DesktopRewardedAd::Close() {
    if (state_ != State::Showing) {
        return;
    }
    // Stopping the countdown first means an early close earns nothing. The state is Idle before
    // OnAdClosed runs, so a handler that calls Load is not turned away.
    Stop(countdownRoutine_);
    state_ = State::Idle;
    provider_.card_.Close();
    if (OnAdClosed) {
        OnAdClosed();
    }
}

}  // namespace pm
