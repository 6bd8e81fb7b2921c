// A saved puzzle as a stream: the layout .NET's BinaryFormatter writes for `SaveStruct`, and a
// reader that takes the record from any legal stream by its member names.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/io/NrbfFormat.h"
#include "saves/SaveStruct.h"

namespace pm {

// The names the stream gives the record's types. Readers match members by name and ignore these,
// so they only have to stay the same for the sake of other programs that read records with the
// types bound by name.
inline constexpr std::string_view kSaveLibraryName =
    "Piecemere, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr std::string_view kSaveStructTypeName = "SaveStruct";
inline constexpr std::string_view kTextureFormatTypeName = "TextureFormat";
inline constexpr std::string_view kVector3TypeName = "Vector3Serializable";

// Most pieces a record may have places for: the largest board the game makes on any build (40
// across at 56 rows, the desktop's; board/BoardLayout holds its own cap to this). A longer piece
// array (`states`, `puzzleList`, `rotationList`) is refused before its elements are read, so a
// record file of a few hundred megabytes costs no more memory to refuse than a small one.
inline constexpr std::int32_t kMaxRecordPieces = 40 * 56;

// The whole stream of one record. Rows of `states` that are the same array are written once and
// referenced, as the formatter writes a shared object; a null row is a null record.
[[nodiscard]] std::vector<std::uint8_t> SerializeSaveStruct(const SaveStruct& record);

// One record from the start of `bytes`; bytes after its end record are ignored. Members the stream
// lacks keep their defaults (a missing or null `rotationList` stays empty), except that a record
// must have `devisions`, `states` and `puzzleList`. A member of another wire type, an element of
// `states` that is not an int32 array of 4, and a null position or angle are errors.
// Without `withPicture`, `savedTextureData` is checked but not copied (it stays empty): a list
// needs only the thumbnail, and the picture is read when the puzzle is continued. `pictureView`,
// when given, is set to the picture's bytes within `bytes` (empty when the record has none).
[[nodiscard]] nrbf::Result<SaveStruct> DeserializeSaveStruct(
    std::span<const std::uint8_t> bytes, bool withPicture = true,
    std::span<const std::uint8_t>* pictureView = nullptr);

// What a list item shows of a record, and no more: `ID`, `savePath`, the picture's format and size,
// `useRotation`, the thumbnail, `puzzleType` and `devisions`. The stream is read only as far as
// those members need (a record as the game writes it: up to its thumbnail), so neither the picture
// nor the piece arrays are read or checked; `savedTextureData`, `states`, `puzzleList` and
// `rotationList` stay empty. A record must still declare `devisions`, `states` and `puzzleList`.
[[nodiscard]] nrbf::Result<SaveStruct> DeserializeSaveStructListItem(std::span<const std::uint8_t> bytes);

}  // namespace pm
