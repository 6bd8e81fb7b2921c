// The key I collects the scene's texts into the stored member list.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "LocalizationFixture.h"
#include "localization/TextExtractor.h"
#include "platform/core/GameObject.h"
#include "platform/io/Preferences.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

namespace pm {
namespace {

using TextExtractor_ = LocalizationFixture;

// Parses into ordered_json because it keeps keys in the order they stand in the text. Plain
// nlohmann::json sorts them, which would hide whether new texts were appended. A value that is not
// a string, or text that does not parse, throws and so fails the calling test.
std::vector<std::pair<std::string, std::string>> Members(const std::string& json) {
    std::vector<std::pair<std::string, std::string>> out;
    const nlohmann::ordered_json members = nlohmann::ordered_json::parse(json);
    for (auto it = members.begin(); it != members.end(); ++it) {
        out.emplace_back(it.key(), it.value().get<std::string>());
    }
    return out;
}

TEST_F(TextExtractor_, KeyIAddsTheScenesNewTextsInSceneOrderToTheStoredList) {
    // "Zebra" stands before "Leave" on purpose: a result sorted by key would swap them and fail
    // the comparison below.
    Preferences::Instance().SetString("TextsJson", R"({"Zebra": "Zebra", "Leave": "Leave"})");
    Start([] {
        GameObject& canvas = ui::MakeCanvas("Canvas");
        ui::MakeText(canvas, "Title", "How to play", ui::Place::Fill());
        ui::MakeText(canvas, "Timer", "0:00", ui::Place::Fill());   // no letter: left out
        ui::MakeText(canvas, "Again", "Leave", ui::Place::Fill());  // already listed
        GameObject& hidden = ui::MakeRect(canvas, "Hidden", ui::Place::Fill()).gameObject();
        ui::MakeText(hidden, "Text", "Drag a piece", ui::Place::Fill());
        // Switched off after its text is made, so "Drag a piece" is found only if the search also
        // covers inactive objects.
        hidden.SetActive(false);
        GameObject::Create("Tools").AddComponent<TextExtractor>();
    });
    Frames(1);
    EXPECT_EQ(Members(Preferences::Instance().GetString("TextsJson")).size(), 2u);  // nothing without the key

    world->input().KeyDown("I");
    Frames(1);
    // Compared as a vector, so order counts: the two stored members first, then the two new ones
    // as the scene holds them, with "Leave" not repeated.
    const std::vector<std::pair<std::string, std::string>> expected = {{"Zebra", "Zebra"},
                                                                       {"Leave", "Leave"},
                                                                       {"How to play", "How to play"},
                                                                       {"Drag a piece", "Drag a piece"}};
    EXPECT_EQ(Members(Preferences::Instance().GetString("TextsJson")), expected);
    EXPECT_TRUE(LoggedContaining("\"Drag a piece\": \"Drag a piece\""));
}

// Calls Extract directly, with no key or frame, and checks its return value. Text that does not
// parse must count as an empty list, leaving just the scene's one text.
TEST_F(TextExtractor_, AnUnreadableStoredListStartsAfresh) {
    Preferences::Instance().SetString("TextsJson", "[not a map");
    TextExtractor* tool = nullptr;
    Start([&] {
        GameObject& canvas = ui::MakeCanvas("Canvas");
        ui::MakeText(canvas, "Title", "Leave", ui::Place::Fill());
        tool = &GameObject::Create("Tools").AddComponent<TextExtractor>();
    });
    const std::vector<std::pair<std::string, std::string>> expected = {{"Leave", "Leave"}};
    EXPECT_EQ(Members(tool->Extract()), expected);
}

}  // namespace
}  // namespace pm
