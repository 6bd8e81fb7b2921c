// Lookups, language switches and the refresh of text widgets.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "LocalizationFixture.h"
#include "localization/Localization.h"
#include "localization/LocalizationChanger.h"
#include "localization/LocalizationComponent.h"
#include "platform/core/GameObject.h"
#include "platform/io/Preferences.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

namespace pm {
namespace {

using Localization_ = LocalizationFixture;

// Gives a missing text a visible form, so that a failure message tells it from an empty one.
std::string Shown(std::optional<std::string> text) {
    return text ? *text : "<null>";
}

TEST_F(Localization_, LooksUpTheCurrentLanguageOnlyWithoutAnyFallback) {
    EXPECT_TRUE(Localization::LanguageKey().empty());
    EXPECT_EQ(Shown(Localization::GetText("Leave")), "Leave");  // loads the table, English by default
    EXPECT_EQ(Localization::LanguageKey(), "en");
    EXPECT_FALSE(Preferences::Instance().HasKey("Language"));  // loading chooses nothing

    Localization::SetLanguage("sr");
    EXPECT_EQ(Preferences::Instance().GetString("Language"), "sr");
    struct Case {
        const char* language;
        const char* key;
        const char* expected;
    };
    // The cases run in order on one loaded table, so each also shows that nothing is left over
    // from the language before it.
    const Case cases[] = {
        {"sr", "Leave", "Izađi"},
        {"sr", "Only English", "<null>"},  // no fallback to English...
        {"sr", "Missing", "<null>"},       // ...nor to the key
        {"en", "Only English", "Only English"},
        {"de", "Leave", "<null>"},  // a language the table does not hold
        {"", "Leave", "<null>"},
    };
    for (const Case& c : cases) {
        Localization::SetLanguage(c.language);
        EXPECT_EQ(Shown(Localization::GetText(c.key)), c.expected) << c.language << " / " << c.key;
        // The key is whatever was asked for, even "de" or an empty string, for which the table has
        // no texts.
        EXPECT_EQ(Localization::LanguageKey(), c.language);
    }
}

TEST_F(Localization_, ReadsTheTableOnceForTheRun) {
    // This loads the table, so the file written next comes too late to be seen.
    Localization::SetLanguage("sr");
    WriteTable(R"({"TextDictionary": {"sr": {"Leave": "Idi"}}})");
    EXPECT_EQ(Shown(Localization::GetText("Leave")), "Izađi");
    Localization::Unload();  // a new run reads the new file
    Localization::SetLanguage("sr");
    EXPECT_EQ(Shown(Localization::GetText("Leave")), "Idi");
}

TEST_F(Localization_, AnUnusableTableIsReportedAndLooksUpNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"{ not json", "not valid JSON"},
        {R"({"Texts": {}})", "no \"TextDictionary\" object"},
        {R"({"TextDictionary": []})", "no \"TextDictionary\" object"},
        {R"({"TextDictionary": {"sr": ["Leave"]}})", "language \"sr\" is not an object"},
        {R"({"TextDictionary": {"en": {"Leave": "Leave"}, "sr": {"Leave": 3}}})",
         "the text of \"Leave\" in \"sr\" is not a string"},
    };
    for (const auto& [content, problem] : cases) {
        // The table is read once, so without unloading, the new content would never be looked at.
        // Clearing the log ties each message to its own case.
        Localization::Unload();
        logLines.clear();
        WriteTable(content);
        // In the last case the English text itself is well formed, yet it is not found either: one
        // bad entry rejects the whole table.
        EXPECT_EQ(Shown(Localization::GetText("Leave")), "<null>") << content;
        EXPECT_EQ(Localization::LanguageKey(), "en");
        EXPECT_TRUE(LoggedContaining(problem)) << content;
        EXPECT_TRUE(LoggedContaining("localization.json")) << content;
    }
    Localization::Unload();
    logLines.clear();
    std::filesystem::remove(dir / "assets" / "localization.json");
    EXPECT_EQ(Shown(Localization::GetText("Leave")), "<null>");
    EXPECT_TRUE(LoggedContaining("could not be read"));
}

