#include "saves/SaveRecordFile.h"

#include "platform/io/FileUtil.h"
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

}  // namespace pm
