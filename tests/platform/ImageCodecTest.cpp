/*
 * Checks how PNG and JPEG pictures are read and written: pixel layout, colour conversion, size
 * limits, reduced decoding, EXIF orientation, damaged input and files on disk. The input comes
 * from a small PNG writer (MakePng, built on Chunk, ZlibStored and Crc32), a JPEG kept as bytes,
 * the encoders under test and one picture from the data folder. The tests decode such bytes and
 * compare the texture, or the error text, with values worked out here without the codec. PNG rows
 * are listed from the top while texture y counts from the bottom, so the comparisons flip y.
 * Random input is drawn from fixed seeds.
 */
#include "platform/render/ImageCodec.h"
#include "platform/render/ImageOrientation.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------------
// A minimal PNG writer independent of libpng: stored (uncompressed) deflate blocks, filter 0, so
// the tests can make any colour type and bit depth and know exactly which pixel sits where.

std::uint32_t Crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    // PNG's CRC starts from all ones and is inverted at the end, which the two inversions give for
    // the default of 0. They cancel between calls, so an earlier result passed as `crc` carries on
    // over further bytes.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            // One bit of the reflected CRC-32 without a branch: 0u - (crc & 1u) is all ones when
            // the low bit is set and 0 otherwise, so the polynomial is mixed in just for a 1 that
            // drops out. From 3 this gives 1 ^ 0xEDB88320 = 0xEDB88321, from 2 simply 1.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Highest byte first, the order PNG uses for lengths, sizes and CRCs and zlib for its checksum:
// 9000 (0x2328) becomes 00 00 23 28.
void Put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// Appends length, type, body and CRC. The length counts the body alone, while the CRC covers type
// and body, which is why the two are joined first. An empty body still takes 12 bytes, as for
// IEND. `type` must have at least four characters, since four are read unchecked.
void Chunk(Bytes& png, const char* type, const Bytes& body) {
    Put32(png, static_cast<std::uint32_t>(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    Put32(png, Crc32(typed.data(), typed.size()));
}

// Wraps the data as a zlib stream without compressing it: two header bytes, stored blocks, then
// the Adler-32 of the data. The loop tests its condition at the end so that empty data still
// produces the one final block a deflate stream needs.
Bytes ZlibStored(const Bytes& data) {
    Bytes z = {0x78, 0x01};
    std::size_t at = 0;
    do {
        // A stored block's length field has 16 bits, so longer data is split. 70000 bytes become a
        // block of 65535 and a last one of 4465.
        const std::size_t n = std::min<std::size_t>(65535, data.size() - at);
        const bool last = at + n == data.size();
        // The lowest bit marks the final block and the next two, left at 0, say "stored". Stored
        // data starts on a byte boundary, so the rest of the byte is padding and whole bytes can
        // be written throughout.
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is repeated with its bits inverted, both low byte first, and an inflater
        // rejects a block where the two disagree. 4465 (0x1171) is written as 71 11 8E EE.
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), data.begin() + at, data.begin() + at + n);
        at += n;
    } while (at < data.size());
    // Adler-32: `a` is 1 plus the sum of the bytes and `b` the sum of the values `a` has taken,
    // both modulo 65521. For the single byte 5 both end at 6, stored as 00 06 00 06. Reducing at
    // each step keeps the sums from overflowing.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : data) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);
    return z;
}

// Describes a PNG for MakePng, which does not compare the fields with one another. A spec may
// therefore contradict itself, and the tests for broken headers and missing data use that. The
// conversion table fills the members by position, so their order matters.
struct PngSpec {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t bitDepth = 8;
    std::uint8_t colorType = 2;      // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    std::vector<Bytes> rowsTopDown;  // raw scanline bytes, without the filter byte
    Bytes palette;                   // PLTE body
    Bytes transparency;              // tRNS body
    bool interlaced = false;         // Adam7 (8-bit samples only)
};

// Samples per pixel. Palette pictures count as 1, as a pixel is one index, and so do unknown
// types, which the header test passes through MakePng.
int PngChannels(std::uint8_t colorType) {
    return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
}

// Writes the chunks in the order PNG demands: IHDR first, PLTE before tRNS, both before IDAT, and
// IEND last. The CRCs are worked out from whatever the spec holds, so a wrong header still arrives
// with a matching checksum.
Bytes MakePng(const PngSpec& spec) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Put32(ihdr, spec.width);
    Put32(ihdr, spec.height);
    // After the two sizes come bit depth, colour type, compression method 0, filter method 0 and
    // the interlace flag, which makes the 13 bytes an IHDR must have.
    ihdr.insert(ihdr.end(),
                {spec.bitDepth, spec.colorType, 0, 0, static_cast<std::uint8_t>(spec.interlaced)});
    Chunk(png, "IHDR", ihdr);
    if (!spec.palette.empty()) {
        Chunk(png, "PLTE", spec.palette);
    }
    if (!spec.transparency.empty()) {
        Chunk(png, "tRNS", spec.transparency);
    }
    Bytes raw;
    if (!spec.interlaced) {
        for (const Bytes& row : spec.rowsTopDown) {
            // Each scanline starts with its filter type. 0 means the bytes are stored as they are,
            // so the rows of the spec reach the decoder unaltered.
            raw.push_back(0);
            raw.insert(raw.end(), row.begin(), row.end());
        }
    } else {
        // Adam7: seven passes over sub-grids of the picture, each its own rows; empty ones left out.
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        const int bpp = PngChannels(spec.colorType);
        for (const auto& [x0, y0, dx, dy] : passes) {
            // A pass without columns has no rows in the file. Without this skip the loop below
            // would still write filter bytes for it: at a width of 3, the second pass starts at x
            // 4 and must add nothing.
            if (static_cast<std::uint32_t>(x0) >= spec.width) {
                continue;
            }
            // `y` is also held below the number of rows given, because SizeError asks for pictures
            // thousands of rows high and supplies one.
            for (std::uint32_t y = y0; y < spec.height && y < spec.rowsTopDown.size(); y += dy) {
                raw.push_back(0);
                // (A row may hold fewer pixels than the header says: a file whose data is short.)
                const Bytes& row = spec.rowsTopDown[y];
                // The second condition stops at the end of a short row. With a row of 3 bytes and
                // RGB, x 0 fits, while x 8 would need 27 bytes and ends the loop.
                for (std::uint32_t x = x0; x < spec.width && (x + 1) * bpp <= row.size(); x += dx) {
                    raw.insert(raw.end(), row.begin() + x * bpp, row.begin() + (x + 1) * bpp);
                }
            }
        }
    }
    Chunk(png, "IDAT", ZlibStored(raw));
    Chunk(png, "IEND", {});
    return png;
}

