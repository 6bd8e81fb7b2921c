// The language chosen at start: the stored one, else the desktop's, else English; and the
// language buttons of the settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "LocalizationFixture.h"
#include "localization/LanguageButton.h"
#include "localization/Localization.h"
#include "localization/LocalizationChanger.h"
#include "localization/LocalizationComponent.h"
#include "platform/core/GameObject.h"
#include "platform/io/Preferences.h"
#include "platform/services/Locale.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace pm {
namespace {

// Sets the locale variables the desktop reads for the life of the object (null: unset), then
// puts them back.
class LocaleEnvironment {
public:
    // Takes the values in the order LANG, LANGUAGE, LC_ALL, LC_MESSAGES. The two defaulted
    // parameters matter: leaving them out unsets LC_ALL and LC_MESSAGES, so a value from the
    // machine running the tests cannot override the LANG a test asks for.
    LocaleEnvironment(const char* lang, const char* language, const char* lcAll = nullptr,
                      const char* lcMessages = nullptr) {
        // Must stay in the same order as kNames, because one index picks both the name and its new
        // value.
        const char* values[] = {lang, language, lcAll, lcMessages};
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            const char* value = std::getenv(kNames[i]);
            // Copied into a string because the pointer from getenv may no longer be valid after
            // setenv changes the variable. An empty optional records "was unset", which is kept
            // apart from "was set to an empty string".
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            if (values[i]) {
                ::setenv(kNames[i], values[i], 1);
            } else {
                ::unsetenv(kNames[i]);
            }
        }
    }
    // Puts each variable back by its index in saved_. One that was absent is removed again rather
    // than set to an empty string, so code that tells the two apart sees the environment it had
    // before.
    ~LocaleEnvironment() {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i]) {
                ::setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                ::unsetenv(kNames[i]);
            }
        }
    }

private:
    static constexpr const char* kNames[] = {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"};
    // Holds one entry per name in kNames, in the same order, filled once by the constructor.
    std::vector<std::optional<std::string>> saved_;
};

// The environments a desktop session may hand over, read as gettext reads them.
TEST(Locale, PreferredLanguagesAsGettextReadsThem) {
    // The locale variables stand in their order of precedence, LC_ALL first. A null pointer means
    // unset, and `from` names the variable that decided, or is empty when none was set.
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* language;
        std::vector<std::string> codes;
        const char* from;
    };
    const Case cases[] = {
        {nullptr, nullptr, "sr_RS.UTF-8", nullptr, {"sr"}, "LANG"},
        {nullptr, nullptr, "SR_rs", nullptr, {"sr"}, "LANG"},
        {nullptr, nullptr, "sr_RS.UTF-8@latin", nullptr, {"sr"}, "LANG"},
        {nullptr, "sr_RS.UTF-8", "en_GB.UTF-8", nullptr, {"sr"}, "LC_MESSAGES"},
        {"de_DE.UTF-8", "sr_RS.UTF-8", "en_GB.UTF-8", nullptr, {"de"}, "LC_ALL"},
        {"", "", "sr_RS.UTF-8", nullptr, {"sr"}, "LANG"},  // empty counts as unset
        // LANGUAGE goes before the locale, every entry in order...
        {nullptr, nullptr, "en_GB.UTF-8", "de:sr_RS:en", {"de", "sr", "en"}, "LANGUAGE"},
        {"en_US.UTF-8", nullptr, nullptr, "sr", {"sr"}, "LANGUAGE"},
        {nullptr, nullptr, "C.UTF-8", "sr", {"sr"}, "LANGUAGE"},  // C.UTF-8 is not the C locale
        {nullptr, nullptr, "C.UTF-8", nullptr, {}, "LANG"},       // but names no language
        {nullptr, nullptr, "sr_RS.UTF-8", "::", {"sr"}, "LANG"},  // a list of nothing is no list
        // ...but the C locale, or no locale at all, ignores it: the program's own language.
        {nullptr, nullptr, "C", "sr", {}, "LANG"},
        {"POSIX", nullptr, "sr_RS.UTF-8", "sr", {}, "LC_ALL"},
        {nullptr, nullptr, nullptr, "sr", {}, ""},
        {nullptr, nullptr, nullptr, nullptr, {}, ""},
    };
    for (const Case& c : cases) {
        // Prints an unset variable without quotes, so a failure message tells it from one set to
        // an empty string.
        const auto show = [](const char* v) {
            return v ? "\"" + std::string(v) + "\"" : std::string("unset");
        };
        const std::string given = "LC_ALL " + show(c.lcAll) + ", LC_MESSAGES " + show(c.lcMessages) +
                                  ", LANG " + show(c.lang) + ", LANGUAGE " + show(c.language);
        // The lookup is passed in as a function, so these rows are read without touching the
        // process environment. A name other than the three compared here is answered with the
        // LANGUAGE value.
        const Locale::PreferredLanguages read =
            Locale::ReadPreferredLanguages([&](const char* name) -> const char* {
                // Made a std::string so that == compares the characters; on two plain char
                // pointers it would compare addresses.
                const std::string n = name;
                return n == "LC_ALL"        ? c.lcAll
                       : n == "LC_MESSAGES" ? c.lcMessages
                       : n == "LANG"        ? c.lang
                                            : c.language;
            });
        EXPECT_EQ(read.codes, c.codes) << given;
        EXPECT_EQ(read.from, c.from) << given;
    }
    // The session's own environment is read the same way.
    LocaleEnvironment env("en_GB.UTF-8", "sr_RS:en");
    // LANGUAGE wins over LANG here: sr_RS loses its country and gives sr, then en follows. The en
    // comes from the list and not from en_GB.
    EXPECT_EQ(Locale::PreferredLanguagesOfSession().codes, (std::vector<std::string>{"sr", "en"}));
}

