#include "play/ContinuePuzzle.h"

#include <algorithm>
#include <system_error>

#include "board/BoardLayout.h"
#include "platform/render/TextureScale.h"
#include "play/CommandLineStart.h"
#include "saves/PersistantData.h"
#include "saves/SaveImportedManager.h"
#include "saves/SaveRecordFile.h"

namespace pm {

std::shared_ptr<Texture> RecordTexture(const SaveStruct& record, std::string* error) {
    SaveStruct copy;
    copy.textureFormat = record.textureFormat;
    copy.texWidth = record.texWidth;
    copy.texHeigth = record.texHeigth;
    copy.ID = record.ID;
    copy.savedTextureData = record.savedTextureData;
    return TakeRecordTexture(copy, error);
}

std::shared_ptr<Texture> TakeRecordTexture(SaveStruct& record, std::string* error) {
    if (const std::optional<std::string> problem = RecordPictureProblem(record)) {
        if (error) {
            *error = *problem;
        }
        return nullptr;
    }
    const auto format = static_cast<TextureFormat>(record.textureFormat);
    const std::size_t level0 = static_cast<std::size_t>(record.texWidth) *
                               static_cast<std::size_t>(record.texHeigth) *
                               static_cast<std::size_t>(BytesPerPixel(format));
    // The bytes move: the parse made the only copy of them out of the file.
    std::vector<std::uint8_t> pixels = std::move(record.savedTextureData);
    record.savedTextureData.clear();
    pixels.resize(level0);
    Texture picture(record.texWidth, record.texHeigth, format, std::move(pixels));
    if (picture.format() != TextureFormat::RGB24) {
        picture = TextureScale::Flattened(picture, kPictureBackdrop);
    }
    if (std::max(picture.width(), picture.height()) > kMaxPictureSide) {
        picture = TextureScale::ScaledToFit(picture, kMaxPictureSide);
    }
    picture.name = record.ID;
    return std::make_shared<Texture>(std::move(picture));
}

SavedCategory CategoryOfRecordFile(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(std::filesystem::absolute(file).parent_path(), ec);
    const std::filesystem::path imported = std::filesystem::weakly_canonical(ImportedFolder(), ec);
    return !ec && folder == imported ? SavedCategory::Imported : SavedCategory::InProgress;
}

bool ContinueSavedPuzzle(const std::filesystem::path& file, SavedCategory category, std::string* error,
                         std::string* notice) {
    const auto refuse = [&](std::string log, std::string words) {
        if (error) {
            *error = std::move(log);
        }
        if (notice) {
            *notice = std::move(words);
        }
        return false;
    };
    PersistantData* data = PersistantData::Instance();
    if (!data) {
        return refuse("there is no shared game state", "The saved puzzle cannot be opened.");
    }
    nrbf::Result<SaveStruct> record = ReadRecordFile(file);
    if (!record) {
        return refuse(record.error(), "The saved puzzle cannot be opened.");
    }
    std::string problem;
    // The record keeps no copy of its picture: the texture holds it, and a save takes it from there.
    std::shared_ptr<Texture> picture = TakeRecordTexture(*record, &problem);
    if (!picture) {
        return refuse("the saved puzzle " + file.string() + " cannot be continued: " + problem,
                      "The saved puzzle cannot be opened.");
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    data->texutre = std::move(picture);
    data->saveStruct = std::move(*record);
    data->useLoadedData = true;
    data->useRotation = data->saveStruct.useRotation;
    data->devision = data->saveStruct.devisions;
    data->puzzleType = data->saveStruct.puzzleType;
    data->savedCategory = category;
    data->recordFile = ec ? file : absolute;
    data->selectedImageID = data->saveStruct.ID;
    return true;
}

}  // namespace pm
