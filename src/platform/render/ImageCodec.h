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

// Largest width or height a decoded picture may have.
inline constexpr int kMaxImageSide = 8192;
// Largest file DecodeImageFile reads (bytes).
inline constexpr std::uintmax_t kMaxImageFileBytes = 256u * 1024u * 1024u;
inline constexpr int kDefaultJpegQuality = 75;

enum class ImageFileFormat { Unknown, Png, Jpeg };

// Looks at the magic bytes only.
ImageFileFormat DetectImageFormat(std::span<const std::uint8_t> bytes);

// The format comes from the magic bytes. JPEG gives RGB24 (grey and CMYK converted); PNG gives
// RGB24 when it has no alpha and no transparency chunk, RGBA32 otherwise (palette, grey and
// 16-bit pictures converted). Rows end up bottom-up like every Texture. On failure `error`
// (when given) receives the reason.
[[nodiscard]] std::optional<Texture> DecodeImage(std::span<const std::uint8_t> bytes,
                                                 std::string* error = nullptr);
// As DecodeImage; the error names the path. The texture's `name` is the file's stem.
[[nodiscard]] std::optional<Texture> DecodeImageFile(const std::filesystem::path& path,
                                                     std::string* error = nullptr);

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
