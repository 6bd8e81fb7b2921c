/*
 * Turns the JSON texts of the pack list, the URL list and the loaded-pack records into typed
 * lists, and writes the latter two back to JSON. The parsers test size and JSON shape before
 * reading entries in order, and the first bad entry fails the whole list, so callers never get a
 * partial result. The Take helpers read single object members under one contract: a missing key is
 * no error and leaves the target as it was. Storage paths go through a separate filter of segments
 * and characters.
 */
#include "content/FirebaseData.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <limits>

#include "content/JsonMembers.h"

namespace pm {
namespace {

using content::Member;
using nlohmann::json;

nrbf::Error Fail(std::string message) {
    return nrbf::Error{std::move(message)};
}

// Tests the size before parsing, so an oversized text costs no parse. On failure `error` gets only
// the bare reason; the calling parser puts in front which list it was.
std::optional<json> ParseJson(std::string_view text, std::string& error) {
    if (text.size() > kMaxPackListBytes) {
        error = "the text is longer than " + std::to_string(kMaxPackListBytes) + " bytes";
        return std::nullopt;
    }
    // The false turns exceptions off: malformed text comes back as a discarded value, tested next.
    json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded()) {
        error = "the text is not JSON";
        return std::nullopt;
    }
    return document;
}

// `out` is written only once type and length have passed, and a false return always leaves a
// reason naming the key in `error`.
bool TakeText(const json& object, std::string_view key, std::string& out, std::string& error) {
    const json* value = Member(object, key);
    if (!value) {
        return true;
    }
    if (!value->is_string()) {
        error = "\"" + std::string(key) + "\" is not a text";
        return false;
    }
    // get_ref throws on a type mismatch, so the string test above must stay ahead of it. The
    // length compared below is in bytes.
    const auto& text = value->get_ref<const std::string&>();
    if (text.size() > kMaxPackText) {
        error = "\"" + std::string(key) + "\" is longer than " + std::to_string(kMaxPackText) + " characters";
        return false;
    }
    out = text;
    return true;
}

bool TakeBool(const json& object, std::string_view key, bool& out, std::string& error) {
    const json* value = Member(object, key);
    if (!value) {
        return true;
    }
    if (!value->is_boolean()) {
        error = "\"" + std::string(key) + "\" is not true or false";
        return false;
    }
    out = value->get<bool>();
    return true;
}

template <class Int>
bool TakeInt(const json& object, std::string_view key, Int& out, std::string& error) {
    const json* value = Member(object, key);
    if (!value) {
        return true;
    }
    // Parsed whole numbers are stored as unsigned when non-negative and as signed when negative,
    // so each kind is compared in its own type before any narrowing. With a 32-bit signed Int,
    // 2147483647 passes and 2147483648 is refused; 3.0 is refused too, being stored as a float.
    const bool inRange = (value->is_number_unsigned() &&
                          value->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<Int>::max())) ||
                         (value->is_number_integer() && !value->is_number_unsigned() &&
                          value->get<std::int64_t>() >= std::int64_t(std::numeric_limits<Int>::min()) &&
                          value->get<std::int64_t>() <= std::int64_t(std::numeric_limits<Int>::max()));
    if (!inRange) {
        error = "\"" + std::string(key) + "\" is not a whole number in range";
        return false;
    }
    out =
        static_cast<Int>(value->is_number_unsigned() ? static_cast<std::int64_t>(value->get<std::uint64_t>())
                                                     : value->get<std::int64_t>());
    return true;
}

}  // namespace

void FirebaseData::Reset() {
    IMAGE_PACK_DATABASE_LOCATION = "ImagePackBundleData";
    ImagePackBundleData.reset();
    FullDownloadedPacks.reset();
}

