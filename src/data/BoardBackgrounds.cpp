/*
 * Paints four square pictures pixel by pixel in memory and returns each with its number, a sprite
 * and an average colour. Nothing is cached: every call draws and allocates new textures, so
 * callers do not share them.
 */
#include "data/BoardBackgrounds.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/render/Texture.h"

namespace pm {

// The number of each background is its place in the table, so reordering the table changes what a
// number means. The loop's bound of 4 must follow the table's length.
std::vector<BackgroundDataClass> DrawnBackgrounds() {
    struct Look {
        Color32 top, bottom;
        int pattern;  // 0 plain, 1 dots, 2 stripes, 3 checks
    };
    const Look looks[] = {
        {{52, 78, 104, 255}, {24, 36, 52, 255}, 1},
        {{96, 70, 52, 255}, {44, 30, 24, 255}, 2},
        {{48, 92, 72, 255}, {20, 42, 34, 255}, 3},
        {{86, 60, 104, 255}, {34, 24, 48, 255}, 0},
    };
    std::vector<BackgroundDataClass> backgrounds;
    const int size = 128;
    for (int id = 0; id < 4; ++id) {
        const Look& look = looks[id];
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size * size * 3));
        for (int y = 0; y < size; ++y) {
            // Row 0 is the lowest, where t is 1 and the bottom colour applies; row 127 gives t = 0
            // and the top colour.
            const float t = 1.0f - static_cast<float>(y) / (size - 1);  // rows run bottom-up
            for (int x = 0; x < size; ++x) {
                bool mark = false;
                switch (look.pattern) {
                    case 1:
                        // One dot per 16 by 16 tile, centred on (8, 8). Squared distances below 5
                        // take in an offset of (2, 0) but not (2, 1), which makes 13 pixels.
                        mark = (x % 16 - 8) * (x % 16 - 8) + (y % 16 - 8) * (y % 16 - 8) < 5;
                        break;
                    case 2:
                        // Lines of equal x + y run diagonally; 3 of every 24 are lifted.
                        mark = (x + y) % 24 < 3;
                        break;
                    case 3:
                        mark = ((x / 16) + (y / 16)) % 2 == 0;
                        break;
                    default:
                        break;
                }
                const float lift = mark ? 1.12f : 1.0f;
                std::uint8_t* p = &pixels[static_cast<std::size_t>((y * size + x) * 3)];
                // Limited before the cast because the 1.12 lift could take a bright channel past
                // 255, which a byte cannot hold: 240 would become 268.8.
                p[0] = static_cast<std::uint8_t>(
                    std::min(255.0f, (look.top.r * (1 - t) + look.bottom.r * t) * lift));
                p[1] = static_cast<std::uint8_t>(
                    std::min(255.0f, (look.top.g * (1 - t) + look.bottom.g * t) * lift));
                p[2] = static_cast<std::uint8_t>(
                    std::min(255.0f, (look.top.b * (1 - t) + look.bottom.b * t) * lift));
            }
        }
        auto texture = std::make_shared<Texture>(size, size, TextureFormat::RGB24, std::move(pixels));
        // Dividing by 510 averages two channels and scales them to 0..1 in one step: red of the
        // first look is (52 + 24) / 510, about 0.15.
        const Color tone{(look.top.r + look.bottom.r) / 510.0f, (look.top.g + look.bottom.g) / 510.0f,
                         (look.top.b + look.bottom.b) / 510.0f, 1.0f};
        backgrounds.push_back({id, Sprite::Whole(texture), tone});
    }
    return backgrounds;
}

}  // namespace pm
