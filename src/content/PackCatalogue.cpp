/*
 * Turns a bundle's JSON catalogue into ImageCategory objects and joins them to the game's
 * catalogue. ReadPackCatalogue checks everything first and returns either the complete list or one
 * error, so a bad bundle adds nothing. The append and merge functions then stamp each category
 * with its pack record through ApplyPackRecord. That gives it the pack's ID as its name, and a
 * later full pack finds its preview by that name.
 */
#include "content/PackCatalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

#include "content/JsonMembers.h"

namespace pm {
namespace {

using content::Member;
using nlohmann::json;

nrbf::Error Fail(std::string message) {
    return nrbf::Error{"DataHolder.json: " + std::move(message)};
}

// Reads single members for ReadPackCatalogue. A method returns false after setting error, and the
// caller adds the position. In Text, Bool and Int a missing or null member counts as success and
// leaves the output at the value it had, so defaults come from the target object.
struct Reader {
    const net::Bundle& bundle;
    std::string error;

    bool Text(const json& object, std::string_view key, std::string& out) {
        const json* value = Member(object, key);
        if (!value) {
            return true;
        }
        // The type is tested before get_ref, which throws on a mismatch, and the size before the
        // text is copied. The size counts bytes, so non-ASCII text reaches the cap with fewer
        // characters.
        if (!value->is_string() || value->get_ref<const std::string&>().size() > kMaxCatalogueText) {
            error = "\"" + std::string(key) + "\" is not a text of at most " +
                    std::to_string(kMaxCatalogueText) + " characters";
            return false;
        }
        out = value->get<std::string>();
        return true;
    }
    bool Bool(const json& object, std::string_view key, bool& out) {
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
    bool Int(const json& object, std::string_view key, std::int32_t& out) {
        const json* value = Member(object, key);
        if (!value) {
            return true;
        }
        // Only JSON integers pass, so 3.0 is refused. The largest accepted value is 2147483647;
        // 2147483648 is refused here instead of wrapping in the cast below. Unsigned values too
        // large for 64 signed bits turn negative in get and fail the first comparison.
        if (!value->is_number_integer() || value->get<std::int64_t>() < 0 ||
            value->get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
            error = "\"" + std::string(key) + "\" is not a whole number of 0 or more";
            return false;
        }
        out = static_cast<std::int32_t>(value->get<std::int64_t>());
        return true;
    }
    // Resolves a file name to a picture of the same bundle. Unlike the other readers it requires
    // its member: a missing, null or empty "sprite" is an error.
    bool Picture(const json& object, std::shared_ptr<PictureSource>& out) {
        std::string file;
        if (!Text(object, "sprite", file)) {
            return false;
        }
        if (file.empty()) {
            error = "a \"sprite\" is missing";
            return false;
        }
        // Member names ignore letter case but file names do not: the text must equal the key in
        // the bundle's picture map.
        const auto found = bundle.pictures.find(file);
        if (found == bundle.pictures.end()) {
            error = "the picture \"" + file + "\" is not in the bundle";
            return false;
        }
        // The check uses the picture's own name, not the file text that found it.
        if (IsReservedPreferenceKey(found->second->name)) {
            error = "the picture file \"" + file + "\" has a name the game keeps for itself";
            return false;
        }
        out = std::make_shared<PictureSource>(found->second);
        return true;
    }
};

}  // namespace

// Tells whether a key taken from a bundle would collide with one of the game's own settings. The
// comparison is exact, so "Coins" is reserved and "coins" is not. A new setting key has to be
// added here, and the array's count raised with it: a count larger than the list leaves empty
// entries, and every category without an "inAppId" would then be refused.
bool IsReservedPreferenceKey(std::string_view key) {
    static constexpr std::array<std::string_view, 13> kKeys = {"Coins",
                                                               "Hints",
                                                               "FirstOpen",
                                                               "FirstGame",
                                                               "LockScreenTutorial",
                                                               "FistTimeOpen",
                                                               "MajorUpdate1.0.4",
                                                               "UseRotation",
                                                               "Background",
                                                               "Sound",
                                                               "Language",
                                                               "TextsJson",
                                                               "ContentURL"};
    return std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end();
}

// Walks categories and their pictures and stops at the first fault. Messages carry zero-based
// positions, such as "DataHolder.json: category 2: picture 0: not an object".
nrbf::Result<std::vector<std::shared_ptr<ImageCategory>>> ReadPackCatalogue(const net::Bundle& bundle) {
    json document = json::parse(bundle.dataHolderJson, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return Fail("not a JSON object");
    }
    const json* list = Member(document, "imageCategories");
    if (!list || !list->is_array() || list->empty()) {
        return Fail("no \"imageCategories\" list, or an empty one");
    }
    if (list->size() > kMaxCatalogueCategories) {
        return Fail("more than " + std::to_string(kMaxCatalogueCategories) + " categories");
    }
    Reader reader{bundle, {}};
    std::vector<std::shared_ptr<ImageCategory>> categories;
    for (std::size_t c = 0; c < list->size(); ++c) {
        const json& item = (*list)[c];
        const std::string where = "category " + std::to_string(c) + ": ";
        if (!item.is_object()) {
            return Fail(where + "not an object");
        }
        auto category = std::make_shared<ImageCategory>();
        // The chain stops at the first reader that fails, so reader.error describes exactly that
        // member.
        if (!reader.Text(item, "name", category->name) || !reader.Picture(item, category->sprite) ||
            !reader.Text(item, "inAppId", category->inAppId) || !reader.Int(item, "price", category->price) ||
            !reader.Bool(item, "locked", category->locked) ||
            !reader.Bool(item, "isPreview", category->isPreview)) {
            return Fail(where + reader.error);
        }
        // An empty key is not in the reserved list, so a category without an unlock key passes.
        if (IsReservedPreferenceKey(category->inAppId)) {
            return Fail(where + "the unlock key is one the game keeps for itself");
        }
        // A category may come without a picture list and is then kept with no pictures; a list of
        // the wrong type or over the cap refuses the whole bundle.
        const json* pictures = Member(item, "imageDataList");
        if (pictures && (!pictures->is_array() || pictures->size() > kMaxCategoryPictures)) {
            return Fail(where + "\"imageDataList\" is not a list of at most " +
                        std::to_string(kMaxCategoryPictures) + " pictures");
        }
        for (std::size_t p = 0; pictures && p < pictures->size(); ++p) {
            const json& entry = (*pictures)[p];
            const std::string at = where + "picture " + std::to_string(p) + ": ";
            if (!entry.is_object()) {
                return Fail(at + "not an object");
            }
            ImageData picture;
            if (!reader.Picture(entry, picture.sprite) || !reader.Bool(entry, "locked", picture.locked) ||
                !reader.Text(entry, "id", picture.id)) {
                return Fail(at + reader.error);
            }
            // Unlike a category's unlock key, a picture's id must be present.
            if (picture.id.empty() || IsReservedPreferenceKey(picture.id)) {
                return Fail(at + "its \"id\" is empty or one the game keeps for itself");
            }
            category->imageDataList.push_back(std::move(picture));
        }
        categories.push_back(std::move(category));
    }
    return categories;
}

// Overwrites what the bundle said with the pack list's record. Name and locked are always
// replaced; the unlock key and price only when IsBought is true, and otherwise the bundle's values
// stay. With IsBought true and coinPrice 50 the price becomes 50 whatever the bundle held.
void ApplyPackRecord(ImageCategory& category, const ImagePackBundleClass& pack) {
    category.name = pack.ID;
    category.locked = pack.IsBought;
    if (pack.IsBought) {
        category.inAppId = pack.ProductID;
        category.price = pack.coinPrice;
    }
}

// Adds each category without looking for an existing one. The catalogue shares the objects passed
// in, so the changes made here show through the caller's pointers too.
void AppendPreviewCategories(DataHolder& catalogue,
                             const std::vector<std::shared_ptr<ImageCategory>>& categories,
                             const ImagePackBundleClass& pack) {
    for (const auto& category : categories) {
        ApplyPackRecord(*category, pack);
        catalogue.imageCategories.push_back(category);
    }
}

// Adds a full pack's pictures to the category that already bears the pack's ID, or adds the
// category if there is none. If a preview with 1 picture exists and the bundle has categories of
// 10 and 5, the preview ends with 16. With no preview, the first category is added and the second
// joins it, as both now have the same name.
void MergeFullPackCategories(DataHolder& catalogue,
                             const std::vector<std::shared_ptr<ImageCategory>>& categories,
                             const ImagePackBundleClass& pack) {
    for (const auto& category : categories) {
        ApplyPackRecord(*category, pack);
        auto existing = std::find_if(catalogue.imageCategories.begin(), catalogue.imageCategories.end(),
                                     [&](const auto& c) { return c && c->name == pack.ID; });
        // Only the pictures move over; the existing category keeps its own sprite, price and
        // flags.
        if (existing != catalogue.imageCategories.end()) {
            auto& list = (*existing)->imageDataList;
            list.insert(list.end(), category->imageDataList.begin(), category->imageDataList.end());
        } else {
            catalogue.imageCategories.push_back(category);
        }
    }
}

}  // namespace pm
