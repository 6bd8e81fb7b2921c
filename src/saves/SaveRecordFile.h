// Saved puzzle record files: one record a file, replaced safely.
#pragma once

#include <filesystem>
#include <optional>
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

#ifdef PIECEMERE_TEST_SEAMS
// Test builds only: while the environment variable PIECEMERE_TEST_DISK_FULL is set (non-empty),
// WriteRecordFile writes nothing and answers as a full disk (ENOSPC) would.
inline constexpr const char* kTestDiskFullVariable = "PIECEMERE_TEST_DISK_FULL";
#endif

// Why the record's picture cannot become a texture (an unknown pixel format, a side of 0 or above
// the decoders' limit, fewer bytes than its size needs); nullopt when it can. Bytes beyond level 0
// (mip levels) are allowed. A stream can be well formed and still fail this.
[[nodiscard]] std::optional<std::string> RecordPictureProblem(const SaveStruct& record);

}  // namespace pm
