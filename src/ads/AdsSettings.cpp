/*
 * Builds the ad settings by laying JSON files over the struct's defaults. Each file is merged into
 * a copy that replaces the caller's settings only once every value has been read and checked, so a
 * file counts whole or not at all.
 */
#include "ads/AdsSettings.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/io/DataFolder.h"

namespace pm {
namespace {

template <class T>
void Take(const nlohmann::json& object, const char* key, T& value) {
    // An absent key keeps the value already there, which lets a file name just what it changes; a
    // key holding null is present, and reading it as a string, number or bool throws.
    if (auto it = object.find(key); it != object.end()) {
        value = it->get<T>();
    }
}

}  // namespace

bool ApplyAdsSettingsFile(const std::filesystem::path& file, AdsSettings& settings) {
    std::ifstream in(file);
    if (!in) {
        return false;
    }
    // With exceptions turned off, malformed text comes back as a discarded value, tested below.
    nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Log::Error("Settings file " + file.string() + " skipped: not a JSON object");
        return false;
    }
    // If appId reads well and rewardedId then throws, the new appId is lost with this copy.
    AdsSettings read = settings;
    // A value of the wrong type is reported by the JSON reader; the whole file is then skipped.
    try {
        if (auto ads = root.find("ads"); ads != root.end()) {
            Take(*ads, "appId", read.appId);
            Take(*ads, "rewardedId", read.rewardedId);
            Take(*ads, "useTestAds", read.useTestAds);
            if (auto desktop = ads->find("desktop"); desktop != ads->end()) {
                Take(*desktop, "loadDelaySec", read.desktop.loadDelaySec);
                Take(*desktop, "watchSec", read.desktop.watchSec);
                Take(*desktop, "failLoading", read.desktop.failLoading);
            }
        }
    } catch (const nlohmann::json::exception& e) {
        Log::Error("Settings file " + file.string() + " skipped: " + e.what());
        return false;
    }
    // Zero passes.
    if (read.desktop.loadDelaySec < 0.0f || read.desktop.watchSec < 0) {
        Log::Error("Settings file " + file.string() + " skipped: negative ad times");
        return false;
    }
    settings = read;
    return true;
}

AdsSettings LoadAdsSettings() {
    AdsSettings settings;
    // Results are ignored because a failed file leaves the earlier layer standing.
    ApplyAdsSettingsFile(AssetFolder::Path() / "settings.json", settings);
    ApplyAdsSettingsFile(DataFolder::Path() / "settings.json", settings);
    return settings;
}

}  // namespace pm
