/*
 * Draws small menu pictures from vector outlines: a puzzle piece in one colour and a wavy cut
 * line. Both functions first look in a static map keyed by their arguments and draw only on a
 * miss, so equal requests share one sprite. The maps are never emptied and have no lock, so calls
 * belong on one thread.
 */
#include "data/MenuArt.h"

#include <map>
#include <tuple>

#include "board/PieceShapes.h"
#include "platform/render/Texture.h"
#include "platform/render/VectorFill.h"
#include "platform/render/VectorPath.h"

namespace pm::MenuArt {

std::shared_ptr<Sprite> ShapeIcon(int variant, Color32 color, int sizePx) {
    static std::map<std::tuple<int, std::uint32_t, int>, std::shared_ptr<Sprite>> made;
    // One byte per channel, so different colours never share a key: opaque red packs to
    // 0xFF0000FF.
    const std::uint32_t packed = (std::uint32_t{color.r} << 24) | (std::uint32_t{color.g} << 16) |
                                 (std::uint32_t{color.b} << 8) | color.a;
    const auto key = std::make_tuple(variant, packed, sizePx);
    if (auto found = made.find(key); found != made.end()) {
        return found->second;
    }
    EdgeStateArray states{1, -1, -1, 1};
    const Outline outline = CreatePuzzleShape(variant, states, 1);
    const OutlineBox box = OutlineBounds(outline);
    // A uniform texture gives the same colour wherever it is sampled, so 2 by 2 pixels are enough.
    Texture fill(2, 2, TextureFormat::RGBA32);
    fill.Fill(color);
    const float side = std::max(box.size().x, box.size().y);
    // Scales the longer side to sizePx: a box of 1.5 by 1.2 at 90 pixels gives 60 per unit, so 90
    // by 72. An empty outline falls back to 1 to avoid dividing by zero.
    const float ppu = side > 0.0f ? static_cast<float>(sizePx) / side : 1.0f;
    VectorSprite drawn = FillOutline(outline, fill, FillTransform{}, ppu);
    auto sprite = Sprite::Whole(std::move(drawn.texture));
    made.emplace(key, sprite);
    return sprite;
}

CutLineArt CutLine(int lengthPx, bool horizontal) {
    static std::map<std::pair<int, bool>, CutLineArt> made;
    if (auto found = made.find({lengthPx, horizontal}); found != made.end()) {
        return found->second;
    }
    // In units of a 100-unit line: straight, a round tab to one side, straight again.
    const glm::vec2 points[][3] = {
        {{0.0f, 0.0f}, {0.0f, 12.0f}, {0.0f, 24.0f}},     {{0.0f, 36.0f}, {14.0f, 30.0f}, {27.0f, 38.0f}},
        {{27.0f, 50.0f}, {27.0f, 62.0f}, {14.0f, 70.0f}}, {{0.0f, 64.0f}, {0.0f, 76.0f}, {0.0f, 88.0f}},
        {{0.0f, 100.0f}, {0.0f, 100.0f}, {0.0f, 100.0f}},
    };
    Outline line;
    for (const auto& p : points) {
        // The points run along y; swapping the coordinates lays the line along x, so the tab's
        // outermost point (27, 50) becomes (50, 27).
        auto place = [horizontal](glm::vec2 v) { return horizontal ? glm::vec2{v.y, v.x} : v; };
        line.push_back({place(p[0]), place(p[1]), place(p[2])});
    }
    const float ppu = static_cast<float>(lengthPx) / 100.0f;
    VectorSprite drawn = StrokeOutline(line, ppu, 2.4f, 0.8f, false);
    CutLineArt art;
    // The size has to be read before the texture is moved into the sprite below.
    art.sizePx = {static_cast<float>(drawn.texture->width()), static_cast<float>(drawn.texture->height())};
    // Turns the pivot from pixels into a fraction of the picture: 10 of 40 pixels becomes 0.25. An
    // empty picture gets 0.
    art.pivot = art.sizePx.x > 0.0f && art.sizePx.y > 0.0f ? drawn.pivotPixels / art.sizePx : glm::vec2{0.0f};
    art.sprite = Sprite::Whole(std::move(drawn.texture));
    made.emplace(std::make_pair(lengthPx, horizontal), art);
    return art;
}

}  // namespace pm::MenuArt
