// Colours: `Color32` is one stored pixel (8 bits per channel), `Color` the float colour that
// sprites, widgets and the renderer tint with. Both hold straight (not premultiplied) alpha.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pm {

struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    static const Color white;  // (1, 1, 1, 1)
    static const Color black;  // (0, 0, 0, 1)
    static const Color clear;  // (0, 0, 0, 0): transparent black

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color Color::white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::clear{0.0f, 0.0f, 0.0f, 0.0f};

// Channels are clamped to 0..1 and rounded to the nearest of the 256 levels.
inline Color32 ToColor32(const Color& c) {
    auto level = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {level(c.r), level(c.g), level(c.b), level(c.a)};
}

inline constexpr Color ToColor(const Color32& c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

}  // namespace pm
