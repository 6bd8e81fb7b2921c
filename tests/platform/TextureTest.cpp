/*
 * Checks a texture held in ordinary memory: how pixels are laid out, how rectangles are copied,
 * when the revision number rises, and what copying or moving a texture carries along. The
 * rectangle tests fill textures with seeded noise, run CopyRect on one texture and a slow
 * pixel-by-pixel loop on its twin, then compare the raw bytes. The last test covers conversion
 * between float and byte colours.
 */
#include "platform/render/Texture.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace pm {
namespace {

// The same size, format and seed give the same pixels again, so a failing case can be repeated.
// Each channel keeps the low eight bits of one draw, and the braces fix the order of the draws.
// Four draws are made per pixel even for RGB24, which has no room for the fourth.
Texture Noise(int w, int h, TextureFormat format, std::uint32_t seed) {
    Texture t(w, h, format);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            t.SetPixel(x, y,
                       {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                        static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())});
        }
    }
    return t;
}

// The oracle: every destination pixel asks whether it lies in the rectangle and its source pixel
// exists.
void NaiveCopy(const Texture& src, int sx, int sy, int w, int h, Texture& dst, int dx, int dy) {
    for (int y1 = 0; y1 < dst.height(); ++y1) {
        for (int x1 = 0; x1 < dst.width(); ++x1) {
            // Works in 64 bits so that no int offset can overflow. With dx = -2, destination
            // column 0 gives i = 2 and so reads source column sx + 2.
            const long long i = static_cast<long long>(x1) - dx;
            const long long j = static_cast<long long>(y1) - dy;
            const long long x0 = sx + i;
            const long long y0 = sy + j;
            // A zero or negative w or h needs no case of its own: i >= 0 and i < w cannot both
            // hold, so nothing is copied.
            if (i < 0 || j < 0 || i >= w || j >= h || x0 < 0 || y0 < 0 || x0 >= src.width() ||
                y0 >= src.height()) {
                continue;
            }
            dst.SetPixel(x1, y1, src.GetPixel(static_cast<int>(x0), static_cast<int>(y0)));
        }
    }
}

TEST(TextureTest, StartsZeroedAndReadsOpaqueForRgb) {
    Texture rgb(3, 2, TextureFormat::RGB24);
    EXPECT_EQ(rgb.data().size(), 3u * 2u * 3u);
    EXPECT_EQ(rgb.GetPixel(2, 1), (Color32{0, 0, 0, 255}));
    Texture rgba(3, 2, TextureFormat::RGBA32);
    EXPECT_EQ(rgba.GetPixel(2, 1), (Color32{0, 0, 0, 0}));
    EXPECT_EQ(static_cast<int>(TextureFormat::RGB24), 3);
    EXPECT_EQ(static_cast<int>(TextureFormat::RGBA32), 4);
}

TEST(TextureTest, RowZeroIsTheBottomRowInMemory) {
    Texture t(2, 3, TextureFormat::RGB24);
    t.SetPixel(1, 0, {10, 20, 30, 255});
    t.SetPixel(0, 2, {40, 50, 60, 255});
    const auto& d = t.data();
    EXPECT_EQ(d[3], 10);  // row 0, pixel 1: the first bytes of the buffer
    // Rows are packed without padding: 2 pixels of 3 bytes make 6 bytes a row, so row 2 starts at
    // byte 12.
    EXPECT_EQ(d[2 * 6 + 0], 40);
}

struct CopyCase {
    // The rectangle sx, sy, w, h is in source pixels; dx, dy is where its lowest-numbered corner
    // lands in the destination.
    int srcW, srcH, sx, sy, w, h, dstW, dstH, dx, dy;
};

TEST(TextureTest, CopyRectClipsLikeThePixelByPixelOracle) {
    const CopyCase cases[] = {
        {8, 6, 0, 0, 8, 6, 8, 6, 0, 0},                     // whole texture
        {8, 6, 2, 1, 3, 4, 5, 5, 1, 1},                     // inside both
        {8, 6, -3, -2, 6, 5, 8, 8, 0, 0},                   // source rectangle starts outside the source
        {8, 6, 5, 4, 10, 10, 8, 8, 0, 0},                   // runs past the source's far edges
        {8, 6, 0, 0, 8, 6, 5, 4, -2, -1},                   // destination starts outside
        {8, 6, 0, 0, 8, 6, 5, 4, 3, 2},                     // runs past the destination's far edges
        {8, 6, 1, 1, 4, 4, 5, 5, 100, 100},                 // entirely outside the destination
        {8, 6, 1, 1, 0, 4, 5, 5, 0, 0},                     // empty width
        {8, 6, 1, 1, -3, 4, 5, 5, 0, 0},                    // negative width
        {8, 6, -2000000000, 0, 2000000000, 6, 8, 6, 0, 0},  // far away, no overflow
    };
    const TextureFormat formats[] = {TextureFormat::RGB24, TextureFormat::RGBA32};
    int index = 0;
    for (const CopyCase& c : cases) {
        for (TextureFormat from : formats) {
            for (TextureFormat to : formats) {
                // The source and destination seeds never coincide, so a copied pixel can be told
                // from an untouched one. The index moves on once per case, so the four format
                // pairs of a case share their seeds.
                const Texture src = Noise(c.srcW, c.srcH, from, 11 + index);
                Texture expected = Noise(c.dstW, c.dstH, to, 99 + index);
                // Both start from the same noise, so a stray write outside the clipped rectangle
                // also shows up as a difference.
                Texture actual = expected;
                NaiveCopy(src, c.sx, c.sy, c.w, c.h, expected, c.dx, c.dy);
                actual.CopyRect(src, c.sx, c.sy, c.w, c.h, c.dx, c.dy);
                EXPECT_EQ(actual.data(), expected.data())
                    << "case " << index << ": src " << c.srcW << "x" << c.srcH << " rect (" << c.sx << ", "
                    << c.sy << ", " << c.w << ", " << c.h << ") → dst " << c.dstW << "x" << c.dstH << " at ("
                    << c.dx << ", " << c.dy << "), formats " << static_cast<int>(from) << " → "
                    << static_cast<int>(to);
            }
        }
        ++index;
    }
}

