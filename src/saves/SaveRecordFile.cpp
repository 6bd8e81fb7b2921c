#include "saves/SaveRecordFile.h"

#include "platform/io/FileUtil.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/Texture.h"
#include "saves/SaveStructStream.h"

namespace pm {

nrbf::FileWriteResult WriteRecordFile(const std::filesystem::path& path, const SaveStruct& record) {
    const std::vector<std::uint8_t> bytes = SerializeSaveStruct(record);
    return nrbf::ReplaceFile(path, bytes);
}

nrbf::Result<SaveStruct> ReadRecordFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return nrbf::Error{"cannot read the saved puzzle " + path.string() + ": " +
                           (ec ? ec.message() : std::string("not a regular file"))};
    }
    const auto bytes = ReadFileBytes(path);
    if (!bytes) {
        return nrbf::Error{"cannot read the saved puzzle " + path.string()};
    }
    nrbf::Result<SaveStruct> record = DeserializeSaveStruct(*bytes);
    if (!record) {
        return nrbf::Error{"the saved puzzle " + path.string() + " is damaged: " + record.error()};
    }
    return record;
}

std::optional<std::string> RecordPictureProblem(const SaveStruct& record) {
    if (!IsKnownTextureFormat(record.textureFormat)) {
        return "unknown pixel format " + std::to_string(record.textureFormat);
    }
    const std::string size = std::to_string(record.texWidth) + " x " + std::to_string(record.texHeigth);
    if (record.texWidth < 1 || record.texHeigth < 1 || record.texWidth > kMaxImageSide ||
        record.texHeigth > kMaxImageSide) {
        return "a picture of " + size + " pixels";
    }
    const std::size_t needed =
        static_cast<std::size_t>(record.texWidth) * static_cast<std::size_t>(record.texHeigth) *
        static_cast<std::size_t>(BytesPerPixel(static_cast<TextureFormat>(record.textureFormat)));
    if (record.savedTextureData.size() < needed) {
        return "a picture of " + size + " pixels in " + std::to_string(record.savedTextureData.size()) +
               " bytes, fewer than the " + std::to_string(needed) + " it needs";
    }
    return std::nullopt;
}

}  // namespace pm
