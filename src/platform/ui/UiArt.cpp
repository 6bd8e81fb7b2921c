/*
 * Draws white shapes into straight-alpha textures and hands them out as cached sprites. A factory
 * builds a key and passes it to Cached, which on a miss runs the factory's lambda: Px turns canvas
 * units into pixels, Render runs the cairo drawing, and MakeSprite sets scale, border and name.
 * SoftShadow blurs the alpha of such a drawing before making its own texture, and SoftDot computes
 * its pixels without cairo. The factories share the cache and, apart from SoftDot, the detail
 * scale; changing that scale affects later requests, not sprites already handed out.
 */
#include "platform/ui/UiArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "platform/core/Log.h"

namespace pm::ui::Art {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Cairo takes radians, and with y pointing down its angles grow clockwise on screen: 0 is right,
// 90 is down and -90 is up.
double Rad(double deg) {
    return deg * kPi / 180.0;
}

// Texture pixels per canvas unit. It is part of what Key returns, so a new scale leads to a new
// drawing instead of an older bitmap of the wrong resolution.
float g_detail = 1.0f;

// The function-local static is built on the first call, so the order in which globals are
// initialised does not matter. Nothing removes entries, so each stored sprite keeps its reference
// until the program ends.
std::map<std::string, std::shared_ptr<Sprite>>& Cache() {
    static std::map<std::string, std::shared_ptr<Sprite>> cache;
    return cache;
}

std::string Key(const std::string& kind, std::initializer_list<float> values) {
    std::string key = kind;
    for (float v : values) {
        key += ":" + std::to_string(v);
    }
    return key + "@" + std::to_string(g_detail);
}

// Draws into a w × h cairo surface and converts it: cairo's premultiplied, top-down pixels become
// the straight-alpha, bottom-up RGBA of a Texture.
std::shared_ptr<Texture> Render(int w, int h, const std::function<void(cairo_t*)>& draw) {
    // Keeps the surface and the texture at one pixel or more each way, whatever size was asked
    // for.
    w = std::max(1, w);
    h = std::max(1, h);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    // The drawing functions count on this state: they set no colour, and their line ends and
    // corners come out round without asking.
    cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    draw(cr);
    // A cairo context keeps its first error and ignores the drawing calls after it, so one check
    // here covers the whole drawing.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        Log::Error(std::string("Interface art: ") + cairo_status_to_string(cairo_status(cr)));
    }
    cairo_destroy(cr);
    // Cairo may still hold back drawing; the flush must come before the pixels are read directly
    // from memory.
    cairo_surface_flush(surface);

    auto tex = std::make_shared<Texture>(w, h, TextureFormat::RGBA32);
    const unsigned char* src = cairo_image_surface_get_data(surface);
    // Cairo chooses the length of a row in bytes, so source rows are found through the stride and
    // not through w * 4.
    const int stride = cairo_image_surface_get_stride(surface);
    std::uint8_t* dst = tex->mutableData();
    for (int y = 0; y < h; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * stride);
        // Flips the image: with h = 4, cairo's top row y = 0 lands in row 3 of the texture, and
        // row 3 lands in row 0.
        std::uint8_t* out = dst + static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) * 4;
        for (int x = 0; x < w; ++x) {
            // ARGB32 is a 32-bit word in the machine's own byte order with alpha in the top byte.
            // Reading whole words and shifting gives the right channels on any byte order; reading
            // single bytes would not.
            const std::uint32_t px = row[x];
            const std::uint32_t a = px >> 24;
            std::uint32_t rgb[3] = {(px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF};
            // Undoes the premultiplication, with a / 2 added so the division rounds to nearest.
            // For a = 128 and a stored 64: (64 * 255 + 64) / 128 = 128. Alpha 0 holds no colour to
            // recover and would divide by zero, hence its own case.
            for (int c = 0; c < 3; ++c) {
                out[x * 4 + c] =
                    a == 0
                        ? 0
                        : static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (rgb[c] * 255 + a / 2) / a));
            }
            out[x * 4 + 3] = static_cast<std::uint8_t>(a);
        }
    }
    cairo_surface_destroy(surface);
    tex->MarkChanged();
    return tex;
}

