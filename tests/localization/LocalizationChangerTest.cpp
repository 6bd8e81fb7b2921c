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

// Sets the locale variables the desktop reads for the life of the object, then puts them back.
class LocaleEnvironment {
public:
    // Clears all the listed variables first, so a null argument means the variable is unset rather
    // than left as the machine had it.
    LocaleEnvironment(const char* lang, const char* language) {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // Copied into a string because the pointer from getenv may not outlive the changes
            // that follow. An absent value records that the variable was unset, which differs from
            // being set to nothing.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        if (lang) {
            ::setenv("LANG", lang, 1);
        }
        if (language) {
            ::setenv("LANGUAGE", language, 1);
        }
    }
    ~LocaleEnvironment() {
        // saved_ runs parallel to kNames: entry i holds the earlier value of kNames[i].
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i]) {
                ::setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                ::unsetenv(kNames[i]);
            }
        }
    }

private:
    // The two LC_ variables are never set by a test, but they are cleared so that the settings of
    // the machine cannot decide a result.
    static constexpr const char* kNames[] = {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"};
    std::vector<std::optional<std::string>> saved_;
};

TEST(Locale, TheFirstPreferredLanguageWithoutItsCountry) {
    struct Case {
        const char* lang;
        const char* language;
        const char* expected;
    };
    // "SR_rs" shows that the result is in lower case and that an encoding suffix is not required.
    // With nothing set the result is an empty string, not a default language.
    const Case cases[] = {
        {"sr_RS.UTF-8", nullptr, "sr"}, {"en_GB.UTF-8", "sr:en", "en"},  // LANG comes first
        {nullptr, "sr_RS:en", "sr"},    {"SR_rs", nullptr, "sr"},       {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so each case starts from the restored environment.
        LocaleEnvironment env(c.lang, c.language);
        EXPECT_EQ(Locale::PreferredLanguage(), c.expected)
            << (c.lang ? c.lang : "(no LANG)") << " / " << (c.language ? c.language : "(no LANGUAGE)");
    }
}

struct Changer : LocalizationFixture {
    ui::Text* text = nullptr;
    LocalizationChanger* changer = nullptr;

    void StartWithChanger() {
        // Both pointers refer to objects owned by the world, so they are valid only until that
        // world is reset.
        Start([this] {
            GameObject& canvas = ui::MakeCanvas("Canvas");
            text = &ui::MakeText(canvas, "Title", "Leave", ui::Place::Fill());
            text->gameObject().AddComponent<LocalizationComponent>();
            changer = &GameObject::Create("LocalizationChanger").AddComponent<LocalizationChanger>();
            // Assigned after AddComponent, and so after the creation step of the changer; the
            // table is there when a later frame looks up the language.
            changer->_languageConversions = {{"English", "English", "en"}, {"Serbian", "Srpski", "sr"}};
        });
    }
};

TEST_F(Changer, AStoredLanguageIsSetOneFrameAfterStartWhateverTheDesktopSays) {
    LocaleEnvironment env("de_DE.UTF-8", nullptr);
    // Stored before the changer exists. "de" is not in the table of conversions, so falling back
    // to the desktop would end in English, not Serbian.
    Preferences::Instance().SetString("Language", "sr");
    StartWithChanger();
    EXPECT_TRUE(Localization::LanguageKey().empty());
    Frames(1);
    EXPECT_EQ(Localization::LanguageKey(), "sr");
    EXPECT_EQ(text->text, "Izađi");
    EXPECT_FALSE(LoggedContaining("Language: "));  // nothing was detected
}

TEST_F(Changer, TheDesktopsLanguageIsSetOneFrameLaterAndStored) {
    LocaleEnvironment env("sr_RS.UTF-8", nullptr);
    StartWithChanger();
    Frames(1);
    EXPECT_TRUE(Logged("Language: sr"));
    // The first frame only detects and logs. The switch and the stored preference follow in the
    // second, unlike a stored language, which needs one frame in all.
    EXPECT_NE(Localization::LanguageKey(), "sr");
    EXPECT_EQ(text->text, "Leave");
    Frames(1);
    EXPECT_EQ(Localization::LanguageKey(), "sr");
    EXPECT_EQ(text->text, "Izađi");
    EXPECT_EQ(Preferences::Instance().GetString("Language"), "sr");  // later starts take it
}

TEST_F(Changer, ALanguageTheTableDoesNotListIsEnglishAtOnce) {
    // The "C" locale names no language, so the logged line ends after the space.
    const std::pair<const char*, const char*> cases[] = {{"de_DE.UTF-8", "Language: de"},
                                                         {"C.UTF-8", "Language: "}};
    for (const auto& [lang, logged] : cases) {
        LocaleEnvironment env(lang, nullptr);
        // SetUp runs once per test, so the loop renews the state itself. Without this line the
        // "en" stored by the first case would be used in the second and nothing would be detected.
        Preferences::Instance().DeleteAll();
        Localization::Unload();
        logLines.clear();
        // Reset first so that the old world is gone before the new one is constructed; a plain
        // assignment would construct the new one while the old one still lived.
        world.reset();
        world = std::make_unique<World>();
        SingletonExecutionManager::Install(*world);
        StartWithChanger();
        Frames(1);
        EXPECT_EQ(Localization::LanguageKey(), "en") << lang;
        EXPECT_EQ(Preferences::Instance().GetString("Language"), "en") << lang;
        EXPECT_TRUE(Logged(logged)) << lang << ": " << (logLines.empty() ? "" : logLines.front());
    }
}

TEST_F(Changer, ANamedSystemLanguageIsMatchedByName) {
    StartWithChanger();
    // Replaced before the first frame, which is when detection runs. The code "xx" matches no
    // entry, so "sr" can only come from the name.
    changer->deviceLanguage = [] { return DeviceLanguage{"Serbian", "xx"}; };
    Frames(2);
    EXPECT_TRUE(Logged("Language: Serbian"));
    EXPECT_EQ(Localization::LanguageKey(), "sr");
}

TEST_F(Changer, FontsByLanguageThenTheDefault) {
    StartWithChanger();
    auto serbian = std::make_shared<ui::Font>();
    auto fallback = std::make_shared<ui::Font>();
    changer->LanguageFonts = {{"sr", serbian}};
    EXPECT_EQ(changer->GetFont("sr"), serbian);
    // No entry for "en" and no default yet, so there is no font at all; the default set below is
    // consulted only when a language has no entry.
    EXPECT_EQ(changer->GetFont("en"), nullptr);
    changer->_DefaultFont = fallback;
    EXPECT_EQ(changer->GetFont("en"), fallback);
}

TEST_F(Changer, LanguageButtonsMarkTheLanguageInUseAndSwitchOnTap) {
    Preferences::Instance().SetString("Language", "en");
    StartWithChanger();
    Frames(1);
    const Color active{0.2f, 0.6f, 0.6f, 1.0f}, inactive{0.0f, 0.0f, 0.0f, 0.0f};
    LanguageButton* en = nullptr;
    LanguageButton* sr = nullptr;
    // The builder writes to en and sr by reference, and runs while the test is still waiting in
    // Frames below.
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
    // The scene is loaded at the end of the first frame, so the buttons get their first full frame
    // in the second.
    Frames(2);
    EXPECT_EQ(LanguageButton::ActiveButton(), en);
    EXPECT_EQ(en->OutlineImage->color, active);
    EXPECT_EQ(sr->OutlineImage->color, inactive);

    // No frame follows: the marks, the language and the stored preference all change within the
    // click.
    sr->OnClick();
    EXPECT_EQ(LanguageButton::ActiveButton(), sr);
    EXPECT_EQ(en->OutlineImage->color, inactive);
    EXPECT_EQ(sr->OutlineImage->color, active);
    EXPECT_EQ(Localization::LanguageKey(), "sr");
    EXPECT_EQ(Preferences::Instance().GetString("Language"), "sr");
}

}  // namespace
}  // namespace pm
