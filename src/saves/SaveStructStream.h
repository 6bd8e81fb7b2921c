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

}  // namespace pm