struct Widgets : LocalizationFixture {
    // The tests compare fonts as shared pointers, so they check which font object was assigned
    // rather than how it looks.
    std::shared_ptr<ui::Font> designFont = ui::Font::Load(PIECEMERE_ASSET_DIR "/fonts/DejaVuSans.ttf");
    std::shared_ptr<ui::Font> serbianFont = ui::Font::Load(PIECEMERE_ASSET_DIR "/fonts/DejaVuSans-Bold.ttf");
    std::shared_ptr<ui::Font> defaultFont = ui::Font::Load(PIECEMERE_ASSET_DIR "/fonts/DejaVuSans.ttf");

    // A player who chose English before: the changer's start does not depend on the machine.
    void SetUp() override {
        LocalizationFixture::SetUp();
        Preferences::Instance().SetString("Language", "en");
    }

    ui::Text& AddText(GameObject& parent, const std::string& name, const std::string& text,
                      bool localize = true) {
        // The size of 60 given here is what a refresh later captures as the upper limit for best
        // fit.
        ui::Text& t = ui::MakeText(parent, name, text, ui::Place::Center({400.0f, 100.0f}), 60);
        t.font = designFont;
        // Without the component the widget takes no part in a language switch; one test needs
        // exactly that.
        if (localize) {
            t.gameObject().AddComponent<LocalizationComponent>();
        }
        return t;
    }
    LocalizationChanger& AddChanger(GameObject* parent = nullptr) {
        GameObject& o = GameObject::Create("LocalizationChanger", parent ? &parent->transform() : nullptr);
        auto& changer = o.AddComponent<LocalizationChanger>();
        changer.LanguageFonts = {{"sr", serbianFont}};
        changer._DefaultFont = defaultFont;
        return changer;
    }
};

TEST_F(Widgets, ARefreshCapturesKeyFontAndSizeOnceAndWorksFromThem) {
    ui::Text* leave = nullptr;
    ui::Text* english = nullptr;
    Start([&] {
        GameObject& canvas = ui::MakeCanvas("Canvas");
        leave = &AddText(canvas, "Leave", "Leave");
        english = &AddText(canvas, "English", "Only English");
        AddChanger();
    });
    // No frame has run yet, so this switch is also the first refresh and captures the key, the
    // font and the size of each widget.
    Localization::SetLanguage("sr");
    EXPECT_EQ(leave->text, "Izađi");
    EXPECT_EQ(leave->font, serbianFont);
    EXPECT_TRUE(leave->bestFit);
    // The captured size of 60 becomes the upper limit, and the text may shrink down to 10 to fit a
    // longer translation.
    EXPECT_EQ(leave->bestFitMaxSize, 60);
    EXPECT_EQ(leave->bestFitMinSize, 10);
    // No Serbian text: the widget keeps its text, in the Serbian font.
    EXPECT_EQ(english->text, "Only English");
    EXPECT_EQ(english->font, serbianFont);

    // Later changes to the widget do not move the captured key or size.
    leave->fontSize = 30;
    Localization::SetLanguage("en");
    EXPECT_EQ(leave->text, "Leave");
    EXPECT_EQ(leave->font, defaultFont);  // no font for English: the changer's default
    EXPECT_EQ(leave->bestFitMaxSize, 60);
    auto* component = leave->gameObject().GetComponent<LocalizationComponent>();
    EXPECT_EQ(component->Key, "Leave");
    EXPECT_EQ(component->_originalSize, 60.0f);

    // Neither a language font nor a default: the font captured at the first refresh.
    LocalizationChanger::Instance()->_DefaultFont = nullptr;
    // The language is already "en". Setting it again still refreshes the widgets, which is how the
    // missing default takes effect.
    Localization::SetLanguage("en");
    EXPECT_EQ(leave->font, designFont);
}

TEST_F(Widgets, ACustomKeyIsNotTakenFromTheWidget) {
    ui::Text* text = nullptr;
    Start([&] {
        GameObject& canvas = ui::MakeCanvas("Canvas");
        text = &AddText(canvas, "Custom", "Exit now");
        auto* component = text->gameObject().GetComponent<LocalizationComponent>();
        // "Exit now" is no key in the table. Had the key been taken from the widget as usual, the
        // lookup would fail and the text would stay as it is.
        component->_CustomKey = true;
        component->Key = "Leave";
    });
    Localization::SetLanguage("sr");
    EXPECT_EQ(text->text, "Izađi");
}

