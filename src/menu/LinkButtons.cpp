/*
 * Fills the link addresses from two optional JSON files and passes them to Services::OpenUrl,
 * whose result goes back to the caller. Each button function loads the settings again when it
 * runs, so an edited file counts from the next press on.
 */
#include "menu/LinkButtons.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/io/DataFolder.h"
#include "platform/services/OpenUrl.h"

namespace pm {

bool ApplyLinkSettingsFile(const std::filesystem::path& file, LinkSettings& links) {
    std::ifstream in(file);
    if (!in) {
        return false;
    }
    // With no callback and exceptions turned off, broken text comes back as a discarded value
    // instead of a throw.
    const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Log::Error("Settings file " + file.string() + " skipped: not a JSON object");
        return false;
    }
    // The values are gathered in a copy, so a wrong type in the last key leaves the caller's links
    // unchanged even when the first keys were good.
    LinkSettings read = links;
    const auto object = root.find("links");
    if (object != root.end()) {
        if (!object->is_object()) {
            Log::Error("Settings file " + file.string() + ": \"links\" is not an object");
            return false;
        }
        for (const auto& [key, target] :
             {std::pair{"store", &read.storeUrl}, std::pair{"moreApps", &read.moreAppsUrl},
              std::pair{"privacy", &read.privacyUrl}}) {
            if (auto it = object->find(key); it != object->end()) {
                if (!it->is_string()) {
                    Log::Error("Settings file " + file.string() + ": links." + key + " is not a text");
                    return false;
                }
                *target = it->get<std::string>();
            }
        }
    }
    links = read;
    return true;
}

LinkSettings LoadLinkSettings() {
    LinkSettings links;
    ApplyLinkSettingsFile(AssetFolder::Path() / "settings.json", links);
    // Applied second, so its keys win over the shipped ones; a missing file changes nothing, which
    // is why the results are ignored.
    ApplyLinkSettingsFile(DataFolder::Path() / "settings.json", links);
    return links;
}

std::string ShareMailto(const LinkSettings& links) {
    const std::string text = "Download and try Piecemere " + links.storeUrl;
    // Subject and body are encoded separately, because the ? and & between them must stay literal.
    return "mailto:?subject=" + Services::PercentEncode("Try Piecemere") +
           "&body=" + Services::PercentEncode(text);
}

bool ShareAppButton::ShareApp() {
    return Services::OpenUrl(ShareMailto(LoadLinkSettings()));
}

bool RateUsButton::RateUs() {
    return Services::OpenUrl(LoadLinkSettings().storeUrl);
}

bool MoreAppsButton::MoreApps() {
    return Services::OpenUrl(LoadLinkSettings().moreAppsUrl);
}

bool PrivacyPolicyButton::PrivacyPolicy() {
    return Services::OpenUrl(LoadLinkSettings().privacyUrl);
}

}  // namespace pm
