/*
 * Turns catalogue JSON into category records whose pictures are decoded on demand.
 * LoadBuiltInCatalogue gives the asset paths to ReadCatalogueFile, which reads the text under a
 * size limit and passes it to ParseCatalogue. Parsing shares one fault string between the field
 * reader and two lambdas: once it is set, later reads give empty values, so a run of fields is
 * read straight through and tested once before the record is kept. Pictures leave parsing as
 * PictureSource objects that have not touched their files.
 */
#include "saves/Catalogue.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <set>

#include "platform/core/Log.h"
#include "platform/io/DataFolder.h"
#include "platform/io/FileUtil.h"
#include "platform/render/ImageCodec.h"

namespace pm {

// The attempt is marked before decoding, so a file that failed is not read or logged again: later
// calls just return null. A source built from a ready texture starts out marked and never comes to
// the file.
std::shared_ptr<Texture> PictureSource::texture() {
    if (!tried_) {
        tried_ = true;
        std::string error;
        std::optional<Texture> decoded = DecodeImageFile(file_, &error);
        if (decoded) {
            decoded->name = textureName_;
            texture_ = std::make_shared<Texture>(std::move(*decoded));
        } else {
            Log::Error(error);
        }
    }
    return texture_;
}

std::shared_ptr<Sprite> PictureSource::sprite() {
    std::shared_ptr<Texture> t = texture();
    return t ? Sprite::Whole(std::move(t)) : nullptr;
}

namespace {

using Json = nlohmann::json;

// Reads fields of one object, remembering the first fault.
struct Fields {
    const Json& object;
    // A copy, unlike the other two members, so that the caller can put a better description here
    // halfway through the fields.
    std::string where;
    std::string* fault;