TEST_F(Widgets, EnablingRefreshesOneFrameLaterUntilTheChangerIsRegisteredThenAtOnce) {
    // Replaces the "en" that SetUp stored, so the changer switches to Serbian on its own.
    Preferences::Instance().SetString("Language", "sr");
    ui::Text* early = nullptr;
    ui::Text* late = nullptr;
    Start([&] {
        GameObject& canvas = ui::MakeCanvas("Canvas");
        early = &AddText(canvas, "Early", "How to play");
        late = &AddText(canvas, "Late", "Leave");
        // Switched off before any frame runs, so this widget is first refreshed when it is enabled
        // below.
        late->gameObject().SetActive(false);
        // Created last on purpose: the widgets are enabled before there is a changer to ask.
        AddChanger();
    });
    // Created before the changer registered: nothing yet. One frame later the delayed refresh
    // runs, and the changer's Init sets the stored language.
    EXPECT_EQ(early->text, "How to play");
    Frames(1);
    EXPECT_EQ(Localization::LanguageKey(), "sr");
    EXPECT_EQ(early->text, "Kako se igra");
    // A widget shown later refreshes the moment it is enabled.
    late->gameObject().SetActive(true);
    EXPECT_EQ(late->text, "Izađi");
}

TEST_F(Widgets, ASwitchRefreshesTheSceneHiddenWidgetsAndTheSurvivingOverlays) {
    ui::Text* overlayText = nullptr;
    Start([&] {
        LocalizationChanger& changer = AddChanger();
        GameObject& overlayCanvas = ui::MakeCanvas("OverlayCanvas");
        // Placed below the changer, the overlay leaves the first scene together with it and
        // belongs to no later scene.
        overlayCanvas.transform().SetParent(&changer.transform());
        overlayText = &AddText(overlayCanvas, "Overlay", "Leave");
    });
    Frames(2);  // the changer is scene-surviving now
    ui::Text* hidden = nullptr;
    ui::Text* shown = nullptr;
    world->RegisterScene("Second", [&] {
        GameObject& canvas = ui::MakeCanvas("Canvas");
        shown = &AddText(canvas, "Shown", "How to play");
        GameObject& panel = ui::MakeRect(canvas, "Panel", ui::Place::Fill()).gameObject();
        hidden = &AddText(panel, "Hidden", "Leave");
        // Only the parent is switched off; the text itself stays active but is inactive in the
        // hierarchy.
        panel.SetActive(false);
    });
    world->LoadScene("Second");
    // The scene is loaded at the end of this frame, and its own first frame has not run when the
    // language is switched.
    Frames(1);
    ASSERT_EQ(world->activeSceneName(), "Second");
    Localization::SetLanguage("sr");
    EXPECT_EQ(shown->text, "Kako se igra");
    EXPECT_EQ(hidden->text, "Izađi");       // inactive objects are refreshed too
    // The overlay is not part of the active scene, so a refresh that walked only the scene would
    // miss it.
    EXPECT_EQ(overlayText->text, "Izađi");  // below the scene-surviving single instance
    Localization::SetLanguage("en");
    EXPECT_EQ(overlayText->text, "Leave");
    EXPECT_EQ(hidden->text, "Leave");
}

// A host for the one-frame relayout, as the shared game state is in the game.
class Host : public Component {};

