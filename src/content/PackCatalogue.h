// An image pack's catalogue: the categories a bundle's DataHolder.json describes, with the
// bundle's pictures, and the rules that bring them into the run-time catalogue.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "content/FirebaseData.h"
#include "platform/net/BundleReader.h"
#include "saves/Catalogue.h"

namespace pm {

// Preference keys the game itself uses; a pack may not name a picture, a picture file or an
// unlock after one of them (its unlock or stars would overwrite the coin balance, say).
bool IsReservedPreferenceKey(std::string_view key);

// The categories of the bundle's DataHolder.json: {"imageCategories": [{"name", "sprite",
// "inAppId", "price", "locked", "isPreview", "imageDataList": [{"sprite", "locked", "id"}]}]},
// keys matched without regard to case. Every "sprite" names a picture entry of the bundle. The
// texts are only ever shown as text. Any fault (a wrong type, a missing picture, an empty or
// reserved id, no category) refuses the whole catalogue.
[[nodiscard]] nrbf::Result<std::vector<std::shared_ptr<ImageCategory>>> ReadPackCatalogue(
    const net::Bundle& bundle);

// Overwrites what the pack record decides: the name, the lock, and for a locked pack the unlock
// key and price.
void ApplyPackRecord(ImageCategory& category, const ImagePackBundleClass& pack);

// A preview bundle's categories go to the end of the catalogue as they are.
void AppendPreviewCategories(DataHolder& catalogue,
                             const std::vector<std::shared_ptr<ImageCategory>>& categories,
                             const ImagePackBundleClass& pack);

// A full pack's categories: the pictures of each go to the first catalogue category named by the
// pack's ID when there is one; otherwise the category itself is appended (and collects the next).
void MergeFullPackCategories(DataHolder& catalogue,
                             const std::vector<std::shared_ptr<ImageCategory>>& categories,
                             const ImagePackBundleClass& pack);

}  // namespace pm
