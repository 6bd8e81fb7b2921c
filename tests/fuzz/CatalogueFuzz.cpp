// The catalogue readers under libFuzzer: the built-in catalogue.json's (ParseCatalogue) and an
// image pack's DataHolder.json (ReadPackCatalogue), the same text given to both. For the pack's
// reader the bundle holds a small picture under every picture name the text mentions, so the
// fuzzer gets past the pictures to the rest of the rules; a text of odd length gets none, which
// keeps the missing-picture road in play. What either accepts must keep the promises the game
// relies on: counts within the limits, every picture with its texture, preference keys that are
// distinct (built-in) or not the game's own (packs); and a pack's categories then merge into a
// catalogue as the game does it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/PackCatalogue.h"
#include "saves/Catalogue.h"

namespace {

// Every string of the document that could name a bundle's picture.
void PictureNames(const nlohmann::json& value, std::set<std::string>& names) {
    std::vector<const nlohmann::json*> pending{&value};
    while (!pending.empty() && names.size() < 64) {
        const nlohmann::json* v = pending.back();
        pending.pop_back();
        if (v->is_string()) {
            const std::string& s = v->get_ref<const std::string&>();
            if (pm::net::IsPlainEntryName(s) && s != pm::net::kDataHolderEntry) {
                names.insert(s);
            }
        } else if (v->is_structured()) {
            for (const auto& child : *v) {
                pending.push_back(&child);
            }
        }
    }
}

void CheckBuiltIn(std::string_view text) {
    const auto holder = pm::ParseCatalogue(text, "/nonexistent/pictures");
    if (!holder) {
        return;
    }
    if (holder->imageCategories.size() > pm::kMaxCatalogueCategories) {
        std::abort();
    }
    std::set<std::string> keys;
    const auto distinct = [&](const std::string& key) {
        if (!key.empty() && !keys.insert(key).second) {
            std::abort();  // two things stored under one preference key
        }
    };
    for (const auto& category : holder->imageCategories) {
        if (!category || category->imageDataList.size() > pm::kMaxCategoryPictures ||
            category->name.size() > pm::kMaxCatalogueText) {
            std::abort();
        }
        distinct(category->inAppId);
        for (const pm::ImageData& picture : category->imageDataList) {
            distinct(picture.id);
            if (picture.sprite) {
                distinct(picture.sprite->textureName());
            }
        }
    }
}

void CheckPack(std::string_view text) {
    pm::net::Bundle bundle;
    bundle.dataHolderJson = std::string(text);
    if (text.size() % 2 == 0) {
        const nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        std::set<std::string> names;
        PictureNames(document, names);
        for (const std::string& name : names) {
            auto picture = std::make_shared<pm::Texture>(2, 2, pm::TextureFormat::RGB24);
            picture->name = name.substr(0, name.rfind('.'));
            bundle.pictures.emplace(name, std::move(picture));
        }
    }
    const auto categories = pm::ReadPackCatalogue(bundle);
    if (!categories) {
        return;
    }
    if (categories->empty() || categories->size() > pm::kMaxCatalogueCategories) {
        std::abort();
    }
    for (const auto& category : *categories) {
        if (!category || !category->sprite || !category->sprite->texture() ||
            pm::IsReservedPreferenceKey(category->inAppId) ||
            category->imageDataList.size() > pm::kMaxCategoryPictures) {
            std::abort();
        }
        for (const pm::ImageData& picture : category->imageDataList) {
            if (!picture.sprite || !picture.sprite->texture() || picture.id.empty() ||
                pm::IsReservedPreferenceKey(picture.id)) {
                std::abort();
            }
        }
    }
    // A preview, then the full pack of the same ID (read apart, as two bundles are): the full
    // pack's pictures all join the preview's category.
    const auto preview = pm::ReadPackCatalogue(bundle);
    if (!preview) {
        std::abort();  // the same text read twice
    }
    pm::DataHolder catalogue;
    pm::ImagePackBundleClass pack;
    pack.ID = "Pack";
    pack.ProductID = "pack.unlock";
    pack.IsBought = true;
    pack.coinPrice = 30;
    pm::AppendPreviewCategories(catalogue, {preview->front()}, pack);
    std::size_t expected = preview->front()->imageDataList.size();
    for (const auto& category : *categories) {
        expected += category->imageDataList.size();
    }
    pm::MergeFullPackCategories(catalogue, *categories, pack);
    if (catalogue.imageCategories.size() != 1 || catalogue.imageCategories.front()->name != "Pack" ||
        catalogue.imageCategories.front()->inAppId != "pack.unlock" ||
        catalogue.imageCategories.front()->imageDataList.size() != expected) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckBuiltIn(text);
    CheckPack(text);
    return 0;
}
