// Chooses the language when the app starts and supplies the font of each language. A
// scene-surviving single instance of the first scene.
//
// One frame after it is created, Init(): the language stored under the preference "Language";
// else the first of the desktop's preferred languages (Locale::PreferredLanguages: LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG as gettext reads them) that the language table lists (set one more
// frame later); else English at once. Every SetLanguage stores its choice, so the detected
// language is stored too and later starts take the stored one. The log says which language was
// chosen and why: "Language: sr (from LANG)", "Language: en (LANG is C)".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/SurvivingSingleton.h"
#include "platform/services/Locale.h"

namespace pm {

namespace ui {
class Font;
}

struct LanguageConversion {
    // The name the device's system-language list gives this language ("English"). The desktop
    // has no such list (its language reads as unknown), so there the code below decides.
    std::string systemLanguage;
    std::string LanguageName;  // shown to the player, in the language itself ("Srpski")
    std::string ID;            // the member name in the table's "TextDictionary"
};

struct LanguageFont {
    std::string ID;
    std::shared_ptr<ui::Font> _LanguageFont;
};

// What the device says about its language: the system language's name when the platform has a
// list of them (empty: unknown), and the locale's language codes, best first.
struct DeviceLanguage {
    std::string systemLanguage;
    Locale::PreferredLanguages locale;
};

class LocalizationChanger : public SurvivingSingleton<LocalizationChanger> {
public:
    std::vector<LanguageConversion> _languageConversions;
    std::vector<LanguageFont> LanguageFonts;
    std::shared_ptr<ui::Font> _DefaultFont;
    // Where the device's language comes from; unset, the desktop's preferred locale.
    std::function<DeviceLanguage()> deviceLanguage;

    void Init();
    // The font of the first LanguageFonts entry for `id`, else _DefaultFont (which may be null).
    std::shared_ptr<ui::Font> GetFont(const std::string& id) const;

protected:
    void Awake() override;
};

}  // namespace pm