// An 8 × 16 JPEG written top-down by TurboJPEG's standard API (quality 90, 4:4:4): the top eight
// rows white, the bottom eight black.
const Bytes kWhiteOverBlackJpeg = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00,
    0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x03, 0x02, 0x02, 0x03, 0x03, 0x03,
    0x03, 0x04, 0x03, 0x03, 0x04, 0x05, 0x08, 0x05, 0x05, 0x04, 0x04, 0x05, 0x0a, 0x07, 0x07, 0x06, 0x08,
    0x0c, 0x0a, 0x0c, 0x0c, 0x0b, 0x0a, 0x0b, 0x0b, 0x0d, 0x0e, 0x12, 0x10, 0x0d, 0x0e, 0x11, 0x0e, 0x0b,
    0x0b, 0x10, 0x16, 0x10, 0x11, 0x13, 0x14, 0x15, 0x15, 0x15, 0x0c, 0x0f, 0x17, 0x18, 0x16, 0x14, 0x18,
    0x12, 0x14, 0x15, 0x14, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x03, 0x04, 0x04, 0x05, 0x04, 0x05, 0x09, 0x05,
    0x05, 0x09, 0x14, 0x0d, 0x0b, 0x0d, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
    0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
    0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
    0x14, 0x14, 0x14, 0x14, 0x14, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x08, 0x03, 0x01, 0x11,
    0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00, 0x1f, 0x00, 0x00, 0x01, 0x05, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
    0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0xff, 0xc4, 0x00, 0xb5, 0x10, 0x00, 0x02, 0x01, 0x03, 0x03, 0x02,
    0x04, 0x03, 0x05, 0x05, 0x04, 0x04, 0x00, 0x00, 0x01, 0x7d, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05,
    0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08,
    0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17,
    0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43,
    0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85,
    0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4,
    0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa, 0xff, 0xc4, 0x00, 0x1f, 0x01, 0x00, 0x03, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
    0x0b, 0xff, 0xc4, 0x00, 0xb5, 0x11, 0x00, 0x02, 0x01, 0x02, 0x04, 0x04, 0x03, 0x04, 0x07, 0x05, 0x04,
    0x04, 0x00, 0x01, 0x02, 0x77, 0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41,
    0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23,
    0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19,
    0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47,
    0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
    0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6,
    0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5,
    0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xff, 0xda, 0x00,
    0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0xfd, 0x53, 0xa0, 0x0f, 0xe5, 0x5e,
    0x80, 0x3f, 0xff, 0xd9,
};

// Each byte, alpha included, is the low eight bits of one draw, so the same size, format and seed
// give the same picture again.
Texture Noise(int w, int h, TextureFormat format, std::uint32_t seed) {
    Texture t(w, h, format);
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < t.data().size(); ++i) {
        t.mutableData()[i] = static_cast<std::uint8_t>(rng());
    }
    t.MarkChanged();
    return t;
}

// Red runs from 0 at the left to 255 at the right, green from 0 at the bottom to 255 at the top,
// and blue waves between 68 and 188. The smooth change suits JPEG, and the directions expose a
// flip. Both sides must be at least 2, because w - 1 and h - 1 are divisors.
Texture Gradient(int w, int h) {
    Texture t(w, h, TextureFormat::RGB24);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            t.SetPixel(
                x, y,
                {static_cast<std::uint8_t>(x * 255 / (w - 1)), static_cast<std::uint8_t>(y * 255 / (h - 1)),
                 static_cast<std::uint8_t>(128 + 60 * std::sin(x * 0.2)), 255});
        }
    }
    return t;
}

// The mean difference per colour channel, leaving alpha out: a single pixel that is off by 3 in
// red alone gives 1.0. `b` must be at least as large as `a`, and `a` must have pixels, or the
// division is 0 / 0.
double MeanAbsError(const Texture& a, const Texture& b) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const Color32 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            n += 3;
        }
    }
    return sum / n;
}

// ---------------------------------------------------------------------------------------------

TEST(ImageCodecTest, DetectsFormatsByMagicBytes) {
    // The default spec has a header for one pixel but no pixel rows, so this also shows that
    // detection does not need a picture that can be decoded.
    EXPECT_EQ(DetectImageFormat(MakePng({})), ImageFileFormat::Png);
    EXPECT_EQ(DetectImageFormat(kWhiteOverBlackJpeg), ImageFileFormat::Jpeg);
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_EQ(DetectImageFormat(gif), ImageFileFormat::Unknown);
    EXPECT_EQ(DetectImageFormat({}), ImageFileFormat::Unknown);
}

TEST(ImageCodecTest, PngTopRowBecomesTheTexturesTopRow) {
    PngSpec spec;
    spec.width = 1;
    spec.height = 2;
    spec.rowsTopDown = {{255, 0, 0}, {0, 0, 255}};  // red above blue
    std::string error;
    const auto t = DecodeImage(MakePng(spec), &error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->format(), TextureFormat::RGB24);
    EXPECT_EQ(t->GetPixel(0, 1), (Color32{255, 0, 0, 255}));  // y counts from the bottom
    EXPECT_EQ(t->GetPixel(0, 0), (Color32{0, 0, 255, 255}));
}

TEST(ImageCodecTest, JpegTopRowsBecomeTheTexturesTopRows) {
    std::string error;
    const auto t = DecodeImage(kWhiteOverBlackJpeg, &error);
    ASSERT_TRUE(t) << error;
    ASSERT_EQ(t->width(), 8);
    ASSERT_EQ(t->height(), 16);
    EXPECT_EQ(t->format(), TextureFormat::RGB24);
    // JPEG is lossy, so the limits leave some room around 0 and 255. The two points lie at
    // opposite ends of the height, and a picture read upside down would fail both.
    EXPECT_LT(t->GetPixel(3, 0).r, 20);    // bottom: black
    EXPECT_GT(t->GetPixel(3, 15).r, 235);  // top: white
}

// One row of the table below: a PNG to build, and the format and pixels its decoding must give.
// For formats without alpha the expected pixels carry 255, as GetPixel reports them.
struct PngConversionCase {
    const char* what;
    PngSpec spec;
    TextureFormat format;
    std::vector<Color32> pixelsTopDown;  // expected, row by row from the top
};

TEST(ImageCodecTest, PngColourTypesAndDepthsBecomeEightBitRgbOrRgba) {
    // Some values by hand: 0xA0 at one bit is 10100000, so white, black, white and five black. The
    // 16-bit sample 0x1234 comes down to 18 (0x12). 0x1B at two bits is the indices 0, 1, 2, 3, of
    // which tRNS covers the first two and leaves the others opaque. For RGB, tRNS names one colour
    // in 16-bit samples, here 5, 6, 7, and just the pixel of that colour turns transparent.
    const PngConversionCase cases[] = {
        {"RGBA 8",
         {2, 1, 8, 6, {{1, 2, 3, 4, 250, 251, 252, 0}}, {}, {}},
         TextureFormat::RGBA32,
         {{1, 2, 3, 4}, {250, 251, 252, 0}}},
        {"grey 8",
         {2, 1, 8, 0, {{7, 200}}, {}, {}},
         TextureFormat::RGB24,
         {{7, 7, 7, 255}, {200, 200, 200, 255}}},
        {"grey 1",
         {8, 1, 1, 0, {{0xA0}}, {}, {}},
         TextureFormat::RGB24,
         {{255, 255, 255, 255},
          {0, 0, 0, 255},
          {255, 255, 255, 255},
          {0, 0, 0, 255},
          {0, 0, 0, 255},
          {0, 0, 0, 255},
          {0, 0, 0, 255},
          {0, 0, 0, 255}}},
        {"grey+alpha 8", {1, 1, 8, 4, {{90, 30}}, {}, {}}, TextureFormat::RGBA32, {{90, 90, 90, 30}}},
        {"RGB 16",
         {2, 1, 16, 2, {{0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0xFF, 0xFF}}, {}, {}},
         TextureFormat::RGB24,
         {{255, 128, 0, 255}, {0, 18, 255, 255}}},
        {"palette 8",
         {3, 1, 8, 3, {{2, 0, 1}}, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {}},
         TextureFormat::RGB24,
         {{70, 80, 90, 255}, {10, 20, 30, 255}, {40, 50, 60, 255}}},
        {"palette 2 + tRNS",
         {4, 1, 2, 3, {{0x1B}}, {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3}, {0, 128}},
         TextureFormat::RGBA32,
         {{10, 20, 30, 0}, {40, 50, 60, 128}, {70, 80, 90, 255}, {1, 2, 3, 255}}},
        {"RGB 8 + tRNS",
         {2, 1, 8, 2, {{5, 6, 7, 8, 9, 10}}, {}, {0, 5, 0, 6, 0, 7}},
         TextureFormat::RGBA32,
         {{5, 6, 7, 0}, {8, 9, 10, 255}}},
    };
    for (const PngConversionCase& c : cases) {
        std::string error;
        const auto t = DecodeImage(MakePng(c.spec), &error);
        ASSERT_TRUE(t) << c.what << ": " << error;
        EXPECT_EQ(t->format(), c.format) << c.what;
        // The count is settled first, since the loop turns indices into coordinates with the
        // texture's own sizes and would otherwise read outside it.
        ASSERT_EQ(t->width() * t->height(), static_cast<int>(c.pixelsTopDown.size())) << c.what;
        for (int i = 0; i < static_cast<int>(c.pixelsTopDown.size()); ++i) {
            const int x = i % t->width();
            // Turns a count from the top left into a y from the bottom. In a 2 x 2 texture, index
            // 1 is (1, 1) and index 2 is (0, 0).
            const int y = t->height() - 1 - i / t->width();
            EXPECT_EQ(t->GetPixel(x, y), c.pixelsTopDown[i]) << c.what << ", pixel " << i;
        }
    }
}

