// Saved puzzle record files: one record a file, replaced safely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/io/NrbfFile.h"
#include "platform/io/NrbfFormat.h"
#include "saves/SaveStruct.h"

namespace pm {

// Writes the record to `path`. The previous file stays whole until the new one is complete on
// disk (temporary file, flush, rename), so a full disk or a crash mid-save loses nothing.
// Logs nothing: the save flow tells the player (`diskFull` picks the message).
[[nodiscard]] nrbf::FileWriteResult WriteRecordFile(const std::filesystem::path& path,
                                                    const SaveStruct& record);

// Reads the record at the start of the file; bytes after it are ignored. The error names the file.
// Without `withPicture` the picture's bytes are neither copied nor, mostly, read from disk (the
// file is mapped and only the pages the parse touches are read): `savedTextureData` stays empty.
// Only a regular file is read (a FIFO or device is refused without being opened for long).
[[nodiscard]] nrbf::Result<SaveStruct> ReadRecordFile(const std::filesystem::path& path,
                                                      bool withPicture = true);

// What a list item shows of the record at the start of the file (DeserializeSaveStructListItem):
// only the pages that hold those members are read from disk.
[[nodiscard]] nrbf::Result<SaveStruct> ReadRecordFileListItem(const std::filesystem::path& path);

// A record's picture bytes left in its file's pages, read-only and mapped until this goes (a save
// replaces the file by a rename, so the pages stay those of the file that was read; the pages are
// unmapped on a worker). Any thread may read them.
class MappedRecordPicture {
public:
    MappedRecordPicture(const void* map, std::size_t mapBytes, std::span<const std::uint8_t> picture)
        : map_(map), mapBytes_(mapBytes), picture_(picture) {}
    ~MappedRecordPicture();
    MappedRecordPicture(const MappedRecordPicture&) = delete;
    MappedRecordPicture& operator=(const MappedRecordPicture&) = delete;
    std::span<const std::uint8_t> bytes() const { return picture_; }
    // Maps the file's pages under `part` (of bytes()) in one go, ahead of reading them through.
    void Populate(std::span<const std::uint8_t> part) const;

private:
    const void* map_;
    std::size_t mapBytes_;
    std::span<const std::uint8_t> picture_;
};

struct RecordWithMappedPicture {
    SaveStruct record;  // its savedTextureData empty
    std::shared_ptr<const MappedRecordPicture> picture;
};

// As ReadRecordFile, the picture's bytes neither copied nor read from disk yet: they stay in the
// file's mapping, for a continued puzzle to copy out while the game scene loads.
[[nodiscard]] nrbf::Result<RecordWithMappedPicture> ReadRecordFileMappingPicture(
    const std::filesystem::path& path);

// Largest side of a record's picture. The game cuts pictures of at most 4096 pixels a side, and
// records written before that cap may hold up to 8192; a record's picture is raw pixels, so the
// decoders' own limits do not apply to it.
inline constexpr int kMaxRecordPictureSide = 8192;

// Why the record's picture cannot become a texture (an unknown pixel format, a side of 0 or above
// kMaxRecordPictureSide, fewer bytes than its size needs); nullopt when it can. Bytes beyond level 0
// (mip levels) are allowed. A stream can be well formed and still fail this.
[[nodiscard]] std::optional<std::string> RecordPictureProblem(const SaveStruct& record);
// The same for a picture of `pictureBytes` bytes kept apart from the record.
[[nodiscard]] std::optional<std::string> RecordPictureProblem(const SaveStruct& record,
                                                              std::size_t pictureBytes);

}  // namespace pm
