/*
 * Merges the active scene's texts into a JSON object kept in the preferences, so the list grows
 * from scene to scene and from run to run.
 */
#include "localization/TextExtractor.h"

#include <nlohmann/json.hpp>

#include "framework/PersonalUtility.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/Preferences.h"
#include "platform/ui/UiText.h"

namespace pm {

// Tests ASCII letters only. "Izađi" passes through its plain letters, while a text wholly in
// Cyrillic does not, because its UTF-8 bytes lie outside both ranges.
bool TextExtractor::HasLatinLetter(std::string_view text) {
    for (const char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            return true;
        }
    }
    return false;
}

void TextExtractor::Update() {
    if (World::Current().input().GetKeyDown("I")) {
        Extract();
    }
}

std::string TextExtractor::Extract() {
    Preferences& prefs = Preferences::Instance();
    // The ordered type keeps members as they were added; plain nlohmann::json would sort them by
    // key.
    nlohmann::ordered_json texts =
        nlohmann::ordered_json::parse(prefs.GetString("TextsJson"), nullptr, /*allow_exceptions=*/false);
    // An empty or broken preference parses to a discarded value, which is no object, so a fresh
    // list begins.
    if (!texts.is_object()) {
        texts = nlohmann::ordered_json::object();
    }
    for (const ui::Text* text : PersonalUtility::FindComponentsInScene<ui::Text>()) {
        // A text that occurs twice in the scene is added once, as the second finds the first one's
        // member.
        if (HasLatinLetter(text->text) && !texts.contains(text->text)) {
            texts[text->text] = text->text;
        }
    }
    // Replaces invalid UTF-8 rather than failing: a tool must not stop the game.
    const std::string json = texts.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    prefs.SetString("TextsJson", json);
    Log::Info(json);
    return json;
}

}  // namespace pm