TEST(ImageCodecTest, PngRoundTripsAreExact) {
    for (TextureFormat format : {TextureFormat::RGB24, TextureFormat::RGBA32}) {
        // The sizes cover a single pixel, odd sides and a wide, low picture. A row of 37 RGB
        // pixels has 111 bytes, no multiple of four, so row padding slipping in on either side
        // would shift the data.
        for (auto [w, h] : {std::pair{1, 1}, std::pair{37, 23}, std::pair{256, 3}}) {
            const Texture original = Noise(w, h, format, w * 31 + h);
            std::string error;
            const auto png = EncodePng(original, &error);
            ASSERT_TRUE(png) << error;
            const auto back = DecodeImage(*png, &error);
            ASSERT_TRUE(back) << error;
            EXPECT_EQ(back->format(), format) << w << "x" << h;
            EXPECT_EQ(back->width(), w);
            EXPECT_EQ(back->height(), h);
            // Compares raw bytes rather than visible colour, so the colour of pixels with little
            // or no alpha has to survive as well.
            EXPECT_EQ(back->data(), original.data())
                << w << "x" << h << " format " << static_cast<int>(format);
        }
    }
}

TEST(ImageCodecTest, JpegRoundTripIsClose) {
    const Texture original = Gradient(64, 48);
    std::string error;
    const auto jpeg = EncodeJpeg(original, kDefaultJpegQuality, &error);
    ASSERT_TRUE(jpeg) << error;
    EXPECT_EQ(DetectImageFormat(*jpeg), ImageFileFormat::Jpeg);
    const auto back = DecodeImage(*jpeg, &error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->width(), 64);
    ASSERT_EQ(back->height(), 48);
    EXPECT_EQ(back->format(), TextureFormat::RGB24);
    // An average, not a limit per pixel: single pixels may be further off after lossy coding.
    EXPECT_LT(MeanAbsError(original, *back), 3.0);
    // Orientation: the gradient's green grows with y.
    EXPECT_LT(back->GetPixel(10, 2).g, 40);
    // By the formula in Gradient, green is 10 at y 2 and 244 at y 45 of 48 rows. The limits allow
    // for JPEG's error but not for a picture that comes back upside down.
    EXPECT_GT(back->GetPixel(10, 45).g, 215);
}

TEST(ImageCodecTest, JpegQualityTradesSizeForError) {
    // Noise has detail in every pixel, which JPEG stores poorly, so both the size and the error
    // differ clearly between the two qualities.
    const Texture original = Noise(48, 48, TextureFormat::RGB24, 3);
    const auto low = EncodeJpeg(original, 20);
    const auto high = EncodeJpeg(original, 95);
    ASSERT_TRUE(low && high);
    EXPECT_LT(low->size(), high->size());
    const auto lowBack = DecodeImage(*low);
    const auto highBack = DecodeImage(*high);
    ASSERT_TRUE(lowBack && highBack);
    EXPECT_LT(MeanAbsError(original, *highBack), MeanAbsError(original, *lowBack));
}

TEST(ImageCodecTest, JpegOfRgbaDropsAlpha) {
    Texture rgba(16, 16, TextureFormat::RGBA32);
    // Alpha 0 separates dropping alpha from applying it: a decoder or encoder that multiplied by
    // alpha would give black instead of this colour. The picture is flat, so a tolerance of 3 is
    // enough.
    rgba.Fill({200, 100, 50, 0});
    const auto jpeg = EncodeJpeg(rgba);
    ASSERT_TRUE(jpeg);
    const auto back = DecodeImage(*jpeg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->format(), TextureFormat::RGB24);
    const Color32 p = back->GetPixel(8, 8);
    EXPECT_NEAR(p.r, 200, 3);
    EXPECT_NEAR(p.g, 100, 3);
    EXPECT_NEAR(p.b, 50, 3);
}

TEST(ImageCodecTest, EmptyTexturesAreNotEncoded) {
    std::string error;
    EXPECT_FALSE(EncodePng(Texture(), &error));
    EXPECT_FALSE(error.empty());
    // Without this, the message left by the PNG call would satisfy the check on the JPEG call. The
    // second texture shows that one side of 0 is enough to count as empty.
    error.clear();
    EXPECT_FALSE(EncodeJpeg(Texture(0, 5, TextureFormat::RGB24), 75, &error));
    EXPECT_FALSE(error.empty());
}

// Every reader of outside data rejects what it cannot trust with a reason, and never crashes.
void ExpectRejected(const Bytes& bytes, const std::string& what) {
    // A new string for each call, so a reason found in it comes from this decode. The checks are
    // EXPECTs, which lets the loops that call this go on to their next input after a failure.
    std::string error;
    const auto t = DecodeImage(bytes, &error);
    EXPECT_FALSE(t) << what << " was accepted (" << bytes.size() << " bytes)";
    EXPECT_FALSE(error.empty()) << what << " gave no reason";
}

TEST(ImageCodecTest, RejectsGarbage) {
    ExpectRejected({}, "no bytes");
    ExpectRejected({1, 2, 3, 4, 5, 6, 7, 8, 9}, "unknown bytes");
    // The real signature takes the noise past format detection and into the PNG reader itself. The
    // JPEG start bytes below do the same for the other reader.
    Bytes fakePng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::mt19937 rng(1);
    for (int i = 0; i < 200; ++i) {
        fakePng.push_back(static_cast<std::uint8_t>(rng()));
    }
    ExpectRejected(fakePng, "PNG signature + noise");
    Bytes fakeJpeg = {0xFF, 0xD8, 0xFF};
    for (int i = 0; i < 200; ++i) {
        fakeJpeg.push_back(static_cast<std::uint8_t>(rng()));
    }
    ExpectRejected(fakeJpeg, "JPEG signature + noise");
}

