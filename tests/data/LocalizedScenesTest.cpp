// Every text the game's scenes show, in both languages of the shipped table: each one is looked
// up, each key is in both languages, each text is shown in the chosen one and fits its place at
// the phone and the desktop window sizes; a switch refreshes every text on screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "MenuWorld.h"
#include "board/BoardLayout.h"
#include "data/Scenes.h"
#include "framework/PersonalUtility.h"
#include "framework/SingletonExecutionManager.h"
#include "localization/LanguageButton.h"
#include "localization/Localization.h"
#include "localization/LocalizationComponent.h"
#include "localization/Notices.h"
#include "localization/TextExtractor.h"
#include "menu/Catalogue.h"
#include "menu/MainMenu.h"
#include "menu/ReferenceHolder.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataFolder.h"
#include "platform/io/Preferences.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSelectable.h"
#include "platform/ui/UiText.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

using Table = std::map<std::string, std::map<std::string, std::string>>;

// Reads the shipped localization file into a map of language to key to text. Any break in the file
// stops the calling test with an exception: parse throws on a missing or malformed file, at on an
// absent TextDictionary, and get on a value that is not a string.
Table ShippedTable() {
    std::ifstream in(std::filesystem::path(PIECEMERE_ASSET_DIR) / "localization.json");
    const nlohmann::json document = nlohmann::json::parse(in);
    return document.at("TextDictionary").get<Table>();
}

// Walks from the object's own transform up to the root, so it holds for the button itself and for
// anything nested at any depth under it. Words uses it to leave those texts out of the language
// checks.
bool UnderLanguageButton(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        if (t->gameObject().GetComponent<LanguageButton>()) {
            return true;
        }
    }
    return false;
}

TEST(ShippedTable, BothLanguagesHoldTheSameKeysWithTexts) {
    const Table table = ShippedTable();
    // Must stop the test here when a language is absent, since the at calls below would throw.
    ASSERT_TRUE(table.count("en") && table.count("sr"));
    std::set<std::string> en, sr;
    for (const auto& [key, text] : table.at("en")) {
        en.insert(key);
        // An English sentence serves as the lookup key, so code can pass the sentence itself and
        // get the same words back in English.
        EXPECT_EQ(text, key) << "the English text is its own key";
    }
    for (const auto& [key, text] : table.at("sr")) {
        sr.insert(key);
        EXPECT_FALSE(text.empty()) << key;
    }
    // The loops look at each language alone. Comparing the two sets is what catches a key that
    // only one of them has.
    EXPECT_EQ(en, sr);
}

// Every message code shows the player (the info box, the menu's notice), and every refusal of a
// board, has a text in both languages.
TEST(ShippedTable, EveryNoticeIsInBothLanguages) {
    const Table table = ShippedTable();
    std::vector<std::string_view> keys(Notices::kAll.begin(), Notices::kAll.end());
    // Each row is a width, a height and a number across that BoardRefusalNotice is expected to
    // refuse. The notices it returns join the fixed list, so they are looked up below by the same
    // loop.
    const struct {
        int w, h, across;
    } boards[] = {{0, 10, 4}, {8, 8, 5}, {4000, 10, 8}, {14, 8192, 4}, {400, 8192, 4}, {1200, 1100, 60}};
    for (const auto& b : boards) {
        const std::optional<std::string_view> notice = BoardRefusalNotice(b.w, b.h, b.across, true);
        EXPECT_TRUE(notice) << b.w << " x " << b.h << " at " << b.across << " across is not refused";
        // value_or lets the loop go on to the remaining boards after one that is not refused;
        // reading the empty optional directly would be undefined.
        keys.push_back(notice.value_or(""));
    }
    for (const std::string_view key : keys) {
        for (const char* language : {"en", "sr"}) {
            // The map is keyed by std::string and its default ordering does not accept a
            // string_view, hence the conversion.
            EXPECT_TRUE(table.at(language).count(std::string(key))) << language << " lacks \"" << key << "\"";
        }
    }
}

