/*
 * Turns a stored or detected language into a SetLanguage call, and finds fonts by the same
 * identifiers. The searches run from the front and stop at the first match, so list order decides
 * between duplicate entries.
 */
#include "localization/LocalizationChanger.h"

#include "framework/PersonalUtility.h"
#include "localization/Localization.h"
#include "platform/core/Log.h"
#include "platform/io/Preferences.h"
#include "platform/services/Locale.h"

namespace pm {

void LocalizationChanger::Awake() {
    // In the first scene the single instances register after the creation steps, so the frame's
    // wait lets Init find them in place.
    PersonalUtility::DelayByFrames([this] { Init(); }, 1, *this);
}

void LocalizationChanger::Init() {
    const std::string stored = Preferences::Instance().GetString("Language");
    if (!stored.empty()) {
        Localization::SetLanguage(stored);
        return;
    }
    const DeviceLanguage device =
        deviceLanguage ? deviceLanguage() : DeviceLanguage{{}, Locale::PreferredLanguage()};
    const LanguageConversion* found = nullptr;
    std::string name;
    // An empty system name means unknown, and the code is then compared with ID. The match is
    // exact: "sr" finds only an entry whose ID is "sr".
    if (device.systemLanguage.empty()) {
        for (const LanguageConversion& entry : _languageConversions) {
            if (entry.ID == device.code) {
                found = &entry;
                break;
            }
        }
        name = device.code;
    } else {
        for (const LanguageConversion& entry : _languageConversions) {
            if (entry.systemLanguage == device.systemLanguage) {
                found = &entry;
                break;
            }
        }
        name = device.systemLanguage;
    }
    Log::Info("Language: " + name);
    if (found) {
        // The action holds its own copy of the identifier, so it does not depend on the list entry
        // a frame later.
        PersonalUtility::DelayByFrames([id = found->ID] { Localization::SetLanguage(id); }, 1, *this);
    } else {
        Localization::SetLanguage("en");
    }
}

std::shared_ptr<ui::Font> LocalizationChanger::GetFont(const std::string& id) const {
    for (const LanguageFont& entry : LanguageFonts) {
        if (entry.ID == id) {
            // A listed entry is returned even when its font is null; SetText then uses the
            // widget's original font.
            return entry._LanguageFont;
        }
    }
    return _DefaultFont;
}

}  // namespace pm