// Each test sets up the environment and the preferences before it calls StartWithChanger, and then
// steps frames to see when the language arrives. The two pointers are null until the scene has
// been built, and they point into that scene, so they are good only as long as its world.
struct Changer : LocalizationFixture {
    ui::Text* text = nullptr;
    LocalizationChanger* changer = nullptr;

    void StartWithChanger() {
        Start([this] {
            GameObject& canvas = ui::MakeCanvas("Canvas");
            text = &ui::MakeText(canvas, "Title", "Leave", ui::Place::Fill());
            text->gameObject().AddComponent<LocalizationComponent>();
            changer = &GameObject::Create("LocalizationChanger").AddComponent<LocalizationChanger>();
            // Only English and Serbian are listed, so the tests can use de, fr or xx as languages
            // the game has no texts for. The last string of an entry is the key that ends up in
            // Localization and in the preferences.
            changer->_languageConversions = {{"English", "English", "en"}, {"Serbian", "Srpski", "sr"}};
        });
    }
};

TEST_F(Changer, AStoredLanguageIsSetOneFrameAfterStartWhateverTheDesktopSays) {
    // German is not in the table, so detection would end in English. Getting sr therefore shows
    // that the stored choice was used.
    LocaleEnvironment env("de_DE.UTF-8", nullptr);
    Preferences::Instance().SetString("Language", "sr");
    StartWithChanger();
    // Starting the scene alone loads no language; that takes the frame stepped next.
    EXPECT_TRUE(Localization::LanguageKey().empty());
    Frames(1);
    EXPECT_EQ(Localization::LanguageKey(), "sr");
    EXPECT_EQ(text->text, "Izađi");
    EXPECT_TRUE(Logged("Language: sr (the stored choice)"));  // nothing was detected
}

TEST_F(Changer, TheDesktopsLanguageIsSetOneFrameLaterAndStored) {
    LocaleEnvironment env("sr_RS.UTF-8", nullptr);
    StartWithChanger();
    Frames(1);
    EXPECT_TRUE(Logged("Language: sr (from LANG)"));
    // After the first frame the decision is already logged, but the key and the text on screen
    // have not changed yet. The second frame applies them.
    EXPECT_NE(Localization::LanguageKey(), "sr");
    EXPECT_EQ(text->text, "Leave");
    Frames(1);
    EXPECT_EQ(Localization::LanguageKey(), "sr");
    EXPECT_EQ(text->text, "Izađi");
    EXPECT_EQ(Preferences::Instance().GetString("Language"), "sr");  // later starts take it
}