std::shared_ptr<Sprite> MakeSprite(std::shared_ptr<Texture> tex, const std::string& name,
                                   float border = 0.0f) {
    // Pixels per unit grow with the detail scale, so the size in units stays put: 48 pixels at
    // scale 2 give 48 / 200 = 0.24, the same as 24 / 100 at scale 1. The border is in texture
    // pixels and equal on all four sides.
    auto sprite = Sprite::Whole(tex, 100.0f * g_detail);
    sprite->border = glm::vec4(border);
    sprite->name = name;
    tex->name = name;
    return sprite;
}

void RoundedRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Keeps opposite corners from overlapping. A 16 × 8 rectangle asked for radius 6 gets 4, which
    // makes its short ends half circles.
    r = std::min({r, w * 0.5, h * 0.5});
    // Forgets the current point; otherwise the first arc would be joined by a line to whatever was
    // drawn before. The straight edges need no calls of their own, because cairo links the end of
    // each arc to the start of the next.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, Rad(-90), 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, Rad(90));
    cairo_arc(cr, x + r, y + h - r, r, Rad(90), Rad(180));
    cairo_arc(cr, x + r, y + r, r, Rad(180), Rad(270));
    cairo_close_path(cr);
}

// Three box blurs approximate a Gaussian; `radius` is each box's half-width in pixels.
void BlurAlpha(std::vector<float>& a, int w, int h, int radius) {
    if (radius <= 0) {
        return;
    }
    std::vector<float> tmp(a.size());
    // Each pass reads `a`, writes `tmp` and swaps them, since the running sum still needs
    // unblurred values behind the pixel being written. The lambdas capture by reference, so the
    // next pass reads the fresh result.
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        for (int line = 0; line < lines; ++line) {
            // Maps position i on a line to the buffer: along a row for a horizontal pass, down a
            // column for a vertical one. This lets a single loop serve both directions.
            auto at = [&](int i) -> float& {
                return horizontal ? a[static_cast<std::size_t>(line * w + i)]
                                  : a[static_cast<std::size_t>(i * w + line)];
            };
            auto out = [&](int i) -> float& {
                return horizontal ? tmp[static_cast<std::size_t>(line * w + i)]
                                  : tmp[static_cast<std::size_t>(i * w + line)];
            };
            float sum = 0.0f;
            // Fills the window around pixel 0. Positions outside the image count as transparent,
            // so alpha also fades towards the borders of the bitmap.
            for (int i = -radius; i <= radius; ++i) {
                sum += (i >= 0 && i < n) ? at(i) : 0.0f;
            }
            // The window slides by adding one pixel and dropping one, so the cost per pixel does
            // not depend on the radius. With radius 1 and i = 2 the sum covers 1 to 3; adding 4
            // and dropping 1 leaves 2 to 4 for i = 3.
            for (int i = 0; i < n; ++i) {
                out(i) = sum / static_cast<float>(2 * radius + 1);
                const int add = i + radius + 1;
                const int drop = i - radius;
                sum += (add < n ? at(add) : 0.0f) - (drop >= 0 ? at(drop) : 0.0f);
            }
        }
        a.swap(tmp);
    };
    // Each round spreads alpha by `radius` pixels to every side, so three rounds reach 3 * radius.
    // SoftShadow picks its radius from this.
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