// Fixture whose parameter is a language, a window width and a window height. A test stores the
// language as a preference, loads Splash, steps frames until the menu is up, and then calls
// CheckShownTexts after each change of what is on screen. Show does that for panels it switches on
// by hand, PlayFirstPicture for those reached through the menu's own handlers.
struct LocalizedScenes : ::testing::TestWithParam<std::tuple<std::string, int, int>>, MenuWorld {
    // One frame is a sixtieth of a second, so Frames(30) stands for half a second of play.
    static constexpr float kDt = 1.0f / 60.0f;
    // Loaded afresh for each test and left non-const, because the checks read it with operator[].
    Table table = ShippedTable();

    void SetUp() override {
        // Only the window size is used here. The language is left to the test, which writes the
        // preference before loading its first scene.
        OpenMenuWorld("pm-scenes-loc", std::get<1>(GetParam()), std::get<2>(GetParam()), false);
    }
    void TearDown() override { CloseMenuWorld(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world->Frame(kDt);
        }
    }
    // The path must name an object that exists, because the result is dereferenced; a failed
    // lookup reports the path.
    GameObject& At(const std::string& path) {
        GameObject* o = world->FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // Fires the click event directly, so neither the pointer nor what lies over the button plays a
    // part. The object must carry a Button.
    void Tap(const std::string& path) { At(path).GetComponent<ui::Button>()->onClick.Invoke(); }

    // Every text of the active scene that holds a word, shown ones and hidden ones.
    std::vector<ui::Text*> Words() {
        std::vector<ui::Text*> out;
        // A text without a Latin letter, such as a bare number, needs no translation and is passed
        // over. Hidden texts are kept, so that the caller can still require a localization
        // component on them.
        for (ui::Text* t : PersonalUtility::FindComponentsInScene<ui::Text>()) {
            if (TextExtractor::HasLatinLetter(t->text) && !UnderLanguageButton(t->gameObject())) {
                out.push_back(t);
            }
        }
        return out;
    }

    // Each shown text: localized, its key in both tables, the chosen language's text, in a size
    // that fits its rect and is no less than half the designed one.
    // Returns how many shown texts were checked.
    int CheckShownTexts(const std::string& language, const std::string& where) {
        // Rect sizes are only current after a layout pass, and panels have often just been
        // switched on when this is called.
        ui::Canvas::UpdateAllCanvases();
        // The first root canvas gives the scale for all the texts checked, so at least one root
        // canvas must exist.
        const float scale = ui::Canvas::RootCanvases().front()->scaleFactor();
        int checked = 0;
        for (ui::Text* t : Words()) {
            const std::string label = where + ": \"" + t->text + "\" (" + t->gameObject().name() + ")";
            auto* component = t->gameObject().GetComponent<LocalizationComponent>();
            // Tested before visibility, so a hidden text without the component fails too. The
            // continue below then keeps the null pointer from being used.
            EXPECT_NE(component, nullptr) << label << " is not localized";
            if (!component) {
                continue;
            }
            // A text under an inactive parent is neither measured nor counted; it gets its turn
            // when its panel is shown.
            if (!t->gameObject().activeInHierarchy()) {
                continue;
            }
            ++checked;
            // Before its first refresh a text's key is still its own text.
            const std::string key = component->_originalTextSaved ? component->Key : t->text;
            // Both tables are asked with count before the operator[] below, because operator[]
            // inserts an empty text for a key it does not find.
            EXPECT_TRUE(table["en"].count(key)) << label << ": no English entry";
            EXPECT_TRUE(table["sr"].count(key)) << label << ": no Serbian entry";
            EXPECT_EQ(t->text, table[language][key]) << label;

            const glm::vec2 size = ui::EnsureRect(t->gameObject()).size();
            // The chosen size is in canvas units and becomes whole pixels for layout: 20 at a
            // scale of 1.5 gives 30. The lower bound of 1 keeps a tiny size from rounding to zero.
            const int chosen = t->ChooseFontSize(size, scale);
            const int px = std::max(1, static_cast<int>(std::lround(chosen * scale)));
            // Zero stands for no wrapping. Otherwise the wrap width is the pixel width rounded to
            // the nearest whole one: 100.4 units at a scale of 1.5 are 150.6 pixels, so lines wrap
            // at 151.
            const int wrapPx = t->wordWrap ? static_cast<int>(std::floor(size.x * scale + 0.5f)) : 0;
            const ui::TextLayout layout = ui::LayOutText(t->text, t->font ? *t->font : *ui::Font::Default(),
                                                         t->bold, px, wrapPx, t->lineSpacing);
            // The half pixel of tolerance matches the rounding of the wrap width. In the example
            // of 150.6 pixels the limit is 151.1, so a line that fills all 151 still passes.
            EXPECT_LE(layout.widthPx, size.x * scale + 0.5f) << label << " overflows its width";
            EXPECT_LE(layout.heightPx, size.y * scale + 0.5f) << label << " overflows its height";
            // Doubling the chosen size avoids integer division, which would round the limit down.
            // For a designed size of 25, a chosen 13 passes with 26 and 12 fails with 24.
            EXPECT_GE(chosen * 2, static_cast<int>(component->_originalSize))
                << label << " shrinks below half size";
        }
        // Callers compare this with zero, so that a screen with nothing on it cannot pass by
        // having no text to check.
        return checked;
    }

    // Through the menu's panels to a game, checking each panel's texts on the way: a category with
    // its coin lock, a picture, the selected-picture panel, the shape panel.
    void PlayFirstPicture(const std::string& language) {
        MainMenu* menu = MainMenu::Instance();
        // A failed ASSERT leaves only this helper, not the test. The callers therefore assert
        // afterwards that GameScene is the active scene.
        ASSERT_NE(menu, nullptr);
        ASSERT_GE(menu->categoryButtons.size(), 2u);
        // Visits the first locked category only and steps back to the grid, so the walk below
        // starts from there. With no locked category the loop does nothing and the walk goes on.
        for (CategoryButton* button : menu->categoryButtons) {
            if (button->CategoryData->locked) {
                button->Tap();
                Frames(1);
                CheckShownTexts(language, "a locked category");
                button->ReturnToCategories();
                Frames(1);
                break;
            }
        }
        menu->categoryButtons.front()->Tap();
        Frames(1);
        EXPECT_GT(CheckShownTexts(language, "a category"), 0);
        auto* content = ReferenceHolder::Instance()->RegularPictureScroll->Content;
        ASSERT_GT(content->transform().childCount(), 0);
        // The first picture is opened by calling its click handler, so where it stands in the
        // scrolled list does not matter.
        content->transform()
            .GetChild(0)
            ->gameObject()
            .GetComponent<ScrollImageItem>()
            ->OnPointerClick_Handler();
        // Half a second lets the panel change finish before texts are measured.
        Frames(30);
        EXPECT_GT(CheckShownTexts(language, "the selected picture"), 0);
        menu->ActivatePickAPuzzleType();
        Frames(30);
        EXPECT_GT(CheckShownTexts(language, "the shape panel"), 0);
        // The last step leaves the menu; the frames after it give the game scene time to load.
        menu->StartGameButton();
        Frames(30);
    }

    // Switches a panel on by hand, checks it and switches it off, so that the next panel is not
    // measured with this one open. The panel's parents must already be active, or its texts count
    // as hidden. The check covers the whole scene, so texts still visible around the panel are
    // checked again.
    void Show(const std::string& path, const std::string& language) {
        GameObject& o = At(path);
        o.SetActive(true);
        EXPECT_GT(CheckShownTexts(language, path), 0) << path;
        o.SetActive(false);
    }
};

TEST_P(LocalizedScenes, EveryTextIsShownInTheChosenLanguageAndFits) {
    const std::string language = std::get<0>(GetParam());
    // Stored before Splash loads, because the start-up that follows picks the language from it.
    Preferences::Instance().SetString("Language", language);
    world->LoadSceneNow("Splash");
    // No frame has run yet, so the splash texts are still English even when the parameter is
    // Serbian.
    EXPECT_GT(CheckShownTexts("en", "Splash, before the language is chosen"), 0);
    Frames(3);
    ASSERT_EQ(world->activeSceneName(), "MainMenu");
    EXPECT_GT(CheckShownTexts(language, "MainMenu"), 0);
    Show("Canvas/SettingsScreen", language);
    Show("Canvas/ChangeBackgroundPanel", language);
    // These two pages are not on show when the menu opens, so each is switched on in turn.
    for (const char* page : {"InProgress", "Imported"}) {
        Show(std::string("Canvas/SafeArea/Browse/Pages/") + page, language);
    }
    Show("Canvas/DeleteConfirmation", language);

    for (const char* popup : {"ExitConfirm", "NotEnoughCoins", "UnlockPanel", "ContinueSolvingPanel"}) {
        Show(std::string("Canvas/SafeArea/") + popup, language);
    }
    PlayFirstPicture(language);
    ASSERT_EQ(world->activeSceneName(), "GameScene");
    // The count is not required to be positive here: the game view may show no words until a panel
    // opens.
    CheckShownTexts(language, "GameScene");
    for (const char* panel : {"Tutorial", "ExitPanel", "LockTutorial", "PreviewPanel", "GameOver",
                              "NotEnoughSpacePopup", "NotEnoughSpacePopupNoBack"}) {
        Show(std::string("Canvas/SafeArea/") + panel, language);
    }
}

TEST_P(LocalizedScenes, ALanguageButtonRefreshesEveryTextOnScreenAndTheNextScene) {
    const std::string language = std::get<0>(GetParam());
    // The switch goes from the parameter's language to the other one, so the suite covers both
    // directions.
    const std::string other = language == "en" ? "sr" : "en";
    Preferences::Instance().SetString("Language", language);
    world->LoadSceneNow("Splash");
    Frames(3);
    Tap("Canvas/SafeArea/TopBar/SettingsButton");
    Frames(20);
    // The button is named after the language code, so for an English start the path holds
    // Language_sr.
    Tap("Canvas/SettingsScreen/Card/Rows/LanguageRow/Languages/Language_" + other + "/Button");
    // No frame runs between the tap and this check, so the click itself must have refreshed the
    // texts.
    EXPECT_GT(CheckShownTexts(other, "MainMenu after the switch"), 0);
    // The choice must be stored as well, or the next start would return to the old language.
    EXPECT_EQ(Preferences::Instance().GetString("Language"), other);
    Frames(1);
    // The panels and the scene opened from here on are first shown after the switch, so they test
    // that new texts take the new language too.
    PlayFirstPicture(other);
    ASSERT_EQ(world->activeSceneName(), "GameScene");
    CheckShownTexts(other, "GameScene after the switch");
    Show("Canvas/SafeArea/ExitPanel", other);
    // The shared info box follows a switch too.
    PersistantData::Instance()->InfoBox("Successfully saved!");
    ui::Text* info = PersistantData::Instance()->infoText.get();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text, table[other]["Successfully saved!"]);
    // Changes the language without calling InfoBox again. The text can only follow if its
    // component kept the original key, since the words on screen are by now the translated ones.
    Localization::SetLanguage(language);
    EXPECT_EQ(info->text, table[language]["Successfully saved!"]);
}

