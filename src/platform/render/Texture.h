// CPU pixels of a picture, sprite sheet or piece, plus the slot where the renderer keeps its GPU
// copy. Textures are shared as std::shared_ptr<Texture>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Color.h"

namespace pm {

// Numeric codes are stable: saved puzzle records store them (`textureFormat`), and the value
// doubles as the number of bytes per pixel.
enum class TextureFormat : int {
    RGB24 = 3,   // r, g, b
    RGBA32 = 4,  // r, g, b, a (straight alpha)
};

inline constexpr int BytesPerPixel(TextureFormat format) {
    return static_cast<int>(format);
}
inline constexpr bool IsKnownTextureFormat(int code) {
    return code == 3 || code == 4;
}

// Pixels are tightly packed (row stride = width × bytes per pixel) and rows are stored BOTTOM-UP:
// row 0 is the picture's bottom row and pixel (x, y) counts y from the bottom, as the game's
// picture coordinates do. Saved records hold exactly these bytes (`savedTextureData`).
//
// revision() starts at 1 and grows with every mutation; the renderer compares it with
// gpuRevision to know when its copy is stale (0 = never uploaded).
class Texture {
public:
    Texture() = default;
    // A zeroed texture (transparent black, or black for RGB24). Negative sizes count as 0.
    Texture(int width, int height, TextureFormat format);
    // Takes `pixels` as they are; their size must be width × height × bytes per pixel (asserted;
    // a mismatch leaves a zeroed texture of that size).
    Texture(int width, int height, TextureFormat format, std::vector<std::uint8_t> pixels);

    // A copy owns its own pixels and has no GPU copy yet; sharing the renderer's cache would let
    // an upload for one texture overwrite the other's.
    Texture(const Texture& other);
    Texture& operator=(const Texture& other);
    // A moved-from texture is empty (0 × 0).
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    ~Texture() = default;

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    int bytesPerPixel() const { return BytesPerPixel(format_); }
    std::size_t rowBytes() const { return static_cast<std::size_t>(width_) * bytesPerPixel(); }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    const std::vector<std::uint8_t>& data() const { return pixels_; }
    // Raw access for bulk writers (codecs, the vector fill, the save loader). Call MarkChanged()
    // when done so the renderer uploads again.
    std::uint8_t* mutableData() { return pixels_.data(); }
    void MarkChanged() { ++revision_; }
    std::uint32_t revision() const { return revision_; }

    // Out-of-range coordinates are a programmer error: asserted; GetPixel then returns
    // transparent black and SetPixel does nothing. RGB24 reads alpha 255 and ignores written
    // alpha.
    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 color);
    void Fill(Color32 color);

    // Copies the w × h rectangle of `src` whose bottom-left pixel is (srcX, srcY) to this texture
    // with its bottom-left at (dstX, dstY), converting the format (RGB24 → RGBA32 gets alpha 255,
    // RGBA32 → RGB24 drops alpha; no blending). The parts that fall outside either texture are
    // skipped. `src` may be this texture; overlapping rectangles copy as if through a buffer.
    void CopyRect(const Texture& src, int srcX, int srcY, int w, int h, int dstX, int dstY);

    std::string name;

    // Filled and read only by the renderer: its GPU copy and the revision it was made from.
    mutable std::shared_ptr<void> gpuCache;
    mutable std::uint32_t gpuRevision = 0;

private:
    int width_ = 0;
    int height_ = 0;
    TextureFormat format_ = TextureFormat::RGBA32;
    std::uint32_t revision_ = 1;
    std::vector<std::uint8_t> pixels_;
};

// Tightly packed pixels laid out as a texture's (bottom-up rows), read in place: a texture's own,
// or bytes that are on their way to becoming one (a continued puzzle's picture, still in its
// record file's pages). Whoever makes the view keeps the bytes alive while it is read.
struct PixelView {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;  // at least width × height × bytes per pixel
    int width = 0;
    int height = 0;
    TextureFormat format = TextureFormat::RGBA32;

    PixelView() = default;
    PixelView(const std::uint8_t* bytes, std::size_t byteCount, int w, int h, TextureFormat f)
        : data(bytes), size(byteCount), width(w), height(h), format(f) {}
    explicit PixelView(const Texture& texture)
        : data(texture.data().data()),
          size(texture.data().size()),
          width(texture.width()),
          height(texture.height()),
          format(texture.format()) {}

    int bytesPerPixel() const { return BytesPerPixel(format); }
    bool empty() const { return data == nullptr || width <= 0 || height <= 0; }
};

}  // namespace pm
