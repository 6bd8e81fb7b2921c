// Records of the earlier layout: one `<picture id>.dat` in the data folder per catalogue picture.
#pragma once

#include <filesystem>

#include "saves/Catalogue.h"

namespace pm {

// The legacy record path of one catalogue picture: data folder / `fileId`.dat.
std::filesystem::path LegacyRecordPath(const std::string& fileId);

// For every picture of the catalogue, in order, whose legacy file exists: a new record in
// `inProgressFolder` (new GUID, the catalogue's picture, no turning, a transparent 1 × 1 PNG as
// its thumbnail, the old pieces), then the legacy file is removed. A legacy file that cannot be
// read, or whose picture cannot, stays where it is (one log line naming it) and the conversion
// goes on. Returns how many were converted.
int ConvertLegacyRecords(const DataHolder& catalogue, const std::filesystem::path& inProgressFolder);

}  // namespace pm