TEST(ImageCodecTest, RejectsEveryTruncation) {
    const auto png = EncodePng(Noise(20, 20, TextureFormat::RGBA32, 8));
    const auto jpeg = EncodeJpeg(Gradient(40, 40));
    ASSERT_TRUE(png && jpeg);
    for (const Bytes* file : {&*png, &*jpeg, &kWhiteOverBlackJpeg}) {
        // Tries lengths from 0 upwards in steps of a 97th of the file, at least one byte, which
        // keeps the number of decodes bounded. For 1000 bytes the step is 10 and the last length
        // 990. The steps can jump over the cut by a single byte, so that one is tested after the
        // loop.
        for (std::size_t n = 0; n + 1 < file->size(); n += std::max<std::size_t>(1, file->size() / 97)) {
            ExpectRejected(
                Bytes(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(n)),
                "a file cut to " + std::to_string(n) + " of " + std::to_string(file->size()) + " bytes");
        }
        ExpectRejected(Bytes(file->begin(), file->end() - 1), "a file missing its last byte");
    }
}

TEST(ImageCodecTest, RejectsAPhotoCutShortEvenWithItsEndMarkerPutBack) {
    // The game's own photograph as a JPEG, cut inside its picture data and closed with an
    // end-of-image marker, as a download that stopped halfway and was "repaired" looks: libjpeg
    // would paint the missing part grey and only warn.
    std::string error;
    const auto photo = DecodeImageFile(
        std::filesystem::path(PIECEMERE_TEST_DIR) / ".." / "data" / "pictures" / "sunset.png", &error);
    ASSERT_TRUE(photo) << error;
    const auto jpeg = EncodeJpeg(*photo, 85);
    ASSERT_TRUE(jpeg);
    // The whole file must decode first, or the refusals below would say nothing about the cut.
    ASSERT_TRUE(DecodeImage(*jpeg, &error)) << error;
    for (const double kept : {0.3, 0.5, 0.9}) {
        Bytes cut(jpeg->begin(), jpeg->begin() + static_cast<std::ptrdiff_t>(jpeg->size() * kept));
        // Puts back the end-of-image marker FF D9. Without it, this would be a plain truncation,
        // which the test before this one already covers.
        cut.push_back(0xFF);
        cut.push_back(0xD9);
        error.clear();
        EXPECT_FALSE(DecodeImage(cut, &error)) << "cut to " << kept << " of the file";
        // Asks for the JPEG reader's own message, so a refusal for some other reason does not
        // pass.
        EXPECT_NE(error.find("bad JPEG"), std::string::npos) << error;
    }
    // Stray bytes before the end marker are only a warning: the picture is complete.
    Bytes stray(jpeg->begin(), jpeg->end() - 2);
    // The copied range stops before the original end marker, which is added again behind three
    // bytes that belong to nothing.
    stray.insert(stray.end(), {0x12, 0x34, 0x56, 0xFF, 0xD9});
    const auto decoded = DecodeImage(stray, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->width(), photo->width());
}

TEST(ImageCodecTest, SurvivesRandomDamage) {
    // Seeded byte damage of valid files: each must decode to a well-formed texture or fail with a
    // reason; under the sanitizers this also shows that no read strays outside the input.
    const auto png = EncodePng(Noise(24, 17, TextureFormat::RGB24, 2));
    const auto jpeg = EncodeJpeg(Gradient(33, 20));
    ASSERT_TRUE(png && jpeg);
    std::mt19937 rng(2024);
    for (const Bytes* file : {&*png, &*jpeg}) {
        for (int round = 0; round < 300; ++round) {
            Bytes damaged = *file;
            // Between one and four bytes are overwritten. A draw may hit the same place twice or
            // write the value already there, and pixel data may change without breaking the file,
            // so the test accepts success as well as failure.
            const int hits = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < hits; ++k) {
                damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(rng());
            }
            std::string error;
            const auto t = DecodeImage(damaged, &error);
            if (t) {
                // What counts as well formed: the buffer holds exactly width x height x bytes per
                // pixel, whatever sizes the damaged header claimed.
                EXPECT_EQ(t->data().size(),
                          static_cast<std::size_t>(t->width()) * t->height() * t->bytesPerPixel())
                    << "round " << round;
            } else {
                EXPECT_FALSE(error.empty()) << "round " << round;
            }
        }
    }
}

TEST(ImageCodecTest, RejectsACorruptedPngChunk) {
    PngSpec spec;
    spec.width = 4;
    spec.height = 4;
    spec.rowsTopDown.assign(4, Bytes(12, 77));
    Bytes png = MakePng(spec);
    // Counted from the end, the file has 12 bytes of IEND, the 4-byte CRC of IDAT and then the
    // 4-byte Adler-32 that closes the zlib data. This is the first of those four, so the pixel
    // bytes themselves stay as written.
    png[png.size() - 20] ^= 0x55;  // inside IDAT: its CRC no longer matches
    ExpectRejected(png, "an IDAT with a bad CRC");
}

// Decodes a PNG whose header claims w x h and returns the error text. The one row holds a single
// pixel, so larger pictures fail in any case, and the wording tells callers whether the size or
// the missing data was the cause. A `tooLarge` of null is passed on when a caller does not ask for
// the limit.
std::string SizeError(std::uint32_t w, std::uint32_t h, int minLongerSide, bool interlaced = false,
                      std::optional<ImageSizeLimit>* tooLarge = nullptr) {
    PngSpec spec;
    spec.width = w;
    spec.height = h;
    spec.interlaced = interlaced;
    spec.rowsTopDown.assign(1, Bytes(3, 0));  // far too little data: a size refusal comes first
    std::string error;
    EXPECT_FALSE(DecodeImageReduced(MakePng(spec), minLongerSide, &error, tooLarge)) << w << "x" << h;
    return error;
}

