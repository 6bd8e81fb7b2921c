/*
 * Breaks text into lines and draws them as one quad with a white texture whose alpha holds the
 * glyphs. Layout measures with a face from a shared cache, or with estimated sizes when no face
 * opens, so it gives a result either way. Text turns rect units into pixels with the canvas scale,
 * picks a size and renders again only when its key differs or it has no texture. Measuring and
 * best fit keep their last result under a key too, so a new input that affects layout has to join
 * those keys.
 */
#include "platform/ui/UiText.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/io/DataFolder.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiRect.h"

namespace pm::ui {

namespace {

// Open faces by file and pixel size. Best fit probes many sizes, so the least recently used face
// is closed past a small limit.
class FaceCache {
public:
    static FaceCache& Get() {
        // Never destroyed: faces stay open until the process ends, past any static destructor
        // that might still measure text.
        static FaceCache* cache = new FaceCache;
        return *cache;
    }

    // The cache owns the returned face, and a later Open may close it to make room. Callers fetch
    // it again when they need it instead of storing it.
    TTF_Font* Open(const std::filesystem::path& face, int sizePx) {
        const auto key = std::make_pair(face.string(), sizePx);
        if (auto it = faces_.find(key); it != faces_.end()) {
            it->second.lastUse = ++clock_;
            return it->second.font;
        }
        // A file that failed once is not tried again at any size, which keeps the log to one line
        // per file. A failed SDL_ttf start is not recorded here, so the next call tries it again.
        if (failed_.count(key.first) != 0 || !InitTtf()) {
            return nullptr;
        }
        TTF_Font* font = TTF_OpenFont(key.first.c_str(), sizePx);
        if (!font) {
            failed_.insert(key.first);
            Log::Error("Font not loaded: " + key.first + " (" + TTF_GetError() + ")");
            return nullptr;
        }
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        // Room is made before the new face goes in, so the new face cannot be the one closed.
        // lastUse comes from a counter that rises with each use, so the smallest value marks the
        // face unused for longest.
        if (faces_.size() >= kMaxOpen) {
            auto oldest = std::min_element(faces_.begin(), faces_.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse < b.second.lastUse;
            });
            TTF_CloseFont(oldest->second.font);
            faces_.erase(oldest);
        }
        faces_[key] = {font, ++clock_};
        return font;
    }

private:
    static constexpr std::size_t kMaxOpen = 48;
    struct Entry {
        TTF_Font* font = nullptr;
        std::uint64_t lastUse = 0;
    };

    bool InitTtf() {
        if (TTF_WasInit() > 0) {
            return true;
        }
        if (TTF_Init() != 0) {
            // Starting is tried again on later calls, but the error is logged once.
            if (!initFailed_) {
                initFailed_ = true;
                Log::Error(std::string("Text rendering unavailable: ") + TTF_GetError());
            }
            return false;
        }
        return true;
    }

    std::map<std::pair<std::string, int>, Entry> faces_;
    std::set<std::string> failed_;
    std::uint64_t clock_ = 0;
    bool initFailed_ = false;
};

// Reads the length of a UTF-8 sequence from the high bits of its first byte. For example, 0xC3
// shifted right by 5 is 6, so the character takes two bytes.
int CodePointLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead >> 5) == 0x6) {
        return 2;
    }
    if ((lead >> 4) == 0xE) {
        return 3;
    }
    if ((lead >> 3) == 0x1E) {
        return 4;
    }
    return 1;  // a stray byte counts as one character
}

int CodePointCount(const std::string& s) {
    int n = 0;
    // A sequence cut short at the end counts as one character: the index steps past the size and
    // the loop ends.
    for (std::size_t i = 0; i < s.size(); i += static_cast<std::size_t>(CodePointLength(s[i]))) {
        ++n;
    }
    return n;
}

// Metrics of one face at one size, real or estimated.
struct Metrics {
    TTF_Font* font = nullptr;
    int sizePx = 0;

    int Width(const std::string& s) const {
        if (s.empty()) {
            return 0;
        }
        if (font) {
            int w = 0, h = 0;
            if (TTF_SizeUTF8(font, s.c_str(), &w, &h) == 0) {
                return w;
            }
        }
        // Reached with no face or when SDL_ttf cannot size the string. Five characters at 20 px
        // are taken as 0.55 * 20 * 5 = 55 px.
        return static_cast<int>(std::lround(0.55 * sizePx * CodePointCount(s)));
    }
    int LineSkip() const {
        return font ? TTF_FontLineSkip(font) : static_cast<int>(std::lround(1.17 * sizePx));
    }
    int Height() const { return font ? TTF_FontHeight(font) : LineSkip(); }
};