// What the desktop asks for, what the game speaks and the line that says why. A language the
// table lists is set one frame after the detection; English, the fallback, at once.
TEST_F(Changer, TheDesktopsLanguageByTheTableWithTheReasonLogged) {
    // The first four fields follow the parameter order of LocaleEnvironment, not the order of
    // precedence used by the Case in the Locale test above.
    struct Case {
        const char* lang;
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* key;
        const char* logged;
    };
    // With LANGUAGE de:sr:en, de is passed over because the table lacks it, and sr is taken before
    // en. With de:fr nothing matches, and the Serbian LANG is not tried afterwards: the result is
    // English, and the log names both missing languages.
    const Case cases[] = {
        {"sr_RS.UTF-8", nullptr, nullptr, nullptr, "sr", "Language: sr (from LANG)"},
        {"en_GB.UTF-8", nullptr, nullptr, "sr_RS.UTF-8", "sr", "Language: sr (from LC_MESSAGES)"},
        {"sr_RS.UTF-8", nullptr, "en_US.UTF-8", nullptr, "en", "Language: en (from LC_ALL)"},
        {"en_GB.UTF-8", "de:sr:en", nullptr, nullptr, "sr", "Language: sr (from LANGUAGE)"},
        {"de_DE.UTF-8", nullptr, nullptr, nullptr, "en",
         "Language: en (LANG is de_DE.UTF-8: no texts in de)"},
        {"sr_RS.UTF-8", "de:fr", nullptr, nullptr, "en",
         "Language: en (LANGUAGE is de:fr: no texts in de, fr)"},
        {"C", "sr", nullptr, nullptr, "en", "Language: en (LANG is C)"},
        {"C.UTF-8", nullptr, nullptr, nullptr, "en", "Language: en (LANG is C.UTF-8)"},
        {nullptr, "sr", nullptr, nullptr, "en", "Language: en (none of LC_ALL, LC_MESSAGES, LANG is set)"},
    };
    for (const Case& c : cases) {
        const std::string given = std::string("LANG ") + (c.lang ? c.lang : "unset") + ", LANGUAGE " +
                                  (c.language ? c.language : "unset") + ", LC_ALL " +
                                  (c.lcAll ? c.lcAll : "unset") + ", LC_MESSAGES " +
                                  (c.lcMessages ? c.lcMessages : "unset");
        // Lives for one row only; its destructor restores the variables before the next row sets
        // its own.
        LocaleEnvironment env(c.lang, c.language, c.lcAll, c.lcMessages);
        // The row before stored its language, and a stored language is used without any detection,
        // so it has to go first.
        Preferences::Instance().DeleteAll();
        // Clears the key loaded by the previous row, which could otherwise satisfy the check below
        // when two rows expect the same language.
        Localization::Unload();
        logLines.clear();
        // Destroyed before the next one is made. With the assignment alone, the new World would be
        // constructed while the old one was still alive.
        world.reset();
        world = std::make_unique<World>();
        SingletonExecutionManager::Install(*world);
        StartWithChanger();
        // Two frames cover both timings: English is in place after the first, a detected table
        // language after the second.
        Frames(2);
        EXPECT_EQ(Localization::LanguageKey(), c.key) << given;
        EXPECT_EQ(Preferences::Instance().GetString("Language"), c.key) << given;
        EXPECT_TRUE(Logged(c.logged)) << given << ": " << (logLines.empty() ? "" : logLines.front());
    }
}

TEST_F(Changer, ANamedSystemLanguageIsMatchedByName) {
    StartWithChanger();
    // Replaced after the scene is built but before the first frame, which is early enough to be
    // used. The code xx matches no table entry, so sr can only come from the name "Serbian", the
    // first string of its entry.
    changer->deviceLanguage = [] { return DeviceLanguage{"Serbian", {{"xx"}, "LANG", "xx_XX"}}; };
    Frames(2);
    EXPECT_TRUE(Logged("Language: Serbian (the system language)"));
    EXPECT_EQ(Localization::LanguageKey(), "sr");
}

TEST_F(Changer, FontsByLanguageThenTheDefault) {
    StartWithChanger();
    auto serbian = std::make_shared<ui::Font>();
    auto fallback = std::make_shared<ui::Font>();
    changer->LanguageFonts = {{"sr", serbian}};
    EXPECT_EQ(changer->GetFont("sr"), serbian);
    // No entry for en and no default set yet: the answer is null, which callers have to expect.
    EXPECT_EQ(changer->GetFont("en"), nullptr);
    changer->_DefaultFont = fallback;
    EXPECT_EQ(changer->GetFont("en"), fallback);
}

TEST_F(Changer, LanguageButtonsMarkTheLanguageInUseAndSwitchOnTap) {
    // A stored language is applied within one frame, so English is in use before the settings
    // scene is built.
    Preferences::Instance().SetString("Language", "en");
    StartWithChanger();
    Frames(1);
    const Color active{0.2f, 0.6f, 0.6f, 1.0f}, inactive{0.0f, 0.0f, 0.0f, 0.0f};
    LanguageButton* en = nullptr;
    LanguageButton* sr = nullptr;
    // The builder captures en and sr by reference and fills them when the scene is loaded, so the
    // scene must be loaded while this test's locals still exist.
    world->RegisterScene("Settings", [&] {
        GameObject& canvas = ui::MakeCanvas("Canvas");
        for (const char* id : {"en", "sr"}) {
            ui::Image& outline = ui::MakeImage(canvas, id, ui::Place::Fill());
            auto& button = outline.gameObject().AddComponent<LanguageButton>();
            button.Language = id;
            button.OutlineImage = &outline;
            button.ActiveColor = active;
            button.DeactiveColor = inactive;
            (std::string(id) == "en" ? en : sr) = &button;
        }
    });
    world->LoadScene("Settings");
    Frames(2);
    EXPECT_EQ(LanguageButton::ActiveButton(), en);
    EXPECT_EQ(en->OutlineImage->color, active);
    EXPECT_EQ(sr->OutlineImage->color, inactive);

    // No frame is stepped after the tap: the active button, both outlines, the language key and
    // the stored preference all change within this call, unlike the delayed change at start.
    sr->OnClick();
    EXPECT_EQ(LanguageButton::ActiveButton(), sr);
    EXPECT_EQ(en->OutlineImage->color, inactive);
    EXPECT_EQ(sr->OutlineImage->color, active);
    EXPECT_EQ(Localization::LanguageKey(), "sr");
    EXPECT_EQ(Preferences::Instance().GetString("Language"), "sr");
}

}  // namespace
}  // namespace pm
