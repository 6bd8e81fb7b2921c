// Texts by key in the current language.
//
// The key of a text is its English wording: a text widget's own design-time text is its key,
// and code that shows a text passes the words it would show in English. The table is
// data/localization.json:
//
//   { "TextDictionary": { "en": { "Leave": "Leave", ... }, "sr": { "Leave": "Izađi", ... } } }
//
// It is read once, at the first lookup or switch, and kept for the run. There is no fallback:
// a key missing in the current language, or a language missing in the table, gives no text, and
// the caller decides what to show (a widget keeps the text it has, which is its English key).
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pm {

class Component;

namespace ui {
class Text;
}

struct LocalizationData {
    // language identifier → (key → text)
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> TextDictionary;
};

class Localization {
public:
    Localization() = delete;

    // The current language's identifier; empty until the table is loaded, "en" once it is loaded
    // without a language chosen.
    static const std::string& LanguageKey() { return languageKey_; }

    // The text of `key` in the current language, or nothing (loads the table first if needed).
    static std::optional<std::string> GetText(std::string_view key);

    // Reads the table from the asset folder's localization.json. A missing or malformed file is
    // logged and leaves an empty table, so every lookup gives nothing and widgets keep their
    // English texts.
    static void LoadLocalizationData();

    // Switches the language: stores it under the preference "Language", refreshes every
    // LocalizationComponent of the active scene and then every one below a single-instance
    // object, recomputes the layout at once, and switches the size fitters and the layout groups
    // below single instances off for one frame (they are switched on again, found anew, and the
    // layout recomputed, in a delayed action hosted by RelayoutHost()).
    static void SetLanguage(const std::string& key);

    // For a widget whose text is set by code: its LocalizationComponent takes `key` and
    // refreshes. Set the widget's text to `key` first, so a missing translation leaves the
    // English wording on screen.
    static void DynamicKey(ui::Text& textObject, const std::string& key);

    // The component that hosts the one-frame relayout of SetLanguage: the shared game state
    // object, registered by the scene that creates it. Unset or empty, the language changer
    // hosts it; with neither, the relayout happens at once.
    static void SetRelayoutHost(std::function<Component*()> host) { relayoutHost_ = std::move(host); }

    // Forgets the table and the language, as at the start of a run (tests use it).
    static void Unload();

    static bool IsLoaded() { return localizationData_.has_value(); }

private:
    static Component* RelayoutHost();
    static void Relayout();

    static inline std::optional<LocalizationData> localizationData_;
    static inline std::string languageKey_;
    static inline std::function<Component*()> relayoutHost_;
};

}  // namespace pm