void Star(cairo_t* cr) {
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? 10.0 : 4.3;
        const double a = Rad(-90.0 + 36.0 * i);
        const double x = 12.0 + r * std::cos(a);
        const double y = 12.8 + r * std::sin(a);
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// After this call fills and strokes erase to transparent, which is how icons get their holes.
// Paint has to follow before anything more is to be drawn, or that would be erased too.
void Clear(cairo_t* cr) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
}
void Paint(cairo_t* cr) {
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// Shared by both locks. It is drawn after the shackle, whose legs end at or above the body's top
// edge, and it cuts a keyhole from an overlapping circle and slot.
void LockBody(cairo_t* cr) {
    RoundedRectPath(cr, 5.0, 10.5, 14.0, 10.5, 2.5);
    cairo_fill(cr);
    Clear(cr);
    cairo_arc(cr, 12.0, 14.8, 1.7, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_rectangle(cr, 11.25, 15.0, 1.5, 3.0);
    cairo_fill(cr);
    Paint(cr);
}

void Speaker(cairo_t* cr) {
    cairo_move_to(cr, 3.5, 9.5);
    cairo_line_to(cr, 7.0, 9.5);
    cairo_line_to(cr, 11.5, 5.5);
    cairo_line_to(cr, 11.5, 18.5);
    cairo_line_to(cr, 7.0, 14.5);
    cairo_line_to(cr, 3.5, 14.5);
    cairo_close_path(cr);
    // Keeps the path so the stroke can follow the same outline; the round joins soften the corners
    // and add half a unit all round.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

// Icons on a 24 × 24 grid, y down, strokes 2 units wide unless said otherwise.
void DrawIcon(cairo_t* cr, Icon icon) {
    // Widths are in grid units, as IconSprite scales the context before calling this. Cases that
    // need another width set their own.
    cairo_set_line_width(cr, 2.0);
    switch (icon) {
        case Icon::Back:
            cairo_move_to(cr, 19.5, 12.0);
            cairo_line_to(cr, 4.5, 12.0);
            cairo_move_to(cr, 11.0, 5.5);
            cairo_line_to(cr, 4.5, 12.0);
            cairo_line_to(cr, 11.0, 18.5);
            cairo_stroke(cr);
            break;
        case Icon::Exit:
            cairo_move_to(cr, 11.0, 4.0);
            cairo_line_to(cr, 5.0, 4.0);
            cairo_line_to(cr, 5.0, 20.0);
            cairo_line_to(cr, 11.0, 20.0);
            cairo_move_to(cr, 10.0, 12.0);
            cairo_line_to(cr, 20.0, 12.0);
            cairo_move_to(cr, 16.0, 8.0);
            cairo_line_to(cr, 20.0, 12.0);
            cairo_line_to(cr, 16.0, 16.0);
            cairo_stroke(cr);
            break;
        case Icon::Close:
            cairo_set_line_width(cr, 2.2);
            cairo_move_to(cr, 6.0, 6.0);
            cairo_line_to(cr, 18.0, 18.0);
            cairo_move_to(cr, 18.0, 6.0);
            cairo_line_to(cr, 6.0, 18.0);
            cairo_stroke(cr);
            break;
        case Icon::LockClosed:
            cairo_move_to(cr, 8.0, 10.5);
            cairo_line_to(cr, 8.0, 7.5);
            // Going from 180 to 360 degrees passes over the top, since y points down. Cairo joins
            // the current point to the arc's start, which completes the left leg.
            cairo_arc(cr, 12.0, 7.5, 4.0, kPi, 2 * kPi);
            cairo_line_to(cr, 16.0, 10.5);
            cairo_stroke(cr);
            LockBody(cr);
            break;
        case Icon::LockOpen:
            cairo_move_to(cr, 8.0, 10.5);
            cairo_line_to(cr, 8.0, 5.5);
            cairo_arc(cr, 12.0, 5.5, 4.0, kPi, 2 * kPi);
            // The right leg stops at y = 7, well above the body at 10.5; this gap and the higher
            // arc are what show the lock as open.
            cairo_line_to(cr, 16.0, 7.0);
            cairo_stroke(cr);
            LockBody(cr);
            break;
        case Icon::Eye:
            cairo_set_line_width(cr, 1.8);
            cairo_move_to(cr, 2.5, 12.0);
            // The two curves mirror each other about y = 12. A cubic with level control points
            // goes three quarters of the way to them, so the upper lid peaks at 12 - 0.75 * 6.5,
            // about 7.1.
            cairo_curve_to(cr, 6.0, 5.5, 18.0, 5.5, 21.5, 12.0);
            cairo_curve_to(cr, 18.0, 18.5, 6.0, 18.5, 2.5, 12.0);
            cairo_close_path(cr);
            cairo_stroke(cr);
            cairo_arc(cr, 12.0, 12.0, 3.2, 0, 2 * kPi);
            cairo_fill(cr);
            break;
        case Icon::StarFilled:
            Star(cr);
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
            break;
        case Icon::StarEmpty:
            cairo_set_line_width(cr, 1.8);
            Star(cr);
            cairo_stroke(cr);
            break;
        case Icon::Coin:
            cairo_arc(cr, 12.0, 12.0, 10.0, 0, 2 * kPi);
            cairo_fill(cr);
            // The inner ring and the bar are cut out of the disc, so the background shows through
            // them.
            Clear(cr);
            cairo_set_line_width(cr, 1.4);
            cairo_arc(cr, 12.0, 12.0, 7.0, 0, 2 * kPi);
            cairo_stroke(cr);
            cairo_set_line_width(cr, 1.8);
            cairo_move_to(cr, 12.0, 8.5);
            cairo_line_to(cr, 12.0, 15.5);
            cairo_stroke(cr);
            Paint(cr);
            break;
        case Icon::Hint:
            // Sweeps 260 degrees clockwise over the top and leaves the bottom open for the neck.
            // The end is 40 degrees written as 400, so that it stays above the start angle.
            cairo_arc(cr, 12.0, 9.5, 6.5, Rad(140), Rad(400));
            cairo_line_to(cr, 14.5, 16.5);
            cairo_line_to(cr, 9.5, 16.5);
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_set_line_width(cr, 1.7);
            cairo_move_to(cr, 9.5, 19.0);
            cairo_line_to(cr, 14.5, 19.0);
            cairo_move_to(cr, 10.5, 21.8);
            cairo_line_to(cr, 13.5, 21.8);
            cairo_stroke(cr);
            break;
        case Icon::Save:
            RoundedRectPath(cr, 4.0, 4.0, 16.0, 16.0, 2.2);
            cairo_fill(cr);
            Clear(cr);
            cairo_rectangle(cr, 7.5, 5.5, 8.0, 4.0);
            cairo_fill(cr);
            RoundedRectPath(cr, 7.0, 12.5, 10.0, 6.0, 1.0);
            cairo_fill(cr);
            // Back to painting: the small bar goes inside the upper cut-out and would vanish under
            // Clear.
            Paint(cr);
            cairo_rectangle(cr, 12.5, 6.2, 1.8, 2.6);
            cairo_fill(cr);
            break;
        case Icon::Pause:
            RoundedRectPath(cr, 6.5, 5.0, 3.8, 14.0, 1.2);
            cairo_fill(cr);
            RoundedRectPath(cr, 13.7, 5.0, 3.8, 14.0, 1.2);
            cairo_fill(cr);
            break;
        case Icon::Play:
            cairo_move_to(cr, 8.0, 5.0);
            cairo_line_to(cr, 19.5, 12.0);
            cairo_line_to(cr, 8.0, 19.0);
            cairo_close_path(cr);
            cairo_fill_preserve(cr);
            cairo_stroke(cr);
            break;
        case Icon::Settings: {
            const double ro = 10.5, ri = 7.8;
            for (int i = 0; i < 8; ++i) {
                const double a = Rad(45.0 * i);
                const double p[4][2] = {
                    {ri, a - Rad(14)}, {ro, a - Rad(8)}, {ro, a + Rad(8)}, {ri, a + Rad(14)}};
                for (int k = 0; k < 4; ++k) {
                    const double x = 12.0 + p[k][0] * std::cos(p[k][1]);
                    const double y = 12.0 + p[k][0] * std::sin(p[k][1]);
                    (i == 0 && k == 0) ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
                }
                // Follows the rim to the next tooth, which begins at 45 - 14 = 31 degrees past
                // this one. Only the very first point is a move, so all eight teeth form one
                // closed outline that fills as a whole.
                cairo_arc(cr, 12.0, 12.0, ri, a + Rad(14), a + Rad(31));
            }
            cairo_close_path(cr);
            cairo_fill(cr);
            Clear(cr);
            cairo_arc(cr, 12.0, 12.0, 3.2, 0, 2 * kPi);
            cairo_fill(cr);
            Paint(cr);
            break;
        }
        case Icon::Check:
            cairo_set_line_width(cr, 2.6);
            cairo_move_to(cr, 4.5, 12.5);
            cairo_line_to(cr, 9.5, 17.5);
            cairo_line_to(cr, 19.5, 7.0);
            cairo_stroke(cr);
            break;
        case Icon::SoundOn:
            Speaker(cr);
            cairo_set_line_width(cr, 1.8);
            cairo_arc(cr, 12.0, 12.0, 4.0, Rad(-45), Rad(45));
            // Stroking empties the path. Without a stroke between them, the two waves would be
            // joined by a straight line.
            cairo_stroke(cr);
            cairo_arc(cr, 12.0, 12.0, 7.5, Rad(-50), Rad(50));
            cairo_stroke(cr);
            break;
        case Icon::SoundOff:
            Speaker(cr);
            cairo_set_line_width(cr, 2.0);
            cairo_move_to(cr, 15.0, 9.5);
            cairo_line_to(cr, 20.0, 14.5);
            cairo_move_to(cr, 20.0, 9.5);
            cairo_line_to(cr, 15.0, 14.5);
            cairo_stroke(cr);
            break;
        case Icon::Rotate: {
            cairo_arc(cr, 12.0, 12.0, 7.0, Rad(20), Rad(300));
            cairo_stroke(cr);
            const double a = Rad(300);
            const double ex = 12.0 + 7.0 * std::cos(a), ey = 12.0 + 7.0 * std::sin(a);
            // The arrowhead sits on the arc's end, about (15.5, 5.9). Its tip lies 3 units ahead
            // along the tangent (tx, ty), and its base 0.6 behind, reaching 2.8 to each side along
            // the radius (nx, ny).
            const double tx = -std::sin(a), ty = std::cos(a);  // direction of travel
            const double nx = std::cos(a), ny = std::sin(a);
            cairo_move_to(cr, ex + tx * 3.0, ey + ty * 3.0);
            cairo_line_to(cr, ex + nx * 2.8 - tx * 0.6, ey + ny * 2.8 - ty * 0.6);
            cairo_line_to(cr, ex - nx * 2.8 - tx * 0.6, ey - ny * 2.8 - ty * 0.6);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        }
        case Icon::Camera:
            RoundedRectPath(cr, 3.0, 7.0, 18.0, 12.5, 2.5);
            cairo_fill(cr);
            RoundedRectPath(cr, 8.0, 4.5, 8.0, 4.0, 1.2);
            cairo_fill(cr);
            // Cuts a hole of radius 4 and then paints a disc of radius 2.3 into it, leaving a
            // clear ring 1.7 units wide as the lens.
            Clear(cr);
            cairo_arc(cr, 12.0, 13.2, 4.0, 0, 2 * kPi);
            cairo_fill(cr);
            Paint(cr);
            cairo_arc(cr, 12.0, 13.2, 2.3, 0, 2 * kPi);
            cairo_fill(cr);
            break;
        case Icon::Gallery:
            cairo_set_line_width(cr, 1.8);
            RoundedRectPath(cr, 3.5, 5.0, 17.0, 14.0, 2.0);
            cairo_stroke(cr);
            cairo_move_to(cr, 5.5, 17.0);
            cairo_line_to(cr, 10.0, 11.5);
            cairo_line_to(cr, 13.5, 15.0);
            cairo_line_to(cr, 15.5, 13.0);
            cairo_line_to(cr, 18.5, 17.0);
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_arc(cr, 16.0, 9.0, 1.6, 0, 2 * kPi);
            cairo_fill(cr);
            break;
        case Icon::Share:
            cairo_set_line_width(cr, 1.8);
            cairo_move_to(cr, 17.0, 6.5);
            cairo_line_to(cr, 6.5, 12.0);
            cairo_line_to(cr, 17.0, 17.5);
            cairo_stroke(cr);
            // The discs cover the ends of the lines, which stop inside them. Each is filled by
            // itself, so no line joins one circle to the next.
            for (const auto& c : {std::pair{18.0, 6.0}, std::pair{6.0, 12.0}, std::pair{18.0, 18.0}}) {
                cairo_arc(cr, c.first, c.second, 2.7, 0, 2 * kPi);
                cairo_fill(cr);
            }
            break;
        case Icon::Menu:
            for (double y : {7.0, 12.0, 17.0}) {
                cairo_move_to(cr, 4.5, y);
                cairo_line_to(cr, 19.5, y);
            }
            cairo_stroke(cr);
            break;
        case Icon::Home:
            cairo_move_to(cr, 3.5, 11.5);
            cairo_line_to(cr, 12.0, 4.0);
            cairo_line_to(cr, 20.5, 11.5);
            cairo_stroke(cr);
            cairo_move_to(cr, 6.0, 10.0);
            cairo_line_to(cr, 12.0, 5.0);
            cairo_line_to(cr, 18.0, 10.0);
            cairo_line_to(cr, 18.0, 20.0);
            cairo_line_to(cr, 6.0, 20.0);
            cairo_close_path(cr);
            cairo_fill(cr);
            Clear(cr);
            // The door reaches down to 20.5, past the wall's edge at 20, so its rounded lower
            // corners do not close it off at the bottom.
            RoundedRectPath(cr, 10.3, 14.0, 3.4, 6.5, 0.8);
            cairo_fill(cr);
            Paint(cr);
            break;
        case Icon::Folder:
            // A tab on the upper left, the folder's body below it.
            RoundedRectPath(cr, 2.5, 5.0, 8.5, 4.0, 1.2);
            cairo_fill(cr);
            RoundedRectPath(cr, 2.5, 7.0, 19.0, 12.5, 1.8);
            cairo_fill(cr);
            break;
        case Icon::Fit:
            // The view's four corners, and the board whole inside them.
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            // The signs pick a corner and turn its arms inwards: for (-1, -1) the corner is (4,
            // 4), with arms to (4, 9) and (9, 4).
            for (const double sx : {-1.0, 1.0}) {
                for (const double sy : {-1.0, 1.0}) {
                    const double x = 12.0 + sx * 8.0, y = 12.0 + sy * 8.0;
                    cairo_move_to(cr, x, y - sy * 5.0);
                    cairo_line_to(cr, x, y);
                    cairo_line_to(cr, x - sx * 5.0, y);
                }
            }
            cairo_stroke(cr);
            RoundedRectPath(cr, 8.0, 8.5, 8.0, 7.0, 1.2);
            cairo_fill(cr);
            break;
    }
}

// Runs `make` only on a miss. The key must therefore name everything that changes the picture, or
// two requests would get the same sprite. All callers with one key share one object, so a change
// made through one pointer shows for the others.
std::shared_ptr<Sprite> Cached(const std::string& key, const std::function<std::shared_ptr<Sprite>()>& make) {
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    auto sprite = make();
    cache[key] = sprite;
    return sprite;
}

// Rounds up so that the bitmap has room for the whole shape: 10 units at scale 1.25 are 12.5 and
// become 13 pixels. The result is at least 1.
int Px(float canvasUnits) {
    return std::max(1, static_cast<int>(std::ceil(canvasUnits * g_detail)));
}

}  // namespace

// The limits keep the scale above zero, so pixel sizes and pixels per unit stay positive, and put
// a ceiling on how large bitmaps grow.
void SetDetailScale(float scale) {
    g_detail = std::clamp(scale, 0.25f, 8.0f);
}
float DetailScale() {
    return g_detail;
}

std::shared_ptr<Sprite> RoundedRect(float radius) {
    return Cached(Key("RoundedRect", {radius}), [&] {
        const int r = Px(radius);
        // Two corners plus four pixels. With the border of r + 1 two pixels remain to stretch:
        // radius 12 at scale 1 gives n = 28 and borders of 13.
        const int n = 2 * r + 4;
        auto tex = Render(n, n, [&](cairo_t* cr) {
            RoundedRectPath(cr, 0, 0, n, n, radius * g_detail);
            cairo_fill(cr);
        });
        return MakeSprite(tex, "RoundedRect", static_cast<float>(r + 1));
    });
}

std::shared_ptr<Sprite> RoundedOutline(float radius, float width) {
    return Cached(Key("RoundedOutline", {radius, width}), [&] {
        // The border has to hold the corner's curve and the full thickness of the line, so the
        // larger of the two decides.
        const int r = Px(std::max(radius, width));
        const int n = 2 * r + 4;
        const double lw = width * g_detail;
        auto tex = Render(n, n, [&](cairo_t* cr) {
            cairo_set_line_width(cr, lw);
            // A stroke lies half on each side of its path, so the path is moved in by lw / 2. With
            // n = 28 and lw = 2 it runs from 1 to 27 and the ink from 0 to 28; the smaller path
            // radius leaves the outer corner at `radius`.
            RoundedRectPath(cr, lw * 0.5, lw * 0.5, n - lw, n - lw, radius * g_detail - lw * 0.5);
            cairo_stroke(cr);
        });
        return MakeSprite(tex, "RoundedOutline", static_cast<float>(r + 1));
    });
}

std::shared_ptr<Sprite> SoftShadow(float radius, float spread) {
    return Cached(Key("SoftShadow", {radius, spread}), [&] {
        const int m = Px(spread);
        const int r = Px(radius);
        // Leaves a margin of m pixels on each side for the blur to fade into. Radius 12 and spread
        // 18 at scale 1 give n = 64 and a border of 31, so again two pixels stretch.
        const int n = 2 * (m + r) + 4;
        // Draw the shape, then blur its alpha so it fades out over `spread` past its edge.
        std::vector<float> alpha(static_cast<std::size_t>(n * n), 0.0f);
        {
            auto shape = Render(n, n, [&](cairo_t* cr) {
                RoundedRectPath(cr, m, m, n - 2 * m, n - 2 * m, radius * g_detail);
                cairo_fill(cr);
            });
            for (int i = 0; i < n * n; ++i) {
                alpha[static_cast<std::size_t>(i)] =
                    shape->data()[static_cast<std::size_t>(i) * 4 + 3] / 255.0f;
            }
        }
        // Three rounds spread by three times the box radius, so a third of the margin fills it: m
        // = 18 gives 6, reaching 18 pixels. A margin under 3 would give 0 and no blur at all,
        // hence the minimum of 1.
        BlurAlpha(alpha, n, n, std::max(1, m / 3));
        auto tex = std::make_shared<Texture>(n, n, TextureFormat::RGBA32);
        std::uint8_t* d = tex->mutableData();
        // White like the rest: the Shadow's colour (black, mostly transparent) tints it.
        for (int i = 0; i < n * n; ++i) {
            d[i * 4 + 0] = d[i * 4 + 1] = d[i * 4 + 2] = 255;
            // The running sums in BlurAlpha can drift a little below 0 or above 1; clamping first
            // keeps the byte from wrapping round.
            d[i * 4 + 3] = static_cast<std::uint8_t>(
                std::lround(std::clamp(alpha[static_cast<std::size_t>(i)], 0.0f, 1.0f) * 255.0f));
        }
        tex->MarkChanged();
        return MakeSprite(tex, "SoftShadow", static_cast<float>(m + r + 1));
    });
}

std::shared_ptr<Sprite> Circle(float diameter, float strokeWidth) {
    return Cached(Key("Circle", {diameter, strokeWidth}), [&] {
        const int n = Px(diameter);
        const double lw = strokeWidth * g_detail;
        auto tex = Render(n, n, [&](cairo_t* cr) {
            if (lw > 0.0) {
                cairo_set_line_width(cr, lw);
                // Drawn half a line width inside the edge so the ring's outer side touches it: n =
                // 40 and lw = 4 give a path radius of 18, with ink from 16 to 20.
                cairo_arc(cr, n * 0.5, n * 0.5, n * 0.5 - lw * 0.5, 0, 2 * kPi);
                cairo_stroke(cr);
            } else {
                cairo_arc(cr, n * 0.5, n * 0.5, n * 0.5, 0, 2 * kPi);
                cairo_fill(cr);
            }
        });
        // Nearly half the bitmap is border: n = 40 gives 19 and leaves two pixels to stretch. The
        // lower limit matters for tiny sizes, where n / 2 - 1 is negative.
        return MakeSprite(tex, "Circle", static_cast<float>(std::max(0, n / 2 - 1)));
    });
}

std::shared_ptr<Sprite> SoftDot(int sizePx) {
    // The key leaves out the detail scale because sizePx already counts texture pixels and the
    // drawing does not use the scale.
    return Cached("SoftDot:" + std::to_string(sizePx), [&] {
        const int n = std::max(2, sizePx);
        auto tex = std::make_shared<Texture>(n, n, TextureFormat::RGBA32);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                // Maps pixel centres to the range -1 to 1: with n = 4, x = 0 becomes -0.75 and x =
                // 3 becomes 0.75, so the dot is symmetrical.
                const float dx = (x + 0.5f) / n * 2.0f - 1.0f;
                const float dy = (y + 0.5f) / n * 2.0f - 1.0f;
                const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                // Squaring the falloff makes the glow drop quickly from the centre: halfway out,
                // 0.5 becomes 0.25 and alpha 64. Corners lie further than 1 from the centre and
                // were clamped to 0.
                tex->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(std::lround(255.0f * a * a))});
            }
        }
        // With n pixels per unit the sprite is one unit wide whatever sizePx is; a larger size
        // only adds detail.
        auto sprite = Sprite::Whole(tex, static_cast<float>(n));
        sprite->name = tex->name = "SoftDot";
        return sprite;
    });
}