TEST(ImageCodecTest, SizesAreBoundByPixelsNotBySide) {
    // Refused before any pixel memory is allocated, with the reason.
    // The caller also learns which limit was passed, to tell the player the picture is too large.
    using Kind = ImageSizeLimit::Kind;
    struct Case {
        std::uint32_t w, h;
        int minLongerSide;  // 0: full size
        const char* phrase;
        Kind kind;
        long long limit;
        bool interlaced = false;
    };
    // The numbers behind the rows: 9000 x 9000 is 81000000, above the limit for a full decode.
    // 12000 x 12000 is 144000000, above the limit for a reduced one, which is twice as high. 9000
    // x 8000 is 72000000, which lies between the two and is refused because it is interlaced.
    // 65535 x 65535 breaks both the side and the pixel limit, and the side is the one reported.
    const Case refused[] = {
        {kMaxImageSide + 1u, 4u, 512, "outside 1..65500", Kind::Side, kMaxImageSide},
        {65535u, 65535u, 0, "outside 1..65500", Kind::Side, kMaxImageSide},
        {1u, 100000u, 512, "outside 1..65500", Kind::Side, kMaxImageSide},
        {9000u, 9000u, 0, "81000000 pixels, more than the 67108864", Kind::Pixels,
         kMaxDecodedPixels},  // memory
        {12000u, 12000u, 512, "144000000 pixels, more than the 134217728", Kind::Pixels,
         kMaxReducedSourcePixels},  // even reduced: time
        // An interlaced picture is held whole while it decodes, reduced or not.
        {9000u, 8000u, 512, "interlaced PNG of 9000x8000 is 72000000 pixels, more than the 67108864",
         Kind::Pixels, kMaxDecodedPixels, true},
    };
    for (const Case& c : refused) {
        std::optional<ImageSizeLimit> tooLarge;
        const std::string error = SizeError(c.w, c.h, c.minLongerSide, c.interlaced, &tooLarge);
        EXPECT_NE(error.find(c.phrase), std::string::npos) << c.w << "x" << c.h << ": " << error;
        ASSERT_TRUE(tooLarge) << c.w << "x" << c.h;
        EXPECT_EQ(tooLarge->kind, c.kind) << c.w << "x" << c.h;
        EXPECT_EQ(tooLarge->limit, c.limit) << c.w << "x" << c.h;
    }
    // A panorama wider than 8192 pixels passes the size checks, at full size and reduced: these
    // fail on their missing data instead, which is no size refusal.
    for (const int minLongerSide : {0, 512}) {
        // Starts with a value in it, so the last check passes only if the decode resets it. 16000
        // x 4000 is 64000000 pixels, just under the limit for a full decode.
        std::optional<ImageSizeLimit> tooLarge = ImageSizeLimit{};
        const std::string error = SizeError(16000u, 4000u, minLongerSide, false, &tooLarge);
        EXPECT_EQ(error.find("pixels, more than"), std::string::npos) << error;
        EXPECT_EQ(error.find("outside"), std::string::npos) << error;
        EXPECT_FALSE(tooLarge) << "a picture of missing data is not too large";
    }
    {
        std::optional<ImageSizeLimit> tooLarge;
        EXPECT_EQ(SizeError(0u, 4u, 512, false, &tooLarge).find("outside"), std::string::npos);
        EXPECT_FALSE(tooLarge) << "a side of 0 is a broken header, not a large picture";
    }
    // JPEG: patch the frame header's height and width (SOF0: FF C0, length, precision, h, w).
    auto jpeg = EncodeJpeg(Gradient(16, 16));
    ASSERT_TRUE(jpeg);
    const std::uint8_t sofMarker[] = {0xFF, 0xC0};
    auto sof = std::search(jpeg->begin(), jpeg->end(), std::begin(sofMarker), std::end(sofMarker));
    ASSERT_NE(sof, jpeg->end());
    // Kept as an index because the iterator points into `jpeg`, while the change is made in a
    // copy.
    const std::size_t at = static_cast<std::size_t>(sof - jpeg->begin());
    Bytes huge = *jpeg;
    // From the marker: two bytes of marker, two of length, one of precision, then height at 5 and
    // 6 and width at 7 and 8, high byte first. 9000 is 0x2328, so each pair becomes 23 28.
    huge[at + 5] = huge[at + 7] = static_cast<std::uint8_t>(9000 >> 8);
    huge[at + 6] = huge[at + 8] = static_cast<std::uint8_t>(9000 & 0xFF);
    std::string error;
    EXPECT_FALSE(DecodeImage(huge, &error));
    EXPECT_NE(error.find("JPEG of 9000x9000 is 81000000 pixels"), std::string::npos) << error;
}

TEST(ImageCodecTest, ABadPngHeaderIsNamed) {
    const auto withSpec = [](auto change) {
        PngSpec spec;
        spec.width = 2;
        spec.height = 1;
        spec.rowsTopDown = {Bytes(6, 50)};
        change(spec);
        return MakePng(spec);  // CRCs are right: only the header's content is wrong
    };
    // Changes the finished file instead of the spec, so the checksums are not brought up to date.
    // The first 8 bytes are the signature, 8 to 11 the length of IHDR and 12 to 15 its type. A cut
    // to 20 bytes ends after the width.
    const auto withBytes = [](auto change) {
        PngSpec spec;
        spec.rowsTopDown = {Bytes(3, 50)};
        Bytes png = MakePng(spec);
        change(png);
        return png;
    };
    const std::pair<Bytes, const char*> cases[] = {
        {withBytes([](Bytes& b) { b.erase(b.begin() + 4); }), "not a PNG signature"},  // \r\n became \n
        {withBytes([](Bytes& b) { b.resize(20); }), "ends inside its header"},
        {withBytes([](Bytes& b) { b[12] = 'I', b[13] = 'D', b[14] = 'A', b[15] = 'T'; }),
         "first chunk is not the IHDR"},
        {withBytes([](Bytes& b) { b[11] = 12; }), "IHDR header is 12 bytes long, not 13"},
        {withSpec([](PngSpec& s) { s.width = 0; }), "bad IHDR dimensions: 0x1"},
        {withSpec([](PngSpec& s) { s.height = 0x80000000u; }), "bad IHDR dimensions: 2x2147483648"},
        {withSpec([](PngSpec& s) { s.bitDepth = 7; }), "unsupported bit depth 7 for RGB (it takes 8 or 16)"},
        {withSpec([](PngSpec& s) { s.colorType = 3, s.bitDepth = 16; }),
         "unsupported bit depth 16 for palette (it takes 1, 2, 4 or 8)"},
        {withSpec([](PngSpec& s) { s.colorType = 5; }), "unknown colour type 5"},
    };
    for (const auto& [png, phrase] : cases) {
        std::string error;
        EXPECT_FALSE(DecodeImage(png, &error)) << phrase;
        // Two parts are required of each message: the general "bad PNG" and the phrase for the
        // particular fault, so one vague message for all rows would fail.
        EXPECT_NE(error.find("bad PNG"), std::string::npos) << error;
        EXPECT_NE(error.find(phrase), std::string::npos) << "expected \"" << phrase << "\" in: " << error;
    }
}

// ---------------------------------------------------------------------------------------------
// Decoding smaller than stored

