/*
 * Moves puzzles saved under a catalogue picture's id into self-contained records that carry their
 * own pixels. The path helper names the old file, and the conversion loop reads it, joins its
 * piece state with the catalogue texture and writes the result under a fresh GUID. The old file is
 * deleted last, so a failure at an earlier step leaves it untouched and the loop moves on.
 */
#include "saves/LegacyConversion.h"

#include <system_error>

#include "platform/core/Guid.h"
#include "platform/core/Log.h"
#include "platform/io/DataFolder.h"
#include "platform/render/ImageCodec.h"
#include "saves/SaveRecordFile.h"
#include "saves/SavedPictureNames.h"

namespace pm {

std::filesystem::path LegacyRecordPath(const std::string& fileId) {
    return DataFolder::Path() / (fileId + ".dat");
}

int ConvertLegacyRecords(const DataHolder& catalogue, const std::filesystem::path& inProgressFolder) {
    int converted = 0;
    std::vector<std::uint8_t> thumbnail;
    for (const std::shared_ptr<ImageCategory>& category : catalogue.imageCategories) {
        if (!category) {
            continue;
        }
        for (const ImageData& image : category->imageDataList) {
            const std::filesystem::path legacy = LegacyRecordPath(image.id);
            std::error_code ec;
            // The link itself is tested, not its target, so a dangling link still reaches the read
            // below. A status error counts as absent and is passed over without a log line.
            if (!std::filesystem::exists(std::filesystem::symlink_status(legacy, ec))) {
                continue;
            }
            nrbf::Result<SaveStruct> old = ReadRecordFile(legacy);
            if (!old) {
                Log::Warning("the old saved puzzle stays where it is: " + old.error());
                continue;
            }
            // Asked for only after the old record has been read, since this call may decode the
            // picture file.
            const std::shared_ptr<Texture> picture = image.sprite ? image.sprite->texture() : nullptr;
            if (!picture) {
                Log::Warning("the old saved puzzle " + legacy.string() + " stays where it is: its picture " +
                             image.id + " cannot be read");
                continue;
            }
            // Encoded at the first record that needs it and reused for the rest. If encoding fails
            // it stays empty and is tried again for the next record.
            if (thumbnail.empty()) {
                // One fully transparent pixel.
                Texture blank(1, 1, TextureFormat::RGBA32);
                blank.SetPixel(0, 0, {0, 0, 0, 0});
                thumbnail = EncodePng(blank).value_or(std::vector<std::uint8_t>{});
            }
            SaveStruct record;
            record.ID = NewGuid();
            record.savePath = (inProgressFolder / (record.ID + ".jpg")).string();
            // Format, width and height must describe the copied bytes: 100 x 50 in RGBA32 needs
            // 20000.
            record.textureFormat = static_cast<std::int32_t>(picture->format());
            record.texWidth = picture->width();
            record.texHeigth = picture->height();
            record.savedTextureData = picture->data();
            record.useRotation = false;
            record.previewTextureData = thumbnail;
            record.puzzleType = old->puzzleType;
            record.devisions = old->devisions;
            record.states = old->states;
            record.puzzleList = old->puzzleList;
            record.rotationList = old->rotationList;
            const nrbf::FileWriteResult written = WriteRecordFile(record.savePath, record);
            if (!written.ok) {
                Log::Error("the old saved puzzle " + legacy.string() +
                           " stays where it is: " + written.error);
                continue;
            }
            RememberSavedPictureName(record.ID, picture->name);
            std::filesystem::remove(legacy, ec);
            // The new record already exists, so a failed removal still counts as converted.
            if (ec) {
                Log::Warning("cannot remove the converted old saved puzzle " + legacy.string() + ": " +
                             ec.message());
            }
            ++converted;
        }
    }
    return converted;
}

}  // namespace pm