// The settings' list of keys and mouse actions: every line in the chosen language, in a size
// that fits, inside its card, at every window size the game is played at.
using ShortcutList = LocalizedScenes;

TEST_P(ShortcutList, FitsItsCardInBothLanguagesAtEverySize) {
    const std::string language = std::get<0>(GetParam());
    Preferences::Instance().SetString("Language", language);
    world->LoadSceneNow("Splash");
    Frames(3);
    ASSERT_EQ(world->activeSceneName(), "MainMenu");
    GameObject& settings = At("Canvas/SettingsScreen");
    // The shortcuts panel is a child of the settings screen, so its texts count as shown only
    // while the parent is active.
    settings.SetActive(true);
    Show("Canvas/SettingsScreen/ShortcutsPanel", language);
    GameObject& panel = At("Canvas/SettingsScreen/ShortcutsPanel");
    // Show left the panel switched off, so it goes on again for the geometry checks, and the
    // layout pass has to come after that.
    panel.SetActive(true);
    ui::Canvas::UpdateAllCanvases();
    // Card, screen and text bounds are all taken in canvas units, so they compare directly at
    // every window size; the half unit of slack absorbs rounding.
    const ui::RectF card = ui::EnsureRect(At("Canvas/SettingsScreen/ShortcutsPanel/Card")).canvasBounds();
    const ui::RectF screen = ui::EnsureRect(At("Canvas")).canvasBounds();
    EXPECT_GE(card.y, screen.y - 0.5f) << "the card runs off the screen";
    EXPECT_LE(card.y + card.h, screen.y + screen.h + 0.5f) << "the card runs off the screen";
    GameObject& lines = At("Canvas/SettingsScreen/ShortcutsPanel/Card/Lines");
    int texts = 0;
    // A line must lie within the card on all four sides. Fitting its own rect, which Show has
    // checked, does not prove that, as the rect itself could stick out.
    for (ui::Text* t : lines.GetComponentsInChildren<ui::Text>()) {
        ++texts;
        const ui::RectF r = ui::EnsureRect(t->gameObject()).canvasBounds();
        EXPECT_TRUE(r.x >= card.x - 0.5f && r.y >= card.y - 0.5f && r.x + r.w <= card.x + card.w + 0.5f &&
                    r.y + r.h <= card.y + card.h + 0.5f)
            << "\"" << t->text << "\" lies outside its card";
    }
    // Each key and mouse action of the game has its line.
    EXPECT_EQ(texts, 23);
    panel.SetActive(false);
    settings.SetActive(false);
}