// w x h, rows from the top: the left third opaque red, the middle third transparent green (whose
// colour must never show), the right third opaque blue; the top quarter of rows lighter.
Texture Thirds(int w, int h) {
    Texture t(w, h, TextureFormat::RGBA32);
    // Written through one pointer that moves on by 4 bytes a pixel, so the loops must follow the
    // storage order: rows from the bottom, each from left to right, with no gap between them.
    std::uint8_t* p = t.mutableData();
    for (int y = 0; y < h; ++y) {  // y counts from the bottom
        // The top quarter in bottom-up terms: at a height of 600 these are the rows from 450 up.
        const std::uint8_t light = y >= h - h / 4 ? 100 : 0;
        for (int x = 0; x < w; ++x, p += 4) {
            // Integer division gives 0, 1 or 2. At a width of 9000 the middle third begins at x
            // 3000 and the right one at 6000.
            const int third = x * 3 / w;
            const Color32 c = third == 0   ? Color32{255, light, light, 255}
                              : third == 1 ? Color32{0, 255, 0, 0}
                                           : Color32{light, light, 255, 255};
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    }
    t.MarkChanged();
    return t;
}

TEST(ImageCodecTest, APanoramaIsReducedWhileItDecodes) {
    struct Case {
        const char* what;
        int w, h, minLongerSide;
        int outW, outH;  // what the decode gives
    };
    // Worked through: 9000 / 512 rounds down to 17, and 9000 and 600 divided by 17 and rounded up
    // are 530 and 36. For the JPEG of 700, 3/4 gives 525, while 5/8 would fall below 512. A result
    // of exactly 512 is allowed, as for 1024 at 1/2.
    const Case cases[] = {
        // PNG: averaged by blocks of floor(longer / minLongerSide) pixels, partial ones at the edge.
        {"PNG 9000x600", 9000, 600, 512, 530, 36},    // blocks of 17
        {"PNG 1023x300", 1023, 300, 512, 1023, 300},  // less than twice: as stored
        // JPEG: the smallest scaling factor that keeps 512, then blocks if still twice as large.
        {"JPEG 12000x3000", 12000, 3000, 512, 750, 188},             // 1/8 gives 1500x375, then blocks of 2
        {"JPEG 1200x900", 1200, 900, 512, 600, 450},                 // 1/2
        {"JPEG 1024x768", 1024, 768, 512, 512, 384},                 // 1/2
        {"JPEG 700x300", 700, 300, 512, 525, 225},                   // 3/4
        {"JPEG 3000x12000 at 4096", 3000, 12000, 4096, 1125, 4500},  // 3/8
    };
    for (const Case& c : cases) {
        const Texture picture = Thirds(c.w, c.h);
        // The first letter of the name picks the encoder, so the name of a new row must begin with
        // "PNG" or "JPEG".
        const bool png = c.what[0] == 'P';
        const auto bytes = png ? EncodePng(picture) : EncodeJpeg(picture, 90);
        ASSERT_TRUE(bytes) << c.what;
        std::string error;
        const auto image = DecodeImageReduced(*bytes, c.minLongerSide, &error);
        ASSERT_TRUE(image) << c.what << ": " << error;
        EXPECT_EQ(image->sourceWidth, c.w) << c.what;
        EXPECT_EQ(image->sourceHeight, c.h) << c.what;
        const Texture& t = image->texture;
        ASSERT_EQ(t.width(), c.outW) << c.what;
        ASSERT_EQ(t.height(), c.outH) << c.what;
        // The layout survives: red on the left, blue on the right, the light band at the top; in
        // the PNG the transparent green stays transparent and adds no green to its neighbours.
        const int low = t.height() / 2 - t.height() / 8;
        // Both points lie inside their thirds, an eighth of the width from the edge, and at about
        // three eighths of the height from the bottom, well under the light band. Blurring at the
        // borders does not reach them.
        const Color32 left = t.GetPixel(t.width() / 8, low);
        const Color32 right = t.GetPixel(t.width() - 1 - t.width() / 8, low);
        // In the light band the red third is (255, 100, 100), so green tells the band from the
        // plain red below it. If the picture were upside down, this would be near 0.
        const Color32 top = t.GetPixel(t.width() / 8, t.height() - 1);
        EXPECT_GT(left.r, 230) << c.what;
        EXPECT_LT(left.b, 30) << c.what;
        EXPECT_GT(right.b, 230) << c.what;
        EXPECT_LT(right.r, 30) << c.what;
        EXPECT_NEAR(top.g, 100, 20) << c.what;
        if (png) {
            EXPECT_EQ(t.format(), TextureFormat::RGBA32);
            // Left to the PNG rows because JPEG has no alpha: there the middle third is stored as
            // ordinary green.
            EXPECT_EQ(t.GetPixel(t.width() / 2, low).a, 0) << c.what;
            for (int x = 0; x < t.width(); ++x) {
                const Color32 p = t.GetPixel(x, low);
                // Fully transparent results are left out, as their colour is not seen. The telling
                // ones lie across the border: at 9000 wide, the block from x 2992 has 8 red and 9
                // transparent green columns. A plain average would give green 135; weighted by
                // alpha it must be 0, with alpha 120.
                if (p.a > 0) {
                    EXPECT_EQ(p.g, 0) << c.what << ": green bled into x " << x << " (" << int(p.r) << ", "
                                      << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
                }
            }
        }
    }
}

TEST(ImageCodecTest, BlockAveragesMatchANaiveAverage) {
    // Random pixels, a reduction by blocks of 2 and 3 with partial blocks at the right and bottom
    // edges, against the average of each block worked out pixel by pixel.
    // Interlaced pictures are decoded whole and then reduced, by the same averages.
    std::mt19937 rng(7);
    for (const bool interlaced : {false, true})
        for (const TextureFormat format : {TextureFormat::RGB24, TextureFormat::RGBA32}) {
            // Each entry is width, height, the smallest longer side and the block expected from
            // it: 7 / 3 gives 2, 11 / 3 gives 3 and 8 / 4 gives 2. The last has its longer side
            // upright.
            for (const auto [w, h, minLongerSide, block] :
                 {std::array{7, 5, 3, 2}, std::array{11, 4, 3, 3}, std::array{3, 8, 4, 2}}) {
                Texture picture(w, h, format);
                for (std::size_t i = 0; i < picture.data().size(); ++i) {
                    picture.mutableData()[i] = static_cast<std::uint8_t>(rng());
                }
                PngSpec spec;
                spec.width = static_cast<std::uint32_t>(w);
                spec.height = static_cast<std::uint32_t>(h);
                spec.colorType = format == TextureFormat::RGBA32 ? 6 : 2;
                spec.interlaced = interlaced;
                // Goes from the highest y down because the spec wants the top row first, while the
                // texture stores the bottom row first.
                for (int y = h - 1; y >= 0; --y) {
                    const auto row =
                        picture.data().begin() + static_cast<std::ptrdiff_t>(y * picture.rowBytes());
                    spec.rowsTopDown.emplace_back(row, row + static_cast<std::ptrdiff_t>(picture.rowBytes()));
                }
                const Bytes png = MakePng(spec);
                const auto whole = DecodeImage(png);
                ASSERT_TRUE(whole) << "interlaced " << interlaced;
                // Checks the input before the reduction: if the whole picture already differed,
                // the averages below would blame the wrong step.
                ASSERT_EQ(whole->data(), picture.data()) << "interlaced " << interlaced;
                const auto image = DecodeImageReduced(png, minLongerSide);
                ASSERT_TRUE(image);
                const Texture& t = image->texture;
                // Rounded up so that a partial block still yields a pixel: 7 x 5 by blocks of 2
                // gives 4 x 3.
                const int outW = (w + block - 1) / block;
                const int outH = (h + block - 1) / block;
                ASSERT_EQ(t.width(), outW);
                ASSERT_EQ(t.height(), outH);
                for (int by = 0; by < outH; ++by) {  // blocks counted from the top, as PNG rows come
                    for (int bx = 0; bx < outW; ++bx) {
                        double r = 0, g = 0, b = 0, a = 0, n = 0;
                        // std::min cuts the blocks at the right and bottom edges. In the 7 x 5
                        // picture, the last column of blocks covers x 6 alone, and its lowest
                        // block is a single pixel.
                        for (int y = by * block; y < std::min(h, (by + 1) * block); ++y) {
                            for (int x = bx * block; x < std::min(w, (bx + 1) * block); ++x) {
                                const Color32 p = picture.GetPixel(x, h - 1 - y);
                                // Colour counts in proportion to alpha, alpha itself counts
                                // evenly. A pixel of red 10 and alpha 255 beside one of red 200
                                // and alpha 0 averages to red 10 and alpha 127.5.
                                const double weight = format == TextureFormat::RGBA32 ? p.a : 1.0;
                                r += p.r * weight, g += p.g * weight, b += p.b * weight, a += p.a, n += 1;
                            }
                        }
                        // Colour is divided by the sum of the alphas, so a block needs a pixel
                        // with alpha above 0. For a sum of 0 the expected colour would be 0 / 0,
                        // which no result is near. Keep this in mind when changing the seed or the
                        // sizes.
                        const double weights = format == TextureFormat::RGBA32 ? a : n;
                        const Color32 got = t.GetPixel(bx, outH - 1 - by);
                        const std::string where = std::to_string(w) + "x" + std::to_string(h) + " block " +
                                                  std::to_string(bx) + "," + std::to_string(by) + " format " +
                                                  std::to_string(static_cast<int>(format)) +
                                                  (interlaced ? " interlaced" : "");
                        // Rounding to the nearest whole value is off by at most 0.5, and the extra
                        // 0.01 takes up floating-point error. Cutting off the fraction would fail
                        // on blocks where it is larger.
                        EXPECT_NEAR(got.r, r / weights, 0.51) << where;
                        EXPECT_NEAR(got.g, g / weights, 0.51) << where;
                        EXPECT_NEAR(got.b, b / weights, 0.51) << where;
                        if (format == TextureFormat::RGBA32) {
                            EXPECT_NEAR(got.a, a / n, 0.51) << where;
                        }
                    }
                }
            }
        }
}

// ---------------------------------------------------------------------------------------------
// EXIF orientation

void PutU16(Bytes& out, std::uint16_t v, bool little) {
    // TIFF data comes in either byte order: 0x0112 is written 12 01 when `little` is set and 01 12
    // when not.
    out.push_back(static_cast<std::uint8_t>(little ? v : v >> 8));
    out.push_back(static_cast<std::uint8_t>(little ? v >> 8 : v));
}

void PutU32(Bytes& out, std::uint32_t v, bool little) {
    // Orders the two halves here and leaves the bytes within each to PutU16. 38 becomes 26 00 00
    // 00 or 00 00 00 26.
    PutU16(out, static_cast<std::uint16_t>(little ? v : v >> 16), little);
    PutU16(out, static_cast<std::uint16_t>(little ? v >> 16 : v), little);
}

// A TIFF header and an IFD0 of two entries, as cameras write them: the maker's name first
// (an ASCII string kept after the directory), then the Orientation tag.
Bytes ExifTiff(std::uint16_t orientation, bool little, std::uint16_t type = 3) {
    Bytes t = little ? Bytes{'I', 'I'} : Bytes{'M', 'M'};
    PutU16(t, 42, little);
    PutU32(t, 8, little);  // IFD0 right after the header
    PutU16(t, 2, little);
    PutU16(t, 0x010F, little);  // Make, ASCII, 6 bytes at offset 38
    PutU16(t, 2, little);
    PutU32(t, 6, little);
    // The name follows the directory: 8 bytes of header, 2 of entry count, two entries of 12 and 4
    // for the next directory make 38. Adding an entry moves it.
    PutU32(t, 38, little);
    PutU16(t, 0x0112, little);  // Orientation, one SHORT, left-justified in the value field
    // `type` changes the declared type but not the value bytes, which lets a test claim a LONG (4)
    // where a SHORT (3) is stored.
    PutU16(t, type, little);
    PutU32(t, 1, little);
    PutU16(t, orientation, little);
    PutU16(t, 0, little);
    PutU32(t, 0, little);  // no next IFD
    const char make[6] = {'P', 'h', 'o', 'n', 'e', 0};
    t.insert(t.end(), make, make + 6);
    return t;
}

// `jpeg` with an APP1 EXIF segment holding `tiff`: right after SOI, or after the JFIF segment.
Bytes WithExif(const Bytes& jpeg, const Bytes& tiff, bool afterJfif) {
    Bytes segment = {0xFF, 0xE1};
    // A segment's length counts its own two bytes, the six of "Exif" with two zeros and the TIFF
    // data, but not the marker. For the 44 bytes from ExifTiff that is 52. The field has 16 bits,
    // so `tiff` must stay short enough.
    const std::size_t length = 2 + 6 + tiff.size();
    segment.push_back(static_cast<std::uint8_t>(length >> 8));
    segment.push_back(static_cast<std::uint8_t>(length));
    segment.insert(segment.end(), {'E', 'x', 'i', 'f', 0, 0});
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // Just behind the two bytes of the start marker, and it stays there if no JFIF segment
    // follows.
    std::size_t at = 2;
    if (afterJfif && jpeg[2] == 0xFF && jpeg[3] == 0xE0) {
        // The JFIF length leaves out the marker, hence the extra 2. With the usual length of 16,
        // the insertion point becomes 2 + 2 + 16 = 20.
        at += 2 + ((static_cast<std::size_t>(jpeg[4]) << 8) | jpeg[5]);
    }
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
    return out;
}

// Unscoped and based on char, so the values convert to the char that QuadrantAt returns and can be
// compared with the letters of a string.
enum Quadrant : char { R = 'R', G = 'G', B = 'B', W = 'W' };

// 32 x 16 stored, in 16 x 8 quadrants (rows from the top): red, green over blue, white.
Texture Quadrants() {
    Texture t(32, 16, TextureFormat::RGB24);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool top = y >= 8;  // y counts from the bottom
            const bool left = x < 16;
            t.SetPixel(x, y,
                       top ? (left ? Color32{255, 0, 0, 255} : Color32{0, 255, 0, 255})
                           : (left ? Color32{0, 0, 255, 255} : Color32{255, 255, 255, 255}));
        }
    }
    return t;
}

