// The settings screen's links: sharing the game by mail, its store page, the maker's other apps
// and the privacy policy. The addresses are configuration values, read from the "links" object
// of settings.json (the shipped file, then the one in the data folder, key by key).
#pragma once

#include <filesystem>
#include <string>

namespace pm {

struct LinkSettings {
    std::string storeUrl;
    std::string moreAppsUrl;
    std::string privacyUrl;
};

LinkSettings LoadLinkSettings();
// Applies the "links" object of one file; false (and `links` untouched) when the file is missing
// or damaged.
bool ApplyLinkSettingsFile(const std::filesystem::path& file, LinkSettings& links);

// The mailto: address that shares the game: subject "Try Piecemere", body "Download and try
// Piecemere" with one space and the store link.
std::string ShareMailto(const LinkSettings& links);

namespace ShareAppButton {
bool ShareApp();
}
namespace RateUsButton {
bool RateUs();
}
namespace MoreAppsButton {
bool MoreApps();
}
namespace PrivacyPolicyButton {
bool PrivacyPolicy();
}

}  // namespace pm
