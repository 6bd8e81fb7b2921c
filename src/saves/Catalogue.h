// The picture catalogue: categories of pictures, as the menu offers them. The built-in one is
// read from the asset folder's catalogue.json; image packs add categories of the same form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/io/NrbfFormat.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace pm {

// A picture file whose texture is decoded the first time it is asked for, and kept. Copies of an
// ImageData share one source, so a picture is decoded once however many records refer to it.
class PictureSource {
public:
    PictureSource(std::filesystem::path file, std::string textureName)
        : file_(std::move(file)), textureName_(std::move(textureName)) {}
    // A picture that already is a texture (an image pack's, a saved record's).
    explicit PictureSource(std::shared_ptr<Texture> texture) : texture_(std::move(texture)), tried_(true) {}

    // The texture, decoded on first use; null when the file cannot be read (logged once, naming
    // the file).
    std::shared_ptr<Texture> texture();
    std::shared_ptr<Sprite> sprite();
    const std::filesystem::path& file() const { return file_; }
    bool decoded() const { return texture_ != nullptr; }
    // The name its texture has, or will have once decoded (the key its card keeps the stars under).
    const std::string& textureName() const {
        return texture_ && textureName_.empty() ? texture_->name : textureName_;
    }

private:
    std::filesystem::path file_;
    std::string textureName_;
    std::shared_ptr<Texture> texture_;
    bool tried_ = false;
};

// One picture.
struct ImageData {
    std::shared_ptr<PictureSource> sprite;  // null for an item that shows no catalogue picture
    bool locked = false;                    // must be unlocked with a rewarded advertisement first
    std::string id;                         // preference key of its unlock; name of its legacy saved file
};

// One category.
struct ImageCategory {
    std::string name;  // shown, and the localization key of what shows it
    std::shared_ptr<PictureSource> sprite;
    std::string inAppId;  // preference key of its coin unlock; empty: never priced
    std::int32_t price = 0;
    bool locked = false;
    bool isPreview = false;
    std::vector<ImageData> imageDataList;
};

// The catalogue. The category records are shared: a run-time copy holds the same records.
struct DataHolder {
    std::vector<std::shared_ptr<ImageCategory>> imageCategories;
    ObjectTemplate categoryScrollTemplate;
    ObjectTemplate categoryButtonTemplate;
    ObjectTemplate scrollImageItemTemplate;
    std::string folderLocation;
};

// Limits of what a catalogue may hold; larger is refused as damaged.
inline constexpr std::size_t kMaxCatalogueCategories = 256;
inline constexpr std::size_t kMaxCategoryPictures = 1024;
inline constexpr std::size_t kMaxCatalogueText = 200;
inline constexpr std::size_t kMaxCatalogueBytes = std::size_t{4} << 20;

// The catalogue in `text`, its pictures' files taken from `pictureFolder`. Every field is checked
// (types, lengths, counts; picture files must be plain names inside the folder; ids, texture
// names and unlock keys pairwise distinct, since all are preference keys); the first fault is
// the error, naming the category or picture. No picture is decoded here.
[[nodiscard]] nrbf::Result<DataHolder> ParseCatalogue(std::string_view text,
                                                      const std::filesystem::path& pictureFolder);
// The file, read through the file helpers; the error names it.
[[nodiscard]] nrbf::Result<DataHolder> ReadCatalogueFile(const std::filesystem::path& file,
                                                         const std::filesystem::path& pictureFolder);
// The asset folder's catalogue.json with its pictures/; an empty catalogue (and one error line)
// when it cannot be read.
DataHolder LoadBuiltInCatalogue();

}  // namespace pm