// Names the colour at a point, with room for JPEG's error. A channel between 55 and 200 is neither
// on nor off, so a blend gives '?', which matches none of the expected strings.
char QuadrantAt(const Texture& t, int x, int y) {
    const Color32 p = t.GetPixel(x, y);
    const auto on = [](std::uint8_t v) { return v > 200; };
    const auto off = [](std::uint8_t v) { return v < 55; };
    if (on(p.r) && on(p.g) && on(p.b)) {
        return W;
    }
    if (on(p.r) && off(p.g) && off(p.b)) {
        return R;
    }
    if (off(p.r) && on(p.g) && off(p.b)) {
        return G;
    }
    if (off(p.r) && off(p.g) && on(p.b)) {
        return B;
    }
    return '?';
}

TEST(ImageCodecTest, AJpegIsTurnedAndMirroredUprightByItsExifOrientation) {
    // What each orientation shows of the stored quadrants R G / B W, in the EXIF definition's
    // terms (where the stored first row and first column belong): top-left, top-right,
    // bottom-left, bottom-right.
    struct Case {
        std::uint16_t orientation;
        // Four letters and the closing zero that the string literal brings.
        const char shown[5];
    };
    const Case cases[] = {
        {1, "RGBW"},  // as stored
        {2, "GRWB"},  // mirrored left to right
        {3, "WBGR"},  // half a turn
        {4, "BWRG"},  // mirrored top to bottom
        {5, "RBGW"},  // first row on the left, first column at the top: transposed
        {6, "BRWG"},  // first row on the right, first column at the top: a quarter turn clockwise
        {7, "WGBR"},  // first row on the right, first column at the bottom
        {8, "GWRB"},  // first row on the left, first column at the bottom: a quarter turn anticlockwise
    };
    const auto stored = EncodeJpeg(Quadrants(), 95);
    ASSERT_TRUE(stored);
    for (const Case& c : cases) {
        for (const bool little : {true, false}) {
            // One flag varies two things: little-endian data goes right behind the start marker,
            // big-endian data behind the JFIF segment. Eight orientations thus cover both orders
            // and both places in sixteen files.
            const Bytes jpeg = WithExif(*stored, ExifTiff(c.orientation, little), !little);
            const std::string what =
                "orientation " + std::to_string(c.orientation) + (little ? " (II)" : " (MM, after JFIF)");
            // Compares the enum as a number, so its values have to stay the EXIF numbers 1 to 8.
            EXPECT_EQ(static_cast<int>(JpegExifOrientation(jpeg)), c.orientation) << what;
            std::string error;
            const auto t = DecodeImage(jpeg, &error);
            ASSERT_TRUE(t) << what << ": " << error;
            const bool turned = c.orientation >= 5;
            ASSERT_EQ(t->width(), turned ? 16 : 32) << what;
            ASSERT_EQ(t->height(), turned ? 32 : 16) << what;
            // A quarter in from each side is the middle of a quadrant, whichever way the picture
            // is turned. Orientation 6 gives 16 x 32, read at x 4 and 11 and y 23 and 8.
            const int qx = t->width() / 4;
            const int qy = t->height() / 4;
            const std::string shown = {QuadrantAt(*t, qx, t->height() - 1 - qy),
                                       QuadrantAt(*t, t->width() - 1 - qx, t->height() - 1 - qy),
                                       QuadrantAt(*t, qx, qy), QuadrantAt(*t, t->width() - 1 - qx, qy)};
            EXPECT_EQ(shown, c.shown) << what;
            // The reduced decode reports the size as shown.
            const auto reduced = DecodeImageReduced(jpeg, 8, &error);
            // The reduced texture is smaller, but the source size must be the full one after
            // turning: 16 x 32, not 32 x 16, for orientations 5 to 8.
            ASSERT_TRUE(reduced) << what << ": " << error;
            EXPECT_EQ(reduced->sourceWidth, turned ? 16 : 32) << what;
            EXPECT_EQ(reduced->sourceHeight, turned ? 32 : 16) << what;
        }
    }
}

