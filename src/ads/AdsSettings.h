// The ads' configuration values: the application and rewarded unit ids, the test switch, and
// the desktop card's timing and offline switch. Read from settings.json in the game's files,
// then from settings.json in the data folder, whose values win key by key.
#pragma once

#include <filesystem>
#include <string>

#include "platform/services/DesktopAdsProvider.h"

namespace pm {

struct AdsSettings {
    std::string appId;
    std::string rewardedId;
    bool useTestAds = false;
    DesktopAdsOptions desktop;
};

// The shipped file, then the player's override; a missing file is skipped, a damaged one is
// skipped with one log line naming it.
AdsSettings LoadAdsSettings();
// Applies the "ads" object of one settings file to `settings`; false (and `settings` untouched)
// when the file is missing or damaged.
bool ApplyAdsSettingsFile(const std::filesystem::path& file, AdsSettings& settings);

}  // namespace pm