// Splits a word wider than the wrap width between characters; the last piece stays open.
void BreakWord(const std::string& word, const Metrics& m, int wrapPx, std::vector<TextLayout::Line>& lines,
               std::string& current) {
    std::string piece;
    for (std::size_t i = 0; i < word.size();) {
        const std::size_t len = static_cast<std::size_t>(CodePointLength(word[i]));
        std::string next = piece + word.substr(i, len);
        // A piece takes its first character even when that alone is wider than the wrap width, so
        // no empty line is pushed and the loop still moves on.
        if (!piece.empty() && m.Width(next) > wrapPx) {
            lines.push_back({piece, m.Width(piece)});
            piece = word.substr(i, len);
        } else {
            piece = std::move(next);
        }
        i += len;
    }
    // Not pushed as a line yet, so the words after it can continue on the same line.
    current = piece;
}

}  // namespace

std::filesystem::path FontFile(const std::filesystem::path& file, const std::filesystem::path& assetFolder,
                               const std::filesystem::path& systemFolder) {
    // With an error code, a failed lookup counts as not found instead of throwing.
    std::error_code error;
    if (const std::filesystem::path own = assetFolder / "fonts" / file;
        std::filesystem::is_regular_file(own, error)) {
        return own;
    }
    if (const std::filesystem::path system = systemFolder / file;
        std::filesystem::is_regular_file(system, error)) {
        return system;
    }
    return assetFolder / "fonts" / file;  // missing: the error names where the game's own would be
}

std::filesystem::path FontFile(const std::filesystem::path& file) {
    return FontFile(file, AssetFolder::Path(), kSystemFontFolder);
}

std::shared_ptr<Font> Font::Load(const std::string& regularFile, const std::string& boldFile) {
    auto resolve = [](const std::string& file) -> std::filesystem::path {
        // An empty name stays an empty path; FontFile would turn it into the fonts folder itself.
        if (file.empty()) {
            return {};
        }
        const std::filesystem::path p(file);
        return p.is_absolute() ? p : FontFile(p);
    };
    auto font = std::make_shared<Font>();
    font->name = std::filesystem::path(regularFile).stem().string();
    font->regular = resolve(regularFile);
    font->bold = resolve(boldFile);
    return font;
}

std::shared_ptr<Font> Font::Default() {
    static const std::shared_ptr<Font> font = Load("DejaVuSans.ttf", "DejaVuSans-Bold.ttf");
    return font;
}

TextLayout LayOutText(const std::string& text, const Font& font, bool bold, int sizePx, int wrapWidthPx,
                      float lineSpacing) {
    sizePx = std::max(1, sizePx);
    const Metrics m{FaceCache::Get().Open(font.Face(bold), sizePx), sizePx};
    TextLayout out;
    out.lineSkipPx = static_cast<int>(std::lround(m.LineSkip() * lineSpacing));
    // Empty text has no lines, but the line skip is already filled in.
    if (text.empty()) {
        return out;
    }
    std::size_t start = 0;
    // The `<=` gives text that ends in a newline its last empty line: "a\n" yields "a" and "".
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string paragraph = text.substr(start, end - start);
        if (wrapWidthPx <= 0) {
            out.lines.push_back({paragraph, m.Width(paragraph)});
        } else {
            std::string current;
            std::size_t wordStart = 0;
            while (wordStart <= paragraph.size()) {
                std::size_t wordEnd = paragraph.find(' ', wordStart);
                if (wordEnd == std::string::npos) {
                    wordEnd = paragraph.size();
                }
                const std::string word = paragraph.substr(wordStart, wordEnd - wordStart);
                // A double space gives an empty word, which adds just its space to a line already
                // begun. That keeps the spacing inside a line as typed.
                const std::string candidate = current.empty() ? word : current + " " + word;
                if (m.Width(candidate) <= wrapWidthPx) {
                    current = candidate;
                } else {
                    // The space at the break goes to neither line: "aa bb cc" with room for five
                    // equal characters becomes "aa bb" and "cc".
                    if (!current.empty()) {
                        out.lines.push_back({current, m.Width(current)});
                        current.clear();
                    }
                    if (m.Width(word) <= wrapWidthPx) {
                        current = word;
                    } else {
                        BreakWord(word, m, wrapWidthPx, out.lines, current);
                    }
                }
                wordStart = wordEnd + 1;
            }
            out.lines.push_back({current, m.Width(current)});
        }
        start = end + 1;
    }
    for (const auto& line : out.lines) {
        out.widthPx = std::max(out.widthPx, line.widthPx);
    }
    const int n = static_cast<int>(out.lines.size());
    // The last line counts with its full glyph height and the ones before it with the line skip.
    // Three lines with a skip of 20 and a height of 24 take 2 * 20 + 24 = 64 px.
    out.heightPx = out.lineSkipPx * (n - 1) + m.Height();
    return out;
}

