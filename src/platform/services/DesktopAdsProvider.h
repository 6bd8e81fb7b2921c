// The desktop's rewarded advertisement: the game's own full-screen card. A load takes a short
// delay, as a network ad would (or fails, when told to: offline, no fill); a shown card counts
// down, reports the earned reward when the count reaches zero, and reports closing when the
// player closes it, at any time.
//
// The card's look is the game's: it is drawn by a DesktopAdCard the game builds. The ad's timing
// runs as stepped routines on a host component, in game time, so fixed-step runs see the same
// card as a player does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/services/AdsProvider.h"

namespace pm {

class Component;

struct DesktopAdsOptions {
    float loadDelaySec = 0.8f;  // from Load until IsLoaded
    int watchSec = 5;           // the countdown until the reward is earned
    bool failLoading = false;   // every load fails: the offline player, the tests of that road
};

// The card on screen. Open and Close show and hide it; ShowSecondsLeft updates the countdown
// (0: the reward is earned). The card's close control calls DesktopAdsProvider::CloseCard.
class DesktopAdCard {
public:
    virtual ~DesktopAdCard() = default;
    virtual void Open() = 0;
    virtual void ShowSecondsLeft(int secondsLeft) = 0;
    virtual void Close() = 0;
};

class DesktopRewardedAd;

class DesktopAdsProvider : public AdsProvider {
public:
    // `host` runs the ads' routines and must outlive them (they end with it); `card` must
    // outlive the provider.
    DesktopAdsProvider(Component& host, DesktopAdCard& card, DesktopAdsOptions options);
    ~DesktopAdsProvider() override;

    void Initialize(const std::string& appId) override;
    void SetMediationConsent(const MediationConsent& consent) override;
    std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& unitId) override;
    std::string TestAppId() const override { return "desktop-test-app"; }
    std::string TestRewardedUnitId() const override { return "desktop-test-rewarded"; }

    // The card's close control: closes the ad that is showing, if any.
    void CloseCard();

    const DesktopAdsOptions& options() const { return options_; }
    void SetFailLoading(bool fail) { options_.failLoading = fail; }
    const std::vector<MediationConsent>& consents() const { return consents_; }
    const std::string& appId() const { return appId_; }
    // The ad that was made last, or null (for the card's close control).
    DesktopRewardedAd* showing() const { return showing_; }

private:
    friend class DesktopRewardedAd;
    Ref<Component> host_;
    DesktopAdCard& card_;
    DesktopAdsOptions options_;
    std::string appId_;
    std::vector<MediationConsent> consents_;
    DesktopRewardedAd* showing_ = nullptr;
};

class DesktopRewardedAd : public RewardedAd {
public:
    enum class State { Idle, Loading, Loaded, Showing };

    DesktopRewardedAd(DesktopAdsProvider& provider, std::string unitId);
    ~DesktopRewardedAd() override;

    void Load(const AdRequest& request) override;
    bool IsLoaded() const override { return state_ == State::Loaded; }
    void Show() override;
    // Closes the card if it is showing.
    void Close();

    State state() const { return state_; }
    const AdRequest& lastRequest() const { return lastRequest_; }

private:
    Routine LoadAfterDelay(float delaySec, bool fail);
    Routine Countdown(int watchSec);
    void Stop(RoutineHandle& handle);

    DesktopAdsProvider& provider_;
    std::string unitId_;
    State state_ = State::Idle;
    AdRequest lastRequest_;
    RoutineHandle loadRoutine_;
    RoutineHandle countdownRoutine_;
};

}  // namespace pm
