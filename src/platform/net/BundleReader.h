// Reads a content bundle: a zip archive holding DataHolder.json and the pictures it names.
//
// A bundle comes from the network and is treated as hostile. It is read in memory and nothing
// is ever written to the paths its entries name. Every entry must be a plain file name (no
// folder part, no "..", no leading dot, no control characters), unique, unencrypted, and either
// DataHolder.json or a .png/.jpg/.jpeg picture; entry count, each entry's size, the total size
// and each picture's width and height are capped, and a picture's size is read from its header
// before any pixel memory is taken. The first broken rule refuses the whole bundle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "platform/io/NrbfFormat.h"
#include "platform/render/Texture.h"

namespace pm::net {

struct BundleLimits {
    std::size_t maxEntries = 512;
    std::size_t maxEntryBytes = std::size_t{16} << 20;
    std::size_t maxTotalBytes = std::size_t{160} << 20;
    std::size_t maxDataHolderBytes = std::size_t{1} << 20;
    int maxPictureSide = 4096;
};

inline constexpr const char* kDataHolderEntry = "DataHolder.json";

struct Bundle {
    std::string dataHolderJson;
    // Decoded pictures by entry name; every texture's name is the entry name without extension.
    std::map<std::string, std::shared_ptr<Texture>> pictures;
};

// Whether `name` is an entry name a bundle may carry (see above).
bool IsPlainEntryName(std::string_view name);

// The width and height a PNG or JPEG header declares, without decoding; false when the bytes
// are neither or the header is cut short.
bool PictureHeaderSize(std::span<const std::uint8_t> bytes, int& width, int& height);

// The bundle in `zip`; the error says which rule it broke and, where there is one, which entry.
[[nodiscard]] nrbf::Result<Bundle> ReadBundle(std::span<const std::uint8_t> zip,
                                              const BundleLimits& limits = {});

}  // namespace pm::net