// --- Text -------------------------------------------------------------------------------------

const Font& Text::ActiveFont() const {
    return font ? *font : *Font::Default();
}

// Without a rect or a canvas, one unit counts as one pixel.
float Text::CurrentScale() const {
    const UiRect* r = rectTransform();
    const Canvas* c = r ? r->canvas() : nullptr;
    return c ? c->scaleFactor() : 1.0f;
}

// Remembers one result only, so a call with another size or wrap width replaces it. The key holds
// the face path too, which makes a change of font or weight measure again.
glm::ivec2 Text::Measure(int sizePx, int wrapPx) const {
    MeasureKey key{text, ActiveFont().Face(bold), sizePx, wrapPx, lineSpacing};
    if (!(key == measureKey_)) {
        const TextLayout layout = LayOutText(text, ActiveFont(), bold, sizePx, wrapPx, lineSpacing);
        measured_ = {layout.widthPx, layout.heightPx};
        measureKey_ = std::move(key);
    }
    return measured_;
}

int Text::ChooseFontSize(glm::vec2 rectSize, float scaleFactor) const {
    if (!bestFit) {
        return fontSize;
    }
    const int lo = std::min(bestFitMinSize, bestFitMaxSize);
    const int hi = std::max(bestFitMinSize, bestFitMaxSize);
    FitKey key{text, ActiveFont().Face(bold), rectSize, scaleFactor, lo, hi, wordWrap, lineSpacing};
    if (key == fitKey_) {
        return fitSize_;
    }
    // Half a pixel of slack lets a line of 100 px fit a rect 99.7 px wide.
    const float availW = rectSize.x * scaleFactor + 0.5f;
    const float availH = rectSize.y * scaleFactor + 0.5f;
    const int wrapPx = wordWrap ? std::max(1, static_cast<int>(std::floor(availW))) : 0;
    auto fits = [&](int size) {
        const int px = std::max(1, static_cast<int>(std::lround(size * scaleFactor)));
        const TextLayout l = LayOutText(text, ActiveFont(), bold, px, wrapPx, lineSpacing);
        return static_cast<float>(l.widthPx) <= availW && static_cast<float>(l.heightPx) <= availH;
    };
    // Stays the answer when no size fits, so the smallest size is used and the text may overflow.
    int best = lo;
    int a = lo, b = hi;
    // Binary search for the largest size that fits, which relies on smaller sizes fitting whenever
    // a larger one does. For 10 to 40 it tries 25 first, then 33 if that fits or 17 if not.
    while (a <= b) {
        const int mid = a + (b - a) / 2;
        if (fits(mid)) {
            best = mid;
            a = mid + 1;
        } else {
            b = mid - 1;
        }
    }
    fitKey_ = std::move(key);
    fitSize_ = best;
    return best;
}

LayoutSizes Text::layoutSizes(int axis) const {
    const float scale = CurrentScale();
    // Uses fontSize even under best fit, so the reported size does not depend on the size chosen
    // for the rect. Dividing by the scale below turns pixels back into canvas units.
    const int px = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
    if (axis == 0) {
        return {0.0f, static_cast<float>(Measure(px, 0).x) / scale, -1.0f};
    }
    const UiRect* r = rectTransform();
    const float width = r ? r->rect().w : 0.0f;
    // A rect with no width yet (before layout) measures unwrapped, as Populate draws it.
    const int wrapPx =
        wordWrap && width > 0.0f ? std::max(1, static_cast<int>(std::floor(width * scale + 0.5f))) : 0;
    return {0.0f, static_cast<float>(Measure(px, wrapPx).y) / scale, -1.0f};
}

