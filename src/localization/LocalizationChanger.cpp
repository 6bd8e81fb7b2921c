/*
 * Works out the start-up language in stages and hands the result to Localization::SetLanguage.
 * Init tries the stored preference, then the device's own language name or its locale codes
 * against _languageConversions, and falls back to "en" when nothing matches. Each path writes one
 * log line before the language is set or its setting is queued. GetFont is independent of that
 * choice and can be asked about any identifier.
 */
#include "localization/LocalizationChanger.h"

#include "framework/PersonalUtility.h"
#include "localization/Localization.h"
#include "platform/core/Log.h"
#include "platform/io/Preferences.h"
#include "platform/services/Locale.h"

namespace pm {

// Single instances register only after the creation steps, so the frame's wait lets SetLanguage
// reach them.
void LocalizationChanger::Awake() {
    PersonalUtility::DelayByFrames([this] { Init(); }, 1, *this);
}

namespace {

// Why no language of the table was found, for the log line: "LANG is C", "LANG is de_DE.UTF-8:
// no texts in de".
std::string NoneFound(const Locale::PreferredLanguages& locale) {
    if (locale.from.empty()) {
        return "none of LC_ALL, LC_MESSAGES, LANG is set";
    }
    std::string reason = locale.from + " is " + locale.value;
    if (!locale.codes.empty()) {
        reason += ": no texts in ";
        for (std::size_t i = 0; i < locale.codes.size(); ++i) {
            // Codes "de" and "fr" give ": no texts in de, fr".
            reason += (i ? ", " : "") + locale.codes[i];
        }
    }
    return reason;
}

}  // namespace

void LocalizationChanger::Init() {
    const std::string stored = Preferences::Instance().GetString("Language");
    if (!stored.empty()) {
        Log::Info("Language: " + stored + " (the stored choice)");
        Localization::SetLanguage(stored);
        return;
    }
    // With no deviceLanguage set, the system language name is empty, which sends the search below
    // to the locale codes.
    const DeviceLanguage device =
        deviceLanguage ? deviceLanguage() : DeviceLanguage{{}, Locale::PreferredLanguagesOfSession()};
    const LanguageConversion* found = nullptr;
    std::string line;
    if (device.systemLanguage.empty()) {
        // The first preferred language the table has, as gettext takes the first it has texts for.
        for (const std::string& code : device.locale.codes) {
            // The codes form the outer loop, so the user's order beats the table's: codes de, sr,
            // en against entries en, sr pick sr.
            for (const LanguageConversion& entry : _languageConversions) {
                if (entry.ID == code) {
                    found = &entry;
                    break;
                }
            }
            if (found) {
                break;
            }
        }
        line = found ? found->ID + " (from " + device.locale.from + ")"
                     : "en (" + NoneFound(device.locale) + ")";
    } else {
        for (const LanguageConversion& entry : _languageConversions) {
            if (entry.systemLanguage == device.systemLanguage) {
                found = &entry;
                break;
            }
        }
        line = device.systemLanguage + " (the system language)";
    }
    Log::Info("Language: " + line);
    if (found) {
        // The identifier is copied into the action, so it does not depend on the entry still being
        // there a frame later.
        PersonalUtility::DelayByFrames([id = found->ID] { Localization::SetLanguage(id); }, 1, *this);
    } else {
        Localization::SetLanguage("en");
    }
}

std::shared_ptr<ui::Font> LocalizationChanger::GetFont(const std::string& id) const {
    for (const LanguageFont& entry : LanguageFonts) {
        if (entry.ID == id) {
            return entry._LanguageFont;
        }
    }
    return _DefaultFont;
}

}  // namespace pm
