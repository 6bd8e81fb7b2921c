// Text on a canvas, drawn with TrueType fonts through SDL_ttf.
//
// The glyphs are rendered white into a texture that is cached until the text, the font, the
// pixel size, the wrap width or the alignment change; the colour is applied when drawing, so a
// colour change costs nothing. Sizes are canvas units; rendering happens at size × the canvas's
// scale factor so text stays sharp on every screen.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Inspectable.h"
#include "platform/render/Texture.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiLayout.h"

namespace pm::ui {

// Where Debian's fonts-dejavu-core keeps the faces the game uses. The installed game ships no
// copies of its own and finds them there.
inline constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/dejavu";

// A font file by name: the asset folder's fonts/<file> when it is there (the source tree, a
// build that carries its fonts), else <systemFolder>/<file>; when neither exists, the asset
// folder's path, so the error names it.
std::filesystem::path FontFile(const std::filesystem::path& file, const std::filesystem::path& assetFolder,
                               const std::filesystem::path& systemFolder);
// The same for the running game's asset folder and kSystemFontFolder.
std::filesystem::path FontFile(const std::filesystem::path& file);

// A font family: a regular face and optionally a bold one, as files.
class Font {
public:
    // Files found by FontFile (or absolute paths).
    static std::shared_ptr<Font> Load(const std::string& regularFile, const std::string& boldFile = {});
    // DejaVu Sans with its bold face.
    static std::shared_ptr<Font> Default();

    std::string name;
    std::filesystem::path regular;
    std::filesystem::path bold;  // empty: bold text uses the regular face

    const std::filesystem::path& Face(bool wantBold) const {
        return wantBold && !bold.empty() ? bold : regular;
    }
};

// How a text falls into lines at one pixel size.
struct TextLayout {
    struct Line {
        std::string text;
        int widthPx = 0;
    };
    std::vector<Line> lines;
    int widthPx = 0;   // widest line
    int heightPx = 0;  // all lines with their spacing
    int lineSkipPx = 0;
};

// Breaks `text` into lines at '\n' and, when wrapWidthPx > 0, between words (a word wider than
// the width is broken between characters). Works without the font file too, with estimated
// metrics, so layout in a stripped-down run still behaves.
TextLayout LayOutText(const std::string& text, const Font& font, bool bold, int sizePx, int wrapWidthPx,
                      float lineSpacing = 1.0f);

class Text : public Graphic, public ILayoutElement, public Inspectable {
public:
    std::string text;
    std::shared_ptr<Font> font;  // null: Font::Default()
    int fontSize = 40;           // canvas units
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = true;  // break lines at the rect's width
    // Chooses the largest whole size between the two that fits the rect (fontSize is then the
    // size reported to layout only).
    bool bestFit = false;
    int bestFitMinSize = 10;
    int bestFitMaxSize = 40;
    float lineSpacing = 1.0f;

    // Labels let hits through to the widget behind them (a button's background takes the tap).
    Text() { raycastTarget = false; }

    // The size used when last laid out or drawn (fontSize unless best fit chose another).
    int shownFontSize() const { return shownSize_; }
    // Works the shown size out for a rect size and scale factor, without drawing.
    int ChooseFontSize(glm::vec2 rectSize, float scaleFactor) const;

    void Populate(UiMesh& mesh, const RectF& rect, const DrawContext& context) override;
    const Texture* texture() const override { return texture_.get(); }

    LayoutSizes layoutSizes(int axis) const override;

    std::optional<ScreenRect> screenRect() const override;
    std::optional<std::string> shownText() const override { return text; }

private:
    struct RenderKey {
        std::string text;
        std::filesystem::path face;
        int sizePx = 0;
        int wrapPx = 0;
        float lineSpacing = 1.0f;
        int columnAlignment = 0;
        bool operator==(const RenderKey&) const = default;
    };
    struct FitKey {
        std::string text;
        std::filesystem::path face;
        glm::vec2 rectSize{0.0f};
        float scale = 0.0f;
        int minSize = 0, maxSize = 0;
        bool wordWrap = false;
        float lineSpacing = 1.0f;
        bool operator==(const FitKey&) const = default;
    };
    struct MeasureKey {
        std::string text;
        std::filesystem::path face;
        int sizePx = 0;
        int wrapPx = 0;
        float lineSpacing = 1.0f;
        bool operator==(const MeasureKey&) const = default;
    };
    float CurrentScale() const;
    const Font& ActiveFont() const;
    glm::ivec2 Measure(int sizePx, int wrapPx) const;

    RenderKey renderedKey_;
    mutable FitKey fitKey_;
    mutable int fitSize_ = 0;
    mutable MeasureKey measureKey_;
    mutable glm::ivec2 measured_{0, 0};
    std::shared_ptr<Texture> texture_;
    mutable int shownSize_ = 40;
};

}  // namespace pm::ui
