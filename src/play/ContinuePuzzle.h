// Continuing a saved puzzle: its record file read and handed to the shared state, as the game
// scene expects it (the menu's saved lists and --continue both come through here).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "board/BoardLayout.h"
#include "platform/render/Texture.h"
#include "saves/SaveStruct.h"

namespace pm {

// Reads `file` and makes it the next game: the picture (copied out of the file on a worker;
// PersistantData::Picture() waits for it), the record, its folder's category, and the file itself
// as the one its saves overwrite. False, with the reason (naming the file) in `error`
// and words for the player in `notice`, when the file is not a record that can be continued.
[[nodiscard]] bool ContinueSavedPuzzle(const std::filesystem::path& file, SavedCategory category,
                                       std::string* error, std::string* notice = nullptr);

// Why the board of a record whose picture passed RecordPictureProblem cannot be continued
// (SavedRecordRefusal on the picture as it will be cut); nullopt when it can.
[[nodiscard]] std::optional<SavedBoardRefusal> ContinuedBoardRefusal(const SaveStruct& record);

// The category of a record file by the folder it lies in: ImportedPictures gives Imported,
// anything else InProgress.
SavedCategory CategoryOfRecordFile(const std::filesystem::path& file);

}  // namespace pm
