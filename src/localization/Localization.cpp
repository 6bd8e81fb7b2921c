/*
 * Answers text lookups from a table parsed out of a JSON file, and carries a language switch to
 * the widgets on screen. A lookup or a switch loads the table when there is none yet. A switch
 * stores the choice, then refreshes the text components, which come back through GetText with the
 * new language. The layout is computed straight away and again in Relayout, which waits a frame
 * when some component can host the delay.
 */
#include "localization/Localization.h"

#include <nlohmann/json.hpp>

#include "framework/PersonalUtility.h"
#include "localization/LocalizationChanger.h"
#include "localization/LocalizationComponent.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/FileUtil.h"
#include "platform/io/Preferences.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiText.h"

namespace pm {
namespace {

// The table's shape, checked whole: a file of another shape is refused rather than half used.
std::optional<LocalizationData> ParseTable(const std::string& text, std::string& problem) {
    // With exceptions off, the parser reports broken input as a discarded value, so that is tested
    // before anything is read from the document.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        problem = "not valid JSON";
        return std::nullopt;
    }
    if (!document.is_object() || !document.contains("TextDictionary") ||
        !document["TextDictionary"].is_object()) {
        problem = "no \"TextDictionary\" object";
        return std::nullopt;
    }
    LocalizationData data;
    for (const auto& [language, texts] : document["TextDictionary"].items()) {
        if (!texts.is_object()) {
            problem = "language \"" + language + "\" is not an object";
            return std::nullopt;
        }
        auto& table = data.TextDictionary[language];
        for (const auto& [key, value] : texts.items()) {
            if (!value.is_string()) {
                problem = "the text of \"" + key + "\" in \"" + language + "\" is not a string";
                return std::nullopt;
            }
            table.emplace(key, value.get<std::string>());
        }
    }
    return data;
}

template <class T>
void SetAllEnabled(const std::vector<T*>& components, bool enabled) {
    for (T* c : components) {
        c->SetEnabled(enabled);
    }
}

}  // namespace

void Localization::LoadLocalizationData() {
    const std::filesystem::path file = AssetFolder::Path() / "localization.json";
    // The empty table is set before the file is read, so a failed load still counts as loaded and
    // later lookups do not try the file again.
    localizationData_ = LocalizationData{};
    if (const std::optional<std::string> text = ReadFileText(file)) {
        std::string problem;
        if (std::optional<LocalizationData> parsed = ParseTable(*text, problem)) {
            localizationData_ = std::move(*parsed);
        } else {
            Log::Error("Localization table " + file.string() + ": " + problem);
        }
    } else {
        Log::Error("Localization table " + file.string() + " could not be read");
    }
    // A language that is already set survives a reload of the table.
    if (languageKey_.empty()) {
        languageKey_ = "en";
    }
}

std::optional<std::string> Localization::GetText(std::string_view key) {
    if (!localizationData_) {
        LoadLocalizationData();
    }
    const auto language = localizationData_->TextDictionary.find(languageKey_);
    if (language == localizationData_->TextDictionary.end()) {
        return std::nullopt;
    }
    // The map compares with std::less<>, so the string_view is looked up without building a
    // std::string.
    const auto entry = language->second.find(key);
    if (entry == language->second.end()) {
        return std::nullopt;
    }
    return entry->second;
}

void Localization::SetLanguage(const std::string& key) {
    if (!localizationData_) {
        LoadLocalizationData();
    }
    // The key is stored as given, whether or not the table lists it; with an unlisted one, lookups
    // give nothing until the next switch.
    Preferences::Instance().SetString("Language", key);
    // Set before the refresh below, because each SetText looks up both its text and its font under
    // this key.
    languageKey_ = key;
    if (!World::HasCurrent()) {
        return;  // nothing on screen to refresh
    }

    // The scene's texts first, then the overlays below single instances; a text in both lists
    // is refreshed twice, which changes nothing.
    for (LocalizationComponent* text : PersonalUtility::FindComponentsInScene<LocalizationComponent>()) {
        text->SetText();
    }
    for (LocalizationComponent* text : PersonalUtility::FindComponentsInDDOL<LocalizationComponent>()) {
        text->SetText();
    }
    ui::Canvas::UpdateAllCanvases();

    // New texts have new sizes: the fitters and groups rest for a frame with the layout just
    // computed, then run again on the settled texts.
    SetAllEnabled(PersonalUtility::FindComponentsInScene<ui::ContentSizeFitter>(), false);
    SetAllEnabled(PersonalUtility::FindComponentsInDDOL<ui::HorizontalOrVerticalLayoutGroup>(), false);
    // Without a host no frame passes, and the components go off and straight back on within this
    // call.
    if (Component* host = RelayoutHost()) {
        PersonalUtility::DelayByFrames(Relayout, 1, *host);
    } else {
        Relayout();
    }
}

// Searches again instead of keeping pointers from SetLanguage, since components may have been
// destroyed or added during the frame between.
void Localization::Relayout() {
    SetAllEnabled(PersonalUtility::FindComponentsInScene<ui::ContentSizeFitter>(), true);
    SetAllEnabled(PersonalUtility::FindComponentsInDDOL<ui::HorizontalOrVerticalLayoutGroup>(), true);
    ui::Canvas::UpdateAllCanvases();
}

Component* Localization::RelayoutHost() {
    if (relayoutHost_) {
        // A callback that is set but returns null falls through to the language changer, which is
        // itself null until it has registered.
        if (Component* host = relayoutHost_()) {
            return host;
        }
    }
    return LocalizationChanger::Instance();
}

void Localization::DynamicKey(ui::Text& textObject, const std::string& key) {
    auto* component = textObject.gameObject().GetComponent<LocalizationComponent>();
    if (!component) {
        Log::Error("DynamicKey: the text \"" + textObject.gameObject().name() +
                   "\" has no LocalizationComponent");
        return;
    }
    // On a component that has not refreshed yet, SetText takes Key from the widget again unless
    // _CustomKey is set. So either the widget already shows the key or the flag has to be on.
    component->Key = key;
    component->SetText();
}

// The stored preference and the relayout host stay as they are.
void Localization::Unload() {
    localizationData_.reset();
    languageKey_.clear();
}

}  // namespace pm
