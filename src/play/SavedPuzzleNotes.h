// What a saved puzzle keeps beside its record, since the record has no place for it: the time
// played so far and the catalogue picture the puzzle is cut from. Both live in the preferences
// under the record's identity, as the sorting helps' toggles do, and go when the record goes.
#pragma once

#include <string>

namespace pm {

struct DataHolder;

struct SavedPuzzleNotes {
    int secondsPlayed = 0;  // the play timer's count when the puzzle was saved
    // The id of the catalogue picture (ImageData::id) the puzzle is cut from; empty for a picture of
    // the player's own or one named on the command line, which have no card to show stars on.
    std::string pictureId;

    // "TimePlayed.<id>" and "Picture.<id>".
    static std::string TimePlayedKey(const std::string& id);
    static std::string PictureKey(const std::string& id);

    // The notes kept beside the record `id`; none (0 s, no picture) when nothing is kept. A stored
    // time that is negative is taken as 0.
    static SavedPuzzleNotes Read(const std::string& id);
    // Keeps the notes beside the record `id` and writes the preferences to disk.
    void Store(const std::string& id) const;
    // Removes what is kept beside the record `id` (the picture's name for the lists too): the
    // record was deleted, or its puzzle finished.
    static void Forget(const std::string& id);
};

// The preference the catalogue picture `pictureId` keeps its best stars under (its texture's
// name, as its card reads them); empty when the catalogue has no such picture.
std::string StarKeyOfPicture(const DataHolder& catalogue, const std::string& pictureId);

// Raises the best stars of the catalogue picture `pictureId` to `stars` (a lower or equal finish
// leaves them), and writes the preferences to disk. Nothing for a picture not in the catalogue.
void KeepBestStars(const DataHolder& catalogue, const std::string& pictureId, int stars);

}  // namespace pm