void Text::Populate(UiMesh& mesh, const RectF& rect, const DrawContext& context) {
    const float scale = context.scaleFactor;
    const int size = ChooseFontSize(rect.size(), scale);
    shownSize_ = size;
    if (text.empty()) {
        // Clearing both makes the next text render afresh.
        texture_.reset();
        renderedKey_ = {};
        return;
    }
    const int px = std::max(1, static_cast<int>(std::lround(size * scale)));
    const int wrapPx =
        wordWrap && rect.w > 0.0f ? std::max(1, static_cast<int>(std::floor(rect.w * scale + 0.5f))) : 0;
    // Only the column goes into the key: it places lines inside the texture, while the vertical
    // part of the alignment just moves the quad.
    const int column = static_cast<int>(alignment) % 3;
    RenderKey key{text, ActiveFont().Face(bold), px, wrapPx, lineSpacing, column};
    // With no texture, rendering is tried again even under an unchanged key.
    if (!texture_ || !(key == renderedKey_)) {
        const TextLayout layout = LayOutText(text, ActiveFont(), bold, px, wrapPx, lineSpacing);
        // Fetched after the layout, which opens faces itself. No other Open follows before the
        // drawing ends, so the pointer holds through the loop.
        TTF_Font* face = FaceCache::Get().Open(key.face, px);
        texture_.reset();
        if (face && layout.widthPx > 0 && layout.heightPx > 0) {
            const int w = layout.widthPx;
            const int h = layout.heightPx;
            auto tex = std::make_shared<Texture>(w, h, TextureFormat::RGBA32);
            std::uint8_t* dst = tex->mutableData();
            // Colour is white even where nothing is drawn, so filtering at glyph edges cannot mix
            // in a dark colour.
            for (int i = 0; i < w * h; ++i) {
                dst[i * 4 + 0] = dst[i * 4 + 1] = dst[i * 4 + 2] = 255;
            }
            for (std::size_t li = 0; li < layout.lines.size(); ++li) {
                const auto& line = layout.lines[li];
                if (line.text.empty()) {
                    continue;
                }
                SDL_Surface* rendered =
                    TTF_RenderUTF8_Blended(face, line.text.c_str(), SDL_Color{255, 255, 255, 255});
                // A line that cannot be rendered is left out and the others are still drawn.
                if (!rendered) {
                    continue;
                }
                // A fixed pixel format puts alpha in the top eight bits, where the copy below
                // reads it.
                SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_FreeSurface(rendered);
                if (!argb) {
                    continue;
                }
                SDL_LockSurface(argb);
                // With 40 px to spare, columns 0, 1 and 2 start the line at 0, 20 and 40.
                const int x0 = static_cast<int>(std::lround((w - line.widthPx) * column * 0.5f));
                const int y0 = layout.lineSkipPx * static_cast<int>(li);
                for (int row = 0; row < argb->h; ++row) {
                    const int fromTop = y0 + row;
                    // A rendered line need not match the measured block, so rows and columns
                    // outside it are skipped to keep writes within the texture.
                    if (fromTop < 0 || fromTop >= h) {
                        continue;
                    }
                    // The pitch is in bytes and may include padding, so the row offset is added
                    // before the cast to 32-bit pixels.
                    const auto* src = reinterpret_cast<const std::uint32_t*>(
                        static_cast<const std::uint8_t*>(argb->pixels) + row * argb->pitch);
                    // The surface runs from the top down and the texture from the bottom up: with
                    // h = 20, the top row lands in row 19.
                    std::uint8_t* out = dst + static_cast<std::size_t>(h - 1 - fromTop) * w * 4;
                    for (int col = 0; col < argb->w; ++col) {
                        const int x = x0 + col;
                        if (x < 0 || x >= w) {
                            continue;
                        }
                        const auto a = static_cast<std::uint8_t>(src[col] >> 24);
                        // Lines can overlap when the spacing is tight. Keeping the larger alpha
                        // stops the clear part of one line from erasing glyphs of another.
                        out[x * 4 + 3] = std::max(out[x * 4 + 3], a);
                    }
                }
                SDL_UnlockSurface(argb);
                SDL_FreeSurface(argb);
            }
            tex->MarkChanged();
            tex->name = "Text";
            texture_ = std::move(tex);
        }
        // Moved last because the face lookup above still reads the path from key.
        renderedKey_ = std::move(key);
    }
    if (!texture_) {
        return;
    }
    // Back in canvas units, so at the canvas scale one texel covers one pixel.
    const glm::vec2 block(texture_->width() / scale, texture_->height() / scale);
    // The spare space is shared out by the alignment: a 60-wide block in a 100-wide rect at
    // fraction 0.5 starts 20 in. A block larger than the rect makes the spare space negative and
    // sticks out by the same rule.
    const float x = rect.x + (rect.w - block.x) * AnchorFractionX(alignment);
    const float top = rect.y + rect.h - (rect.h - block.y) * AnchorFractionFromTop(alignment);
    mesh.AddQuad({x, top - block.y, block.x, block.y}, {0.0f, 0.0f}, {1.0f, 1.0f});
    mesh.pixelSnap = true;
}

std::optional<ScreenRect> Text::screenRect() const {
    const UiRect* r = rectTransform();
    return r ? r->screenRect() : std::nullopt;
}

}  // namespace pm::ui
