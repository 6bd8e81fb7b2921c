// Text: line breaking, best fit, rendering into a cached texture at the screen's pixel size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include <sstream>

#include "UiTestSupport.h"
#include "platform/ui/UiText.h"

namespace pm::test {
namespace {

using ui::Font;
using ui::LayOutText;
using ui::Text;
using ui::TextLayout;

// The words are separated by single spaces with none at either end. The wrapping test relies on
// this when it rebuilds the sentence by putting one space between lines.
const std::string kSentence =
    "Pick a picture, choose how many pieces it is cut into, and drop every piece next to its neighbours";

// Measures with a wrap width of 0, which the tests here use to mean no wrapping, so the result is
// the natural width of the string on one line.
int WidthOf(const std::string& s, int sizePx) {
    return LayOutText(s, *Font::Default(), false, sizePx, 0).widthPx;
}

// The game's own copy of a font first, else the system's (the installed game ships none).
TEST(FontFile, TheAssetFoldersCopyThenTheSystemsThenTheAssetPathForTheError) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("pm-fontfile-" + std::to_string(::getpid()));
    // Clears whatever an earlier run with the same process id may have left, since a stray font
    // file would change which path is found.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "assets" / "fonts");
    std::filesystem::create_directories(root / "system");
    // Own.ttf goes into both folders, so finding it under assets proves precedence and not mere
    // presence. Shared.ttf exists only in the system folder, and None.ttf in neither. Each
    // temporary stream closes at the end of its statement, so the files are on disk before the
    // lookups.
    std::ofstream(root / "assets" / "fonts" / "Own.ttf") << "x";
    std::ofstream(root / "system" / "Own.ttf") << "x";
    std::ofstream(root / "system" / "Shared.ttf") << "x";
    EXPECT_EQ(ui::FontFile("Own.ttf", root / "assets", root / "system"),
              root / "assets" / "fonts" / "Own.ttf");
    EXPECT_EQ(ui::FontFile("Shared.ttf", root / "assets", root / "system"), root / "system" / "Shared.ttf");
    EXPECT_EQ(ui::FontFile("None.ttf", root / "assets", root / "system"),
              root / "assets" / "fonts" / "None.ttf");
    // Reached even after a failed lookup, because the checks above are EXPECT and not ASSERT.
    std::filesystem::remove_all(root);
    // The faces the game uses, where fonts-dejavu-core puts them (scripts/setup installs it).
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(ui::kSystemFontFolder) / face))
            << face;
    }
}

TEST(UiTextLayoutTest, WrapsGreedilyBetweenWordsWithinTheWidth) {
    int widestWord = 0;
    std::istringstream words(kSentence);
    for (std::string w; words >> w;) {
        widestWord = std::max(widestWord, WidthOf(w, 32));
    }
    // Every word fits on a line of its own at these widths, so breaks fall only between words.
    for (int wrap : {widestWord, widestWord + 37, 2 * widestWord, 2000}) {
        const TextLayout l = LayOutText(kSentence, *Font::Default(), false, 32, wrap);
        std::string joined;
        for (std::size_t i = 0; i < l.lines.size(); ++i) {
            const std::string& line = l.lines[i].text;
            EXPECT_LE(l.lines[i].widthPx, wrap) << "wrap " << wrap << " line '" << line << "'";
            // A line measured alone has the same width, so the reported width counts no space left
            // over from the break.
            EXPECT_EQ(l.lines[i].widthPx, WidthOf(line, 32)) << line;
            if (i + 1 < l.lines.size()) {
                // Greedy: the next line's first word would not have fitted on this one.
                const std::string next = l.lines[i + 1].text;
                // When the next line is a single word, find returns npos and substr takes the
                // whole line.
                const std::string firstWord = next.substr(0, next.find(' '));
                EXPECT_GT(WidthOf(line + " " + firstWord, 32), wrap)
                    << "wrap " << wrap << " after '" << line << "'";
            }
            // Puts back the one space each break consumed. The rebuilt string then equals the
            // sentence only if no word was lost, repeated or moved.
            joined += (i ? " " : "") + line;
        }
        EXPECT_EQ(joined, kSentence) << "wrap " << wrap;
        EXPECT_GT(l.heightPx, 0);
    }
    EXPECT_EQ(LayOutText(kSentence, *Font::Default(), false, 32, 2000).lines.size(), 1u);
}

TEST(UiTextLayoutTest, BreaksOverlongWordsAndKeepsNewlines) {
    const std::string word = "Ünterschiedlichkeitsgrundsätze";  // multi-byte letters too
    const TextLayout l = LayOutText("a\n\n" + word, *Font::Default(), true, 40, 180);
    // "a", the empty line and at least two pieces of the long word. It must be an ASSERT, because
    // the lines are indexed next.
    ASSERT_GE(l.lines.size(), 4u);
    EXPECT_EQ(l.lines[0].text, "a");
    EXPECT_EQ(l.lines[1].text, "");
    std::string rebuilt;
    for (std::size_t i = 2; i < l.lines.size(); ++i) {
        EXPECT_LE(l.lines[i].widthPx, 180);
        // Joined with nothing between the pieces, so an added hyphen or a letter cut in the middle
        // of its bytes would show up as a difference.
        rebuilt += l.lines[i].text;
    }
    EXPECT_EQ(rebuilt, word) << "pieces split between characters, never inside one";
    // Each line but one adds a line skip and the remaining one its full height: five lines give
    // four skips plus the height of a lone "a". The empty line counts like the others.
    EXPECT_EQ(l.heightPx, l.lineSkipPx * (static_cast<int>(l.lines.size()) - 1) +
                              LayOutText("a", *Font::Default(), true, 40, 0).heightPx);
}