TEST(ImageCodecTest, AMalformedExifIsIgnored) {
    const auto stored = EncodeJpeg(Quadrants(), 95);
    ASSERT_TRUE(stored);
    // Starts from valid big-endian data with orientation 6, which would turn the picture to 16 x
    // 32. A broken block that was followed after all would therefore show in the width.
    const auto tiff = [](auto change) {
        Bytes t = ExifTiff(6, false);
        change(t);
        return t;
    };
    // Places in the TIFF data: byte order at 0 and 1, the number 42 at 2 and 3, the directory's
    // offset at 4 to 7 and its entry count at 8 and 9. The offset of 0xFFFFFFF0 would wrap around
    // if something were added to it in 32 bits. Cutting to 28 bytes leaves the orientation entry 6
    // of its 12 bytes.
    const std::pair<Bytes, const char*> cases[] = {
        {tiff([](Bytes& t) { t.resize(6); }), "a TIFF header cut short"},
        {tiff([](Bytes& t) { t[1] = 'I'; }), "a byte order mark of MI"},
        {tiff([](Bytes& t) { t[3] = 43; }), "43 in place of 42"},
        {tiff([](Bytes& t) { t[4] = t[5] = t[6] = 0xFF, t[7] = 0xF0; }), "an IFD offset near 4 GiB"},
        {tiff([](Bytes& t) { t[7] = static_cast<std::uint8_t>(t.size() - 1); }), "an IFD at the last byte"},
        {tiff([](Bytes& t) { t.resize(8 + 2 + 12 + 6); }), "the orientation entry cut short"},
        {tiff([](Bytes& t) { t[8] = 0xFF, t[9] = 0xFF; }), "65535 entries in a directory of two"},
        {ExifTiff(6, false, 4), "the orientation as a LONG"},
        {ExifTiff(9, true), "orientation 9"},
        {ExifTiff(0, true), "orientation 0"},
        {Bytes{}, "an empty EXIF segment"},
    };
    for (const auto& [body, what] : cases) {
        const Bytes jpeg = WithExif(*stored, body, false);
        const ImageOrientation got = JpegExifOrientation(jpeg);
        // A directory whose count runs past its end still reads the entries that are there.
        if (std::string(what).starts_with("65535")) {
            // This row is recognised by the start of its text, so the two must change together. It
            // is the one whose orientation is still followed, so the upright checks below do not
            // apply.
            EXPECT_EQ(got, ImageOrientation::TurnedRight) << what;
            continue;
        }
        EXPECT_EQ(got, ImageOrientation::Upright) << what;
        std::string error;
        const auto t = DecodeImage(jpeg, &error);
        ASSERT_TRUE(t) << what << ": " << error;
        EXPECT_EQ(t->width(), 32) << what;
        // (8, 12) is the middle of the stored top left quadrant, which is still red when nothing
        // has been turned.
        EXPECT_EQ(QuadrantAt(*t, 8, 12), R) << what;
    }
    // A segment whose length runs past the file, or no segments at all: no orientation.
    Bytes cut = WithExif(*stored, ExifTiff(6, true), false);
    // Leaves the start marker, the segment's first 10 bytes and the 8-byte TIFF header, while the
    // segment's length still claims 52 bytes.
    cut.resize(20);
    EXPECT_EQ(JpegExifOrientation(cut), ImageOrientation::Upright);
    EXPECT_EQ(JpegExifOrientation(Bytes{0xFF, 0xD8}), ImageOrientation::Upright);
    // Random bytes after the EXIF header, seeded: never a read outside the segment (the
    // sanitizers watch), always one of the eight values.
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        // The draw also gives 0 and 9, the two values next to the valid range.
        Bytes body = ExifTiff(static_cast<std::uint16_t>(rng() % 10), rng() % 2 == 0);
        // The new length runs from 0 to 7 bytes more than before, with added bytes set to 0. It
        // can be 0, so the loop below checks for an empty body before taking a remainder by its
        // size.
        body.resize(rng() % (body.size() + 8));
        for (int k = 0; k < 3 && !body.empty(); ++k) {
            body[rng() % body.size()] = static_cast<std::uint8_t>(rng());
        }
        // Calls the TIFF reader directly, so no JPEG segment check stands between it and the
        // random bytes.
        const int got = static_cast<int>(TiffOrientation(body));
        EXPECT_TRUE(got >= 1 && got <= 8) << "round " << round;
    }
}

// Gives each test its own new folder and removes it afterwards, so tests can count files and reuse
// names without seeing one another's.
class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over
        // the X characters.
        char pattern[] = "/tmp/pm-codec-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(ImageFileTest, WritesAtomicallyAndReadsBack) {
    const Texture picture = Noise(9, 7, TextureFormat::RGBA32, 4);
    const auto path = dir_ / "thumb.png";
    std::string error;
    ASSERT_TRUE(WritePngFile(path, picture, &error)) << error;
    // Overwrite with different content: the file is replaced, and nothing else is left behind.
    const Texture second = Noise(9, 7, TextureFormat::RGBA32, 5);
    ASSERT_TRUE(WritePngFile(path, second, &error)) << error;
    const auto back = DecodeImageFile(path, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->data(), second.data());
    // A texture read from a file takes its name from the file, without folder and extension.
    EXPECT_EQ(back->name, "thumb");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) {
        ++files;
    }
    // Two writes to one path must leave one entry; a leftover temporary file would make it two.
    EXPECT_EQ(files, 1);

    const auto jpegPath = dir_ / "shot.jpg";
    ASSERT_TRUE(WriteJpegFile(jpegPath, Gradient(32, 32), 90, &error)) << error;
    const auto jpeg = DecodeImageFile(jpegPath, &error);
    ASSERT_TRUE(jpeg) << error;
    EXPECT_EQ(jpeg->width(), 32);
}

TEST_F(ImageFileTest, ErrorsNameTheFile) {
    std::string error;
    EXPECT_FALSE(DecodeImageFile(dir_ / "missing.png", &error));
    EXPECT_NE(error.find("missing.png"), std::string::npos) << error;

    const auto bad = dir_ / "bad.png";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // next line reads it.
    std::ofstream(bad) << "not a picture";
    EXPECT_FALSE(DecodeImageFile(bad, &error));
    // `error` is not cleared between the three calls, but each looks for a name that the earlier
    // files do not share, so an old message cannot pass.
    EXPECT_NE(error.find("bad.png"), std::string::npos) << error;

    // The parent folder is missing and must not be created silently: the write fails and its
    // message shows the path.
    EXPECT_FALSE(
        WritePngFile(dir_ / "no-such-folder" / "x.png", Noise(2, 2, TextureFormat::RGB24, 1), &error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace pm