TEST(TextureTest, CopyRectConvertsFormats) {
    Texture rgb(1, 1, TextureFormat::RGB24);
    // RGB24 has nowhere to keep the alpha of 77, so the copy into RGBA32 has to come out as 255.
    rgb.SetPixel(0, 0, {1, 2, 3, 77});
    Texture rgba(1, 1, TextureFormat::RGBA32);
    rgba.CopyRect(rgb, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(rgba.GetPixel(0, 0), (Color32{1, 2, 3, 255}));
    rgba.SetPixel(0, 0, {9, 8, 7, 6});
    rgb.CopyRect(rgba, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(rgb.GetPixel(0, 0), (Color32{9, 8, 7, 255}));
}

TEST(TextureTest, CopyRectWithinOneTextureBehavesAsThroughABuffer) {
    // Both directions are needed: with overlapping pixels, a plain forward loop overwrites its
    // source too early for one sign of the shift and a plain backward loop for the other.
    for (int shift : {-2, -1, 1, 2}) {
        Texture t = Noise(7, 5, TextureFormat::RGB24, 5);
        Texture expected = t;
        const Texture snapshot = t;
        NaiveCopy(snapshot, 0, 0, 7, 5, expected, shift, shift);
        t.CopyRect(t, 0, 0, 7, 5, shift, shift);
        EXPECT_EQ(t.data(), expected.data()) << "shift " << shift;
    }
}

TEST(TextureTest, EveryMutationBumpsTheRevision) {
    Texture t(4, 4, TextureFormat::RGBA32);
    const Texture other(4, 4, TextureFormat::RGB24);
    std::uint32_t last = t.revision();
    // Moves the baseline after each check, so every mutation has to raise the number by itself.
    auto bumped = [&](const char* what) {
        EXPECT_GT(t.revision(), last) << what;
        last = t.revision();
    };
    t.SetPixel(1, 1, {1, 1, 1, 1});
    bumped("SetPixel");
    t.Fill({2, 2, 2, 2});
    bumped("Fill");
    t.CopyRect(other, 0, 0, 2, 2, 0, 0);
    bumped("CopyRect");
    // A write through the raw buffer is followed by MarkChanged before the check, so the rise is
    // only required by then.
    t.mutableData()[0] = 7;
    t.MarkChanged();
    bumped("MarkChanged");
}

TEST(TextureTest, ACopyHasItsOwnPixelsAndNoGpuCopy) {
    Texture t(2, 2, TextureFormat::RGBA32);
    t.name = "piece";
    t.gpuCache = std::make_shared<int>(5);
    t.gpuRevision = t.revision();
    Texture copy = t;
    EXPECT_EQ(copy.gpuCache, nullptr);
    EXPECT_EQ(copy.gpuRevision, 0u);
    EXPECT_EQ(copy.name, "piece");
    copy.SetPixel(0, 0, {1, 2, 3, 4});
    EXPECT_EQ(t.GetPixel(0, 0), (Color32{0, 0, 0, 0}));

    Texture assigned(1, 1, TextureFormat::RGB24);
    // The target holds a cache for its old 1×1 pixels; assignment must drop that one too, not
    // merely leave the source's behind.
    assigned.gpuCache = std::make_shared<int>(6);
    assigned = t;
    EXPECT_EQ(assigned.gpuCache, nullptr);
    EXPECT_EQ(assigned.width(), 2);
}

TEST(TextureTest, AMovedFromTextureIsEmpty) {
    Texture t(3, 3, TextureFormat::RGB24);
    Texture moved = std::move(t);
    EXPECT_EQ(moved.width(), 3);
    EXPECT_TRUE(t.empty());  // NOLINT(bugprone-use-after-move): the documented state
    EXPECT_TRUE(t.data().empty());
}

TEST(ColorTest, ConstantsAndConversions) {
    EXPECT_EQ(ToColor32(Color::white), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(ToColor32(Color::black), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(ToColor32(Color::clear), (Color32{0, 0, 0, 0}));
    // Channels are clamped to 0..1 and then rounded to nearest: 0.5 × 255 = 127.5 becomes 128, and
    // 0.25 × 255 = 63.75 becomes 64.
    EXPECT_EQ(ToColor32(Color{0.5f, -1.0f, 2.0f, 0.25f}), (Color32{128, 0, 255, 64}));
    EXPECT_EQ(ToColor32(ToColor(Color32{12, 34, 56, 78})), (Color32{12, 34, 56, 78}));
}

}  // namespace
}  // namespace pm