// The alias gives the list test its own suite name, so it can run at more sizes than the other
// tests: four windows in two languages make eight runs.
INSTANTIATE_TEST_SUITE_P(LanguagesAndWindows, ShortcutList,
                         ::testing::Values(std::make_tuple("en", 360, 640), std::make_tuple("sr", 360, 640),
                                           std::make_tuple("en", 540, 960), std::make_tuple("sr", 540, 960),
                                           std::make_tuple("en", 1280, 720), std::make_tuple("sr", 1280, 720),
                                           std::make_tuple("en", 1920, 1080),
                                           std::make_tuple("sr", 1920, 1080)),
                         [](const auto& info) {
                             // Names a run after its parameters, as en_360x640. The test framework
                             // accepts only letters, digits and underscores here, and each name
                             // must be unique.
                             return std::get<0>(info.param) + "_" + std::to_string(std::get<1>(info.param)) +
                                    "x" + std::to_string(std::get<2>(info.param));
                         });

// The long walks through the scenes run at one portrait and one landscape window in each language,
// four runs for each test.
INSTANTIATE_TEST_SUITE_P(LanguagesAndWindows, LocalizedScenes,
                         ::testing::Values(std::make_tuple("en", 540, 960), std::make_tuple("en", 1280, 720),
                                           std::make_tuple("sr", 540, 960), std::make_tuple("sr", 1280, 720)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::to_string(std::get<1>(info.param)) +
                                    "x" + std::to_string(std::get<2>(info.param));
                         });

}  // namespace
}  // namespace pm
