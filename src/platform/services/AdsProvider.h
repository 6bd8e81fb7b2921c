// The seam between the game's ad scheduler and an ads SDK: start-up, the consent settings of the
// mediation partners, and one rewarded advertisement with load, is-loaded, show and three events.
// The desktop build plugs in DesktopAdsProvider; a phone build wraps its SDK in the same two
// classes. Events may be raised on any thread: their handlers must only store values.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pm {

// What one load asks for.
struct AdRequest {
    // The app is for all ages: every request asks for child-directed treatment.
    bool tagForChildDirectedTreatment = false;
};

// The consent settings handed to one mediation partner before the first load.
struct MediationConsent {
    std::string network;
    std::optional<bool> gdprConsentGiven;
    std::optional<bool> gdprApplies;
    std::string consentString;  // empty: none
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    // Starts a load; a load that fails leaves the ad unloaded until the next Load.
    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows a loaded ad; does nothing when none is loaded.
    virtual void Show() = 0;

    // Set once, before the first load. Each may be called on a thread of the provider's own.
    std::function<void()> OnAdOpening;
    std::function<void()> OnUserEarnedReward;
    std::function<void()> OnAdClosed;
};

class AdsProvider {
public:
    virtual ~AdsProvider() = default;
    virtual void Initialize(const std::string& appId) = 0;
    virtual void SetMediationConsent(const MediationConsent& consent) = 0;
    virtual std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& unitId) = 0;
    // The ids the provider publishes for development builds: they always fill with test ads.
    virtual std::string TestAppId() const = 0;
    virtual std::string TestRewardedUnitId() const = 0;
};

}  // namespace pm