TEST_F(Widgets, TheLayoutFollowsAtOnceAndItsFittersRestForOneFrame) {
    ui::Text* fitted = nullptr;
    ui::ContentSizeFitter* fitter = nullptr;
    ui::HorizontalLayoutGroup* surviving = nullptr;
    ui::HorizontalLayoutGroup* sceneRow = nullptr;
    Host* host = nullptr;
    Start([&] {
        host = &GameObject::Create("Shared").AddComponent<Host>();
        GameObject& canvas = ui::MakeCanvas("Canvas");
        fitted = &AddText(canvas, "Fitted", "How to play");
        fitter = &fitted->gameObject().AddComponent<ui::ContentSizeFitter>();
        // Ties the width of the rect to the text, so a changed width below proves that the layout
        // was recomputed.
        fitter->horizontalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
        sceneRow = &ui::MakeRect(canvas, "Row", ui::Place::Fill())
                        .gameObject()
                        .AddComponent<ui::HorizontalLayoutGroup>();
        LocalizationChanger& changer = AddChanger();
        // Sits on the changer itself, a single instance, whereas the row above belongs to an
        // ordinary canvas. The two groups are treated differently on a switch.
        surviving = &changer.gameObject().AddComponent<ui::HorizontalLayoutGroup>();
    });
    // The host is asked for through a function that reads a local of this test; TearDown clears it
    // again.
    Localization::SetRelayoutHost([&]() -> Component* { return host; });
    Frames(2);  // the start's own switch and its relayout
    // Measured in English after the layout has settled, as the value to compare with after the
    // switch.
    const float englishWidth = ui::EnsureRect(fitted->gameObject()).size().x;

    // The switch recomputes the layout before the fitter rests: its rect fits the new text.
    Localization::SetLanguage("sr");
    // No frame lies between the switch and this reading, so the new width comes from the switch
    // itself.
    EXPECT_NE(ui::EnsureRect(fitted->gameObject()).size().x, englishWidth);
    EXPECT_FALSE(fitter->enabled());
    EXPECT_FALSE(surviving->enabled());
    EXPECT_TRUE(sceneRow->enabled());  // only the groups below single instances rest
    // One frame brings back both the fitter and the group that were resting.
    Frames(1);
    EXPECT_TRUE(fitter->enabled());
    EXPECT_TRUE(surviving->enabled());

    // The relayout belongs to its host: without one it falls to the changer.
    Localization::SetRelayoutHost(nullptr);
    Localization::SetLanguage("en");
    EXPECT_FALSE(fitter->enabled());
    // The host component still exists but is no longer offered, so the one-frame rest has to end
    // through the changer.
    Frames(1);
    EXPECT_TRUE(fitter->enabled());
}

TEST_F(Widgets, ADynamicKeyShowsItsTextOrLeavesTheEnglishWording) {
    ui::Text* title = nullptr;
    ui::Text* plain = nullptr;
    Start([&] {
        GameObject& canvas = ui::MakeCanvas("Canvas");
        title = &AddText(canvas, "Title", "Leave");
        plain = &AddText(canvas, "Plain", "Leave", /*localize=*/false);
        AddChanger();
    });
    Localization::SetLanguage("sr");
    // The caller writes the English wording first and then names the key; if the current language
    // has no such text, that wording is what stays.
    title->text = "Only English";
    Localization::DynamicKey(*title, "Only English");
    EXPECT_EQ(title->text, "Only English");
    // The key is replaced although the lookup found nothing, so a later switch looks for the new
    // text.
    EXPECT_EQ(title->gameObject().GetComponent<LocalizationComponent>()->Key, "Only English");
    title->text = "How to play";
    Localization::DynamicKey(*title, "How to play");
    EXPECT_EQ(title->text, "Kako se igra");
    Localization::SetLanguage("en");
    EXPECT_EQ(title->text, "How to play");  // later switches follow the new key

    // Without the component there is nowhere to keep a key. The widget stays untouched and the
    // problem is logged.
    Localization::DynamicKey(*plain, "How to play");
    EXPECT_EQ(plain->text, "Leave");
    EXPECT_TRUE(LoggedContaining("has no LocalizationComponent"));
}

TEST(LocalizationAttach, OnlyTextsWithALatinLetterAreLocalized) {
    // This test uses no fixture, since neither a table nor a changer is involved. The canvas is
    // created without naming a world, so one has to exist first.
    World world;
    GameObject& canvas = ui::MakeCanvas("Canvas");
    struct Case {
        const char* text;
        bool localized;
    };
    // One letter anywhere is enough, as "3 stars" shows; a clock, a signed number and an empty
    // text are left alone.
    const Case cases[] = {{"Leave", true}, {"0:00", false}, {"+12", false}, {"", false}, {"3 stars", true}};
    for (const Case& c : cases) {
        ui::Text& t = ui::MakeText(canvas, "T", c.text, ui::Place::Fill());
        // Attach returns null when it declines, and the line below checks that it really added
        // nothing in that case.
        EXPECT_EQ(LocalizationComponent::Attach(t) != nullptr, c.localized) << c.text;
        EXPECT_EQ(t.gameObject().GetComponent<LocalizationComponent>() != nullptr, c.localized) << c.text;
    }
}

}  // namespace
}  // namespace pm
