/*
 * Stores pixels on the CPU in one packed buffer and reads, writes, fills, copies and converts
 * them. The constructors and assignments keep the buffer's length equal to width × height × bytes
 * per pixel, and pixel addressing relies on that. Pixel changes made here raise the revision,
 * which is how a GPU copy is found to be stale. CopyRect does the clipping and hands the surviving
 * rows to ConvertRow.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

namespace pm {

namespace {

// Widens before multiplying so the product is not formed in int: 30000 × 30000 × 4 is
// 3,600,000,000, more than a 32-bit int holds.
std::size_t ByteCount(int width, int height, TextureFormat format) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * BytesPerPixel(format);
}

// Converts `count` pixels of one row; same-format rows are a plain copy.
void ConvertRow(const std::uint8_t* src, TextureFormat srcFormat, std::uint8_t* dst, TextureFormat dstFormat,
                int count) {
    if (srcFormat == dstFormat) {
        std::memmove(dst, src, static_cast<std::size_t>(count) * BytesPerPixel(srcFormat));
        return;
    }
    if (srcFormat == TextureFormat::RGB24) {  // → RGBA32
        for (int i = 0; i < count; ++i, src += 3, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
        }
    } else {  // RGBA32 → RGB24
        for (int i = 0; i < count; ++i, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
}

}  // namespace

Texture::Texture(int width, int height, TextureFormat format)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), format_(format) {
    assert(format == TextureFormat::RGB24 || format == TextureFormat::RGBA32);
    pixels_.assign(ByteCount(width_, height_, format_), 0);
}

Texture::Texture(int width, int height, TextureFormat format, std::vector<std::uint8_t> pixels)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), format_(format), pixels_(std::move(pixels)) {
    const std::size_t expected = ByteCount(width_, height_, format_);
    assert(pixels_.size() == expected);
    // With NDEBUG the assert is gone, so this test still keeps the buffer length right for
    // GetPixel and CopyRect.
    if (pixels_.size() != expected) {
        pixels_.assign(expected, 0);
    }
}

Texture::Texture(const Texture& other)
    : name(other.name),
      width_(other.width_),
      height_(other.height_),
      format_(other.format_),
      revision_(other.revision_),
      pixels_(other.pixels_) {}

Texture& Texture::operator=(const Texture& other) {
    if (this != &other) {
        name = other.name;
        width_ = other.width_;
        height_ = other.height_;
        format_ = other.format_;
        pixels_ = other.pixels_;
        gpuCache.reset();
        gpuRevision = 0;
        // Counts on from this object's own revision instead of taking the source's, so it moves
        // past the number last seen for this object.
        ++revision_;
    }
    return *this;
}

// The GPU copy travels together with both revision numbers, so one that was current stays current.
// The source's sizes and pixels are emptied together to keep its buffer length matching.
Texture::Texture(Texture&& other) noexcept
    : name(std::move(other.name)),
      gpuCache(std::move(other.gpuCache)),
      gpuRevision(std::exchange(other.gpuRevision, 0)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      format_(other.format_),
      revision_(other.revision_),
      pixels_(std::move(other.pixels_)) {
    other.pixels_.clear();
    ++other.revision_;
}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        name = std::move(other.name);
        gpuCache = std::move(other.gpuCache);
        gpuRevision = std::exchange(other.gpuRevision, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        format_ = other.format_;
        // Strictly above both old revisions, so neither a cache made for this object nor one
        // inherited from `other` can look current by accident.
        revision_ = std::max(revision_, other.revision_) + 1;
        // Counts the cache taken over as never uploaded.
        gpuRevision = 0;
        pixels_ = std::move(other.pixels_);
        other.pixels_.clear();
        ++other.revision_;
    }
    return *this;
}

Color32 Texture::GetPixel(int x, int y) const {
    const bool inside = x >= 0 && y >= 0 && x < width_ && y < height_;
    assert(inside);
    if (!inside) {
        return {};
    }
    // Rows have no padding: in a 4-wide RGBA32 texture, pixel (1, 2) starts at byte (2 × 4 + 1) ×
    // 4 = 36.
    const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * bytesPerPixel();
    if (format_ == TextureFormat::RGB24) {
        return {p[0], p[1], p[2], 255};
    }
    return {p[0], p[1], p[2], p[3]};
}

void Texture::SetPixel(int x, int y, Color32 color) {
    const bool inside = x >= 0 && y >= 0 && x < width_ && y < height_;
    assert(inside);
    if (!inside) {
        return;
    }
    std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * bytesPerPixel();
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    if (format_ == TextureFormat::RGBA32) {
        p[3] = color.a;
    }
    MarkChanged();
}

void Texture::Fill(Color32 color) {
    const int bpp = bytesPerPixel();
    const std::uint8_t px[4] = {color.r, color.g, color.b, color.a};
    // Copies 3 or 4 bytes a step, so RGB24 leaves out the alpha in px. An empty texture skips the
    // loop but still counts as changed.
    for (std::size_t i = 0; i < pixels_.size(); i += bpp) {
        std::memcpy(&pixels_[i], px, bpp);
    }
    MarkChanged();
}

void Texture::CopyRect(const Texture& src, int srcX, int srcY, int w, int h, int dstX, int dstY) {
    if (&src == this) {
        // Overlap-safe: take the source rectangle out first (clipped to this texture).
        const int x0 = std::max(srcX, 0);
        const int y0 = std::max(srcY, 0);
        const long long x1 = std::min<long long>(static_cast<long long>(srcX) + std::max(w, 0), width_);
        const long long y1 = std::min<long long>(static_cast<long long>(srcY) + std::max(h, 0), height_);
        if (x1 <= x0 || y1 <= y0) {
            return;
        }
        Texture part(static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), format_);
        part.CopyRect(*this, x0, y0, part.width(), part.height(), 0, 0);
        // The destination moves by as much as clipping cut from the source start: srcX = -2 with w
        // = 5 leaves at most 3 columns and shifts dstX by 2. The temporary is another object, so
        // this call takes the path below.
        CopyRect(part, 0, 0, part.width(), part.height(), dstX + (x0 - srcX), dstY + (y0 - srcY));
        return;
    }

    // Clip in 64 bits: callers may pass rectangles far outside either texture.
    long long sx = srcX, sy = srcY, dx = dstX, dy = dstY, cw = w, ch = h;
    // Cuts a negative start a off the length and moves its partner b along: a = -3, b = 10, len =
    // 8 become 0, 13 and 5.
    auto clipStart = [](long long& a, long long& b, long long& len) {
        if (a < 0) {
            b -= a;
            len += a;
            a = 0;
        }
    };
    clipStart(sx, dx, cw);
    clipStart(sy, dy, ch);
    clipStart(dx, sx, cw);
    clipStart(dy, sy, ch);
    // Must follow the start clipping, as the room left depends on the final starts: from column 13
    // of a 16-wide destination at most 3 columns fit.
    cw = std::min({cw, src.width_ - sx, width_ - dx});
    ch = std::min({ch, src.height_ - sy, height_ - dy});
    // Leaving here keeps the revision, so a copy that misses asks for no new upload.
    if (cw <= 0 || ch <= 0) {
        return;
    }

    const int sbpp = src.bytesPerPixel();
    const int dbpp = bytesPerPixel();
    for (long long row = 0; row < ch; ++row) {
        // Clipping has put both rows inside their buffers. They go one at a time because the two
        // textures may differ in stride and format.
        const std::uint8_t* s = src.pixels_.data() + ((sy + row) * src.width_ + sx) * sbpp;
        std::uint8_t* d = pixels_.data() + ((dy + row) * width_ + dx) * dbpp;
        ConvertRow(s, src.format_, d, format_, static_cast<int>(cw));
    }
    MarkChanged();
}

}  // namespace pm