class UiTextTest : public UiWorldTest {
protected:
    Text& MakeText(glm::vec2 size, const std::string& s) {
        ui::Canvas& canvas = MakeCanvas();
        ui::UiRect& r = Box(canvas.gameObject(), "Text", {0, 0}, size);
        Text& t = r.gameObject().AddComponent<Text>();
        t.text = s;
        return t;
    }
    // Measures independently of ChooseFontSize, wrapping at the box's width in whole pixels, with
    // half a pixel of slack on both sides.
    bool Fits(const Text& t, int size, glm::vec2 box) {
        const TextLayout l = LayOutText(t.text, *Font::Default(), t.bold, size, static_cast<int>(box.x));
        return l.widthPx <= box.x + 0.5f && l.heightPx <= box.y + 0.5f;
    }
};

TEST_F(UiTextTest, BestFitPicksTheLargestSizeThatFits) {
    struct Case {
        const char* what;
        std::string text;
        glm::vec2 box;
        int expectAtMost;  // 0: no bound beyond the range
    };
    const Case cases[] = {
        {"a sentence in a wide box", kSentence, {600, 180}, 0},
        {"a sentence in a tall box", kSentence, {240, 900}, 0},
        {"a short word reaches the largest size", "Hi", {600, 300}, 120},
        {"too much text stays at the smallest size", kSentence + kSentence + kSentence, {100, 40}, 10},
    };
    for (const Case& c : cases) {
        Text& t = MakeText(c.box, c.text);
        t.bestFit = true;
        t.bestFitMinSize = 10;
        t.bestFitMaxSize = 120;
        // At scale 1 a font unit is a pixel, so the chosen size can go straight into Fits.
        const int s = t.ChooseFontSize(c.box, 1.0f);
        ASSERT_GE(s, 10) << c.what;
        ASSERT_LE(s, 120) << c.what;
        // The capped cases are checked by exact size only. At 10 the long text may still overflow
        // its box, and at 120 the next size up lies outside the allowed range even if it would
        // fit.
        if (c.expectAtMost != 0) {
            EXPECT_EQ(s, c.expectAtMost) << c.what;
            continue;
        }
        EXPECT_TRUE(Fits(t, s, c.box)) << c.what << " at " << s;
        // One size larger must fail, which shows that the search did not stop early.
        EXPECT_FALSE(Fits(t, s + 1, c.box)) << c.what << " at " << s + 1;
        t.SetEnabled(false);
    }
}

TEST_F(UiTextTest, RendersOnceUntilTheTextChangesAndPlacesTheBlockByAlignment) {
    Text& t = MakeText({600, 200}, "__");
    t.fontSize = 50;
    t.alignment = ui::TextAnchor::LowerRight;
    // Centred on the origin with y up, so it spans -300 to 300 by -100 to 100 and its lower right
    // corner is (300, -100).
    const ui::RectF rect{-300, -100, 600, 200};
    ui::UiMesh mesh;
    t.Populate(mesh, rect, {1.0f, 100.0f});
    const Texture* first = t.texture();
    ASSERT_NE(first, nullptr);
    const TextLayout l = LayOutText("__", *Font::Default(), false, 50, 600);
    // The texture is as large as the laid-out block, not the 600 x 200 rect, so alignment has to
    // come from where the quad is placed.
    EXPECT_EQ(first->width(), l.widthPx);
    EXPECT_EQ(first->height(), l.heightPx);
    // Lower right: the quad's corner is the rect's corner.
    ASSERT_EQ(mesh.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(mesh.vertices[1].position.x, 300.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[1].position.y, -100.0f);
    // Underscores sit low: their ink is in the bottom rows of the bottom-up texture.
    int bottomInk = 0, topInk = 0;
    for (int y = 0; y < first->height(); ++y) {
        for (int x = 0; x < first->width(); ++x) {
            (y < first->height() / 2 ? bottomInk : topInk) += first->GetPixel(x, y).a;
        }
    }
    EXPECT_GT(bottomInk, 0);
    EXPECT_EQ(topInk, 0);

    t.color = {1, 0, 0, 1};
    mesh = {};
    t.Populate(mesh, rect, {1.0f, 100.0f});
    // Comparing pointers shows that the same texture object is still in use.
    EXPECT_EQ(t.texture(), first) << "a colour change reuses the glyphs";
    t.text = "Hello";
    mesh = {};
    t.Populate(mesh, rect, {1.0f, 100.0f});
    ASSERT_NE(t.texture(), nullptr);
    // Checks the width instead of the pointer, since a new texture could be allocated at the old
    // one's address.
    EXPECT_EQ(t.texture()->width(), LayOutText("Hello", *Font::Default(), false, 50, 600).widthPx);
}

TEST_F(UiTextTest, RendersAtTheScreensPixelSize) {
    world.SetScreenSize(540, 960);  // scale 0.5
    Text& t = MakeText({600, 200}, "Coins");
    t.fontSize = 60;
    ui::UiMesh mesh;
    t.Populate(mesh, {-300, -100, 600, 200}, {0.5f, 100.0f});
    ASSERT_NE(t.texture(), nullptr);
    // 60 units at scale 0.5 are 30 pixels, so the glyphs are laid out at 30 and not drawn at 60
    // and shrunk.
    EXPECT_EQ(t.texture()->height(), LayOutText("Coins", *Font::Default(), false, 30, 0).heightPx);
    // In canvas units the block is as tall as the 60-unit text it stands for.
    EXPECT_FLOAT_EQ(mesh.vertices[2].position.y - mesh.vertices[1].position.y, t.texture()->height() / 0.5f);
    EXPECT_EQ(t.shownText(), "Coins");
}

}  // namespace
}  // namespace pm::test
