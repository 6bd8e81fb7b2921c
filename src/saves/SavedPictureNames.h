// The name of a saved puzzle's picture, for the menu's lists. The record has no place for it, so
// it is kept in the preferences under the record's identity, as the sorting helps are: the
// catalogue's texture name of the picture ("mountain_sunset"), or an imported file's name.
#pragma once

#include <string>

namespace pm {

std::string SavedPictureNameKey(const std::string& id);
// Keeps `pictureName` for the record `id`. An empty name, or one that is the record's identity
// (a continued puzzle's picture is named after its record), leaves the kept name as it is.
void RememberSavedPictureName(const std::string& id, const std::string& pictureName);
// The kept name, or "" when none was kept (a record saved before names were kept).
std::string SavedPictureName(const std::string& id);

}  // namespace pm