// IconSprite puts these names into its cache keys, so they must differ from icon to icon; a
// repeated name would bring back the other icon's picture.
const char* IconName(Icon icon) {
    switch (icon) {
        case Icon::Back:
            return "Back";
        case Icon::Exit:
            return "Exit";
        case Icon::Close:
            return "Close";
        case Icon::LockClosed:
            return "LockClosed";
        case Icon::LockOpen:
            return "LockOpen";
        case Icon::Eye:
            return "Eye";
        case Icon::StarFilled:
            return "StarFilled";
        case Icon::StarEmpty:
            return "StarEmpty";
        case Icon::Coin:
            return "Coin";
        case Icon::Hint:
            return "Hint";
        case Icon::Save:
            return "Save";
        case Icon::Play:
            return "Play";
        case Icon::Settings:
            return "Settings";
        case Icon::Check:
            return "Check";
        case Icon::SoundOn:
            return "SoundOn";
        case Icon::SoundOff:
            return "SoundOff";
        case Icon::Rotate:
            return "Rotate";
        case Icon::Camera:
            return "Camera";
        case Icon::Gallery:
            return "Gallery";
        case Icon::Share:
            return "Share";
        case Icon::Menu:
            return "Menu";
        case Icon::Home:
            return "Home";
        case Icon::Folder:
            return "Folder";
        case Icon::Pause:
            return "Pause";
        case Icon::Fit:
            return "Fit";
    }
    // Reached only by a value that matches none of the cases above.
    return "Icon";
}

std::shared_ptr<Sprite> IconSprite(Icon icon, float size) {
    return Cached(Key(std::string("Icon") + IconName(icon), {size}), [&] {
        const int n = Px(size);
        auto tex = Render(n, n, [&](cairo_t* cr) {
            cairo_scale(cr, n / 24.0, n / 24.0);
            DrawIcon(cr, icon);
        });
        // The border stays at its default of 0, as an icon has no corners to preserve when
        // stretched.
        return MakeSprite(tex, IconName(icon));
    });
}

}  // namespace pm::ui::Art