    // The pointer leads into the parsed document and is good only while that lives. Null means
    // that a fault is recorded, now or by an earlier field, so callers need not set one
    // themselves.
    const Json* Get(const char* name) {
        if (!fault->empty()) {
            return nullptr;
        }
        const auto it = object.find(name);
        if (it == object.end()) {
            *fault = where + ": \"" + name + "\" is missing";
            return nullptr;
        }
        return &*it;
    }
    std::string Text(const char* name, bool mayBeEmpty = false) {
        const Json* v = Get(name);
        if (!v) {
            return {};
        }
        if (!v->is_string()) {
            *fault = where + ": \"" + name + "\" is not a text";
            return {};
        }
        const std::string& s = v->get_ref<const std::string&>();
        // The length is in bytes, not letters: 200 bytes pass and 201 are refused, and accented
        // letters in UTF-8 take more than one byte each.
        if (s.size() > kMaxCatalogueText || (!mayBeEmpty && s.empty())) {
            *fault = where + ": \"" + name + "\" is " + (s.empty() ? "empty" : "too long");
            return {};
        }
        return s;
    }
    bool Flag(const char* name) {
        const Json* v = Get(name);
        if (v && !v->is_boolean()) {
            *fault = where + ": \"" + name + "\" is not true or false";
        }
        return v && v->is_boolean() && v->get<bool>();
    }
    std::int32_t Count(const char* name) {
        const Json* v = Get(name);
        if (!v) {
            return 0;
        }
        // The library holds a parsed integer from 0 up as unsigned and a negative one as signed.
        // The unsigned test comes first because a value above the signed 64-bit range would change
        // when read as signed. So 2147483647 passes, while 2147483648, -1 and 3.0 are refused.
        if (!v->is_number_integer() ||
            (v->is_number_unsigned() && v->get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()) ||
            (!v->is_number_unsigned() &&
             (v->get<std::int64_t>() < 0 ||
              v->get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()))) {
            *fault = where + ": \"" + name + "\" is not a whole number from 0";
            return 0;
        }
        return static_cast<std::int32_t>(v->get<std::int64_t>());
    }
};

// A picture file must be a plain name in the picture folder: no folders, no way out of it.
bool PlainFileName(const std::string& name) {
    // The leading dot rules out ".." as well as hidden names, and the backslash is refused even
    // where the system does not treat it as a separator. "cat.png" passes; "a/cat.png" does not.
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

nrbf::Result<DataHolder> ParseCatalogue(std::string_view text, const std::filesystem::path& pictureFolder) {
    // With exceptions off, a syntax error comes back as a discarded value, which the next test
    // catches.
    const Json root = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) {
        return nrbf::Error{"the catalogue is not a JSON object"};
    }
    const auto categories = root.find("imageCategories");
    if (categories == root.end() || !categories->is_array()) {
        return nrbf::Error{"the catalogue has no \"imageCategories\" list"};
    }
    if (categories->size() > kMaxCatalogueCategories) {
        return nrbf::Error{"the catalogue has more than " + std::to_string(kMaxCatalogueCategories) +
                           " categories"};
    }
    DataHolder holder;
    std::string fault;
    std::set<std::string> keys;  // every preference key the catalogue names
    // Empty keys are let through, since any number of categories may have no unlock key. All kinds
    // of key go into the same set, so a picture whose id and texture name are both "cat" is
    // refused too.
    const auto uniqueKey = [&](const std::string& key, const std::string& where) {
        if (fault.empty() && !key.empty() && !keys.insert(key).second) {
            fault = where + ": \"" + key + "\" is used twice";
        }
    };
    // Only the name is checked here. A file that does not exist shows up later, as a logged error
    // when its texture is first asked for.
    const auto picture = [&](const std::string& file, const std::string& stem,
                             const std::string& where) -> std::shared_ptr<PictureSource> {
        if (!fault.empty()) {
            return nullptr;
        }
        if (!PlainFileName(file)) {
            fault = where + ": the picture \"" + file + "\" is not a file name in the picture folder";
            return nullptr;
        }
        return std::make_shared<PictureSource>(pictureFolder / file, stem);
    };
    std::size_t index = 0;
    for (const Json& c : *categories) {
        const std::string where = "category " + std::to_string(++index);
        if (!c.is_object()) {
            return nrbf::Error{where + " is not an object"};
        }
        auto category = std::make_shared<ImageCategory>();
        Fields f{c, where, &fault};
        category->name = f.Text("name");
        // Faults are told by position until the name is known: "category 2" becomes, say, category
        // "Animals". If the name itself was at fault, the position stays.
        const std::string named = fault.empty() ? "category \"" + category->name + "\"" : where;
        f.where = named;
        const std::string cover = f.Text("sprite");
        // The cover has no texture field, so its texture is named after the file: "animals.png"
        // gives "animals". This name is not entered among the unique keys.
        category->sprite = picture(cover, std::filesystem::path(cover).stem().string(), named);
        category->inAppId = f.Text("inAppId", true);
        uniqueKey(category->inAppId, named);
        category->price = f.Count("price");
        category->locked = f.Flag("locked");
        category->isPreview = f.Flag("isPreview");
        const Json* list = f.Get("imageDataList");
        if (list && !list->is_array()) {
            fault = named + ": \"imageDataList\" is not a list";
        } else if (list && list->size() > kMaxCategoryPictures) {
            fault = named + ": more than " + std::to_string(kMaxCategoryPictures) + " pictures";
        }
        // This has to come before the loop: the list pointer is null only when a fault is set, so
        // past this point it can be dereferenced.
        if (!fault.empty()) {
            return nrbf::Error{fault};
        }
        std::size_t p = 0;
        for (const Json& item : *list) {
            const std::string at = named + ", picture " + std::to_string(++p);
            if (!item.is_object()) {
                return nrbf::Error{at + " is not an object"};
            }
            Fields g{item, at, &fault};
            ImageData image;
            image.id = g.Text("id");
            uniqueKey(image.id, at);
            const std::string textureName = g.Text("texture");
            uniqueKey(textureName, at);
            image.sprite = picture(g.Text("sprite"), textureName, at);
            image.locked = g.Flag("locked");
            if (!fault.empty()) {
                return nrbf::Error{fault};
            }
            // The id gets the same test as a picture file because LegacyRecordPath builds a file
            // name from it in the data folder.
            if (!PlainFileName(image.id)) {
                return nrbf::Error{at + ": the id \"" + image.id + "\" cannot name a file"};
            }
            category->imageDataList.push_back(std::move(image));
        }
        holder.imageCategories.push_back(std::move(category));
    }
    return holder;
}

nrbf::Result<DataHolder> ReadCatalogueFile(const std::filesystem::path& file,
                                           const std::filesystem::path& pictureFolder) {
    const std::optional<std::string> text = ReadFileText(file, kMaxCatalogueBytes);
    if (!text) {
        return nrbf::Error{"cannot read the catalogue " + file.string()};
    }
    nrbf::Result<DataHolder> holder = ParseCatalogue(*text, pictureFolder);
    if (!holder) {
        return nrbf::Error{file.string() + ": " + holder.error()};
    }
    // Set only for a catalogue read from a file; one parsed straight from text leaves it empty.
    holder->folderLocation = pictureFolder.string();
    return holder;
}

DataHolder LoadBuiltInCatalogue() {
    const std::filesystem::path assets = AssetFolder::Path();
    nrbf::Result<DataHolder> holder = ReadCatalogueFile(assets / "catalogue.json", assets / "pictures");
    if (!holder) {
        Log::Error(holder.error());
        return {};
    }
    return std::move(*holder);
}

}  // namespace pm
