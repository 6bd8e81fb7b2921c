// PNG and JPEG to and from textures: pictures of the catalogue and of image packs, pictures the
// player imports, thumbnails of saved games, screenshots.
//
// Decoding treats its input as hostile: bad, truncated or oversized data gives no texture and an
// error text (never an abort); the size is checked before any pixel memory is allocated. The
// codec does not log: the caller knows which file or bundle entry it was and writes the one log
// line that names it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/render/Texture.h"

namespace pm {

// Largest width or height a picture may have: JPEG's own limit, which also bounds a PNG row.
inline constexpr int kMaxImageSide = 65500;
// Largest picture decoded at its full size, in pixels: 256 MB as RGBA (an 8192 x 8192 picture).
// Progressive JPEGs and interlaced PNGs are held whole while they decode, so this bounds them
// even when they are reduced.
inline constexpr long long kMaxDecodedPixels = 8192LL * 8192LL;
// Largest picture a reducing decode (DecodeImageReduced) reads, in pixels: a 32000 x 4000
// panorama or a 128-megapixel photo. Only a few of its rows are held at full size at once; the
// cap bounds the time the decoder spends on it (about a second).
inline constexpr long long kMaxReducedSourcePixels = 1LL << 27;
// Largest file DecodeImageFile reads (bytes).
inline constexpr std::uintmax_t kMaxImageFileBytes = 256u * 1024u * 1024u;
inline constexpr int kDefaultJpegQuality = 75;

enum class ImageFileFormat { Unknown, Png, Jpeg };

// Looks at the magic bytes only.
ImageFileFormat DetectImageFormat(std::span<const std::uint8_t> bytes);

// The format comes from the magic bytes. JPEG gives RGB24 (grey and CMYK converted), turned and
// mirrored upright by its EXIF orientation (platform/render/ImageOrientation.h); PNG gives RGB24
// when it has no alpha and no transparency chunk, RGBA32 otherwise (palette, grey and 16-bit
// pictures converted). Rows end up bottom-up like every Texture. On failure `error` (when given)
// receives the reason.
[[nodiscard]] std::optional<Texture> DecodeImage(std::span<const std::uint8_t> bytes,
                                                 std::string* error = nullptr);
// As DecodeImage; the error names the path. The texture's `name` is the file's stem.
[[nodiscard]] std::optional<Texture> DecodeImageFile(const std::filesystem::path& path,
                                                     std::string* error = nullptr);

// Why a picture was refused for its size alone (its data may be sound), for a caller that tells
// the player: the limit it passes, as a side in pixels (kMaxImageSide) or as pixels in all
// (kMaxDecodedPixels, or kMaxReducedSourcePixels for a reducing decode).
struct ImageSizeLimit {
    enum class Kind { Side, Pixels };
    Kind kind = Kind::Side;
    long long limit = 0;
};

// A picture decoded smaller than it is stored, with the size it has as shown (upright, before
// the reduction).
struct ReducedImage {
    Texture texture;
    int sourceWidth = 0;
    int sourceHeight = 0;
};

// As DecodeImage, for a caller that shrinks the picture anyway (an import to 512 pixels, a
// thumbnail): the picture is reduced while it decodes, so a large one (a phone's panorama of
// 16000 x 4000) costs neither the memory nor the time of its full size. Its longer side comes out
// at least `minLongerSide` and less than twice that, or at the stored size when that is smaller:
// a JPEG is decoded at one of the decoder's scaling factors (1/8 to 7/8), a PNG is averaged by
// whole blocks of pixels as its rows arrive (alpha-weighted, so no colour bleeds from transparent
// pixels), and what is still twice too large is averaged by blocks once more. The caller resamples
// to the exact size it wants. The picture may hold up to kMaxReducedSourcePixels.
// `tooLarge` (when given) is set when the picture is refused for its size, and cleared otherwise.
[[nodiscard]] std::optional<ReducedImage> DecodeImageReduced(
    std::span<const std::uint8_t> bytes, int minLongerSide, std::string* error = nullptr,
    std::optional<ImageSizeLimit>* tooLarge = nullptr);
// As DecodeImageReduced; the error names the path. The texture's `name` is the file's stem.
[[nodiscard]] std::optional<ReducedImage> DecodeImageFileReduced(
    const std::filesystem::path& path, int minLongerSide, std::string* error = nullptr,
    std::optional<ImageSizeLimit>* tooLarge = nullptr);

// PNG keeps the texture's format (RGB or RGBA, 8 bits per channel) exactly.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> EncodePng(const Texture& texture,
                                                                 std::string* error = nullptr);
// JPEG drops alpha. `quality` 1..100 (clamped).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> EncodeJpeg(const Texture& texture,
                                                                  int quality = kDefaultJpegQuality,
                                                                  std::string* error = nullptr);

// Replace `path` atomically: the bytes go to a temporary file in the same folder, are flushed to
// disk and renamed over `path`, so a crash leaves either the old file or the new one.
[[nodiscard]] bool WritePngFile(const std::filesystem::path& path, const Texture& texture,
                                std::string* error = nullptr);
[[nodiscard]] bool WriteJpegFile(const std::filesystem::path& path, const Texture& texture,
                                 int quality = kDefaultJpegQuality, std::string* error = nullptr);

}  // namespace pm
