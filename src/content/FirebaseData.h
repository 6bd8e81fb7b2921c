// What the content service gave this run: the pack list, the packs whose full content was loaded
// before, and the readers and writers of their JSON forms (the cloud's and the cached files').
//
// Everything read here comes from the network or from files it wrote, so the readers check every
// type and size and report a fault as an error; they never abort.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/NrbfFormat.h"

namespace pm {

// One image pack of the pack list.
struct ImagePackBundleClass {
    std::string ID;
    std::string ProductID;
    bool IsBought = false;
    std::int32_t coinPrice = 0;
    std::string PreviewImageLocation;
    std::string StorageLocation;
    std::uint32_t Version = 0;
};

// One successful full pack load.
struct FullDownloadPack {
    std::string ID;
    std::string uri;
};

class FirebaseData {
public:
    FirebaseData() = delete;

    static inline const std::string IMAGE_PACK_DATABASE_LOCATION_TEST = "ImagePackBundleDataTest";
    static inline std::string IMAGE_PACK_DATABASE_LOCATION = "ImagePackBundleData";

    // Null (nullopt) until the pack-list step runs.
    static inline std::optional<std::vector<ImagePackBundleClass>> ImagePackBundleData;
    static inline std::optional<std::vector<FullDownloadPack>> FullDownloadedPacks;

    // A fresh run's values (tests start several runs in one process).
    static void Reset();
};

// Caps on what the readers accept.
inline constexpr std::size_t kMaxPackListBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxPacks = 256;
inline constexpr std::size_t kMaxPackText = 512;
inline constexpr std::size_t kMaxFullDownloadRecords = 100000;

// Keys match field names without regard to letter case; a missing key (or a JSON null) leaves
// the field at its default; a value of the wrong type, a text longer than kMaxPackText, a number
// out of range or a list longer than its cap is an error.
[[nodiscard]] nrbf::Result<std::vector<ImagePackBundleClass>> ParsePackList(std::string_view text);
[[nodiscard]] nrbf::Result<std::vector<std::string>> ParseUriList(std::string_view text);
[[nodiscard]] nrbf::Result<std::vector<FullDownloadPack>> ParseFullDownloads(std::string_view text);

// Compact JSON, keys spelled as the field names.
std::string UriListJson(const std::vector<std::string>& uris);
std::string FullDownloadsJson(const std::vector<FullDownloadPack>& packs);

// Whether a storage path from the pack list may be appended to the storage URL: relative, made of
// plain segments (letters, digits, '_', '-', '.'; no "." or ".." segment), no query or fragment.
bool IsSafeStoragePath(std::string_view path);

}  // namespace pm
