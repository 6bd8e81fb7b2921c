// The two folders of saved puzzles and their listing: SavedPictures for puzzles of catalogue and
// pack pictures, ImportedPictures for puzzles of pictures the player imported.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/AwakeSurvivingSingleton.h"
#include "saves/SaveStruct.h"

namespace pm {

// The folders under the data folder (not created here).
std::filesystem::path InProgressFolder();
std::filesystem::path ImportedFolder();

// The folder a puzzle of `category` saves into: Imported → ImportedPictures, else SavedPictures.
std::filesystem::path FolderFor(SavedCategory category);

// One record of a listing, with the file it was read from (deleting and overwriting use that
// path, never the record's own `savePath`, which a damaged or foreign record may set to anything).
struct ListedRecord {
    std::filesystem::path file;
    SaveStruct record;
};

struct ActivePathData {
    std::string ID;                      // the folder that was listed
    std::vector<std::string> FilePaths;  // the files the listing found
};

// Which part of each record a listing reads.
enum class ListDetail {
    Full,  // everything, the picture included
    // What a list item shows (ReadRecordFileListItem): neither the picture nor the piece arrays
    // are read, so a record's size costs a list nothing; continuing the puzzle reads it whole.
    Thumbnail,
};

// The records of `folder`, files in directory order, indices [fromRange, toRange) after the range
// rules (a negative or too large toRange is the count; a negative fromRange is 0, a too large one
// the count). A file that is not a readable record is skipped with one log line naming it, and so
// is a symbolic link (never read through: it may point outside the data folder).
// `active` (when given) receives the folder and every file path found.
std::vector<ListedRecord> ListRecords(const std::filesystem::path& folder, std::int32_t fromRange,
                                      std::int32_t toRange, ListDetail detail = ListDetail::Full,
                                      ActivePathData* active = nullptr);

class SaveImportedManager : public AwakeSurvivingSingleton<SaveImportedManager> {
public:
    std::string InProgress_Path;
    std::string Imported_Path;
    ActivePathData activePath;

    // Creates InProgress_Path, then Imported_Path, where missing (a failure is logged).
    void CheckAndCreateDirectories();
    std::vector<SaveStruct> GetAllInProgress(std::int32_t fromRange, std::int32_t toRange);
    std::vector<SaveStruct> GetAllImported(std::int32_t fromRange, std::int32_t toRange);
    // As the two above, keeping each record's file; what the menu's lists use.
    std::vector<ListedRecord> List(bool imported, ListDetail detail);

protected:
    void Awake() override;
};

}  // namespace pm