// An empty array gives an empty list, not an error. Packs keep their order, and repeated IDs are
// not merged.
nrbf::Result<std::vector<ImagePackBundleClass>> ParsePackList(std::string_view text) {
    std::string error;
    auto document = ParseJson(text, error);
    if (!document) {
        return Fail("the pack list cannot be read: " + error);
    }
    if (!document->is_array()) {
        return Fail("the pack list is not a JSON array");
    }
    if (document->size() > kMaxPacks) {
        return Fail("the pack list holds more than " + std::to_string(kMaxPacks) + " packs");
    }
    std::vector<ImagePackBundleClass> packs;
    for (std::size_t i = 0; i < document->size(); ++i) {
        const json& item = (*document)[i];
        if (!item.is_object()) {
            return Fail("pack " + std::to_string(i) + " of the pack list is not an object");
        }
        ImagePackBundleClass pack;
        // The chain stops at the first failure, so `error` names the first bad member in this
        // order. The index in the message counts from 0.
        if (!TakeText(item, "ID", pack.ID, error) || !TakeText(item, "ProductID", pack.ProductID, error) ||
            !TakeBool(item, "IsBought", pack.IsBought, error) ||
            !TakeInt(item, "coinPrice", pack.coinPrice, error) ||
            !TakeText(item, "PreviewImageLocation", pack.PreviewImageLocation, error) ||
            !TakeText(item, "StorageLocation", pack.StorageLocation, error) ||
            !TakeInt(item, "Version", pack.Version, error)) {
            return Fail("pack " + std::to_string(i) + " of the pack list: " + error);
        }
        packs.push_back(std::move(pack));
    }
    return packs;
}

nrbf::Result<std::vector<std::string>> ParseUriList(std::string_view text) {
    std::string error;
    auto document = ParseJson(text, error);
    if (!document) {
        return Fail("the URL list cannot be read: " + error);
    }
    if (!document->is_array() || document->size() > kMaxPacks) {
        return Fail("the URL list is not a JSON array of at most " + std::to_string(kMaxPacks) + " URLs");
    }
    std::vector<std::string> uris;
    for (const json& item : *document) {
        // An entry may be four times as long as a pack's text member.
        if (!item.is_string() || item.get_ref<const std::string&>().size() > 4 * kMaxPackText) {
            return Fail("the URL list holds something that is not a URL");
        }
        uris.push_back(item.get<std::string>());
    }
    return uris;
}

nrbf::Result<std::vector<FullDownloadPack>> ParseFullDownloads(std::string_view text) {
    std::string error;
    // This list has its own ceiling of 64 MiB (64 << 20 = 67108864 bytes), so it does not go
    // through ParseJson, which applies kMaxPackListBytes.
    if (text.size() > std::size_t{64} << 20) {
        return Fail("the list of loaded packs is too long");
    }
    json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded() || !document.is_array()) {
        return Fail("the list of loaded packs is not a JSON array");
    }
    if (document.size() > kMaxFullDownloadRecords) {
        return Fail("the list of loaded packs holds too many records");
    }
    std::vector<FullDownloadPack> packs;
    for (const json& item : document) {
        if (!item.is_object()) {
            return Fail("a record of the list of loaded packs is not an object");
        }
        FullDownloadPack pack;
        if (!TakeText(item, "ID", pack.ID, error) || !TakeText(item, "uri", pack.uri, error)) {
            return Fail("a record of the list of loaded packs: " + error);
        }
        packs.push_back(std::move(pack));
    }
    return packs;
}

std::string UriListJson(const std::vector<std::string>& uris) {
    // By default dump throws on invalid UTF-8; the replace handler writes U+FFFD for the bad bytes
    // instead. The -1 keeps the output on one line.
    return json(uris).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string FullDownloadsJson(const std::vector<FullDownloadPack>& packs) {
    json out = json::array();
    for (const auto& pack : packs) {
        // These keys must match the ones ParseFullDownloads reads.
        out.push_back(json{{"ID", pack.ID}, {"uri", pack.uri}});
    }
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool IsSafeStoragePath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPackText) {
        return false;
    }
    std::size_t start = 0;
    // The <= lets a trailing slash be caught: for "a/" start reaches 2, the size, and the empty
    // segment there is refused. For "a/b" start ends at 4, past the size of 3, and the loop stops.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        for (const char c : segment) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '_' || c == '-' || c == '.';
            if (!ok) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

}  // namespace pm
