#include "saves/SaveImportedManager.h"

#include <algorithm>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/io/DataFolder.h"
#include "platform/io/FileUtil.h"
#include "saves/SaveRecordFile.h"

namespace pm {

std::filesystem::path InProgressFolder() {
    return DataFolder::Path() / "SavedPictures";
}

std::filesystem::path ImportedFolder() {
    return DataFolder::Path() / "ImportedPictures";
}

std::filesystem::path FolderFor(SavedCategory category) {
    // Every category but Imported, None included, leads to the in-progress folder.
    return category == SavedCategory::Imported ? ImportedFolder() : InProgressFolder();
}

std::vector<ListedRecord> ListRecords(const std::filesystem::path& folder, std::int32_t fromRange,
                                      std::int32_t toRange, ListDetail detail, ActivePathData* active) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        files.push_back(it->path());
    }
    if (ec) {
        Log::Error("cannot list the saved puzzles in " + folder.string() + ": " + ec.message());
    }
    if (active) {
        active->ID = folder.string();
        active->FilePaths.clear();
        for (const auto& f : files) {
            active->FilePaths.push_back(f.string());
        }
    }
    const auto count = static_cast<std::int32_t>(files.size());
    if (toRange < 0 || toRange > count) {
        toRange = count;
    }
    fromRange = std::clamp(fromRange, 0, count);
    std::vector<ListedRecord> result;
    for (std::int32_t i = fromRange; i < toRange; ++i) {
        const std::filesystem::path& file = files[static_cast<std::size_t>(i)];
        // A link may point anywhere, outside the data folder too: it is not read through, and
        // since it is not listed, nothing deletes or overwrites what it points at.
        std::error_code linkError;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, linkError))) {
            Log::Warning("skipped: " + file.string() +
                         " is a symbolic link, not a saved puzzle of the folder");
            continue;
        }
        nrbf::Result<SaveStruct> record =
            detail == ListDetail::Full ? ReadRecordFile(file) : ReadRecordFileListItem(file);
        if (!record) {
            // One file that is not a record must not hide the others.
            Log::Warning("skipped: " + record.error());
            continue;
        }
        result.push_back({file, std::move(*record)});
    }
    return result;
}

void SaveImportedManager::Awake() {
    AwakeSurvivingSingleton<SaveImportedManager>::Awake();
    if (gameObject().destroyMarked()) {
        return;
    }
    InProgress_Path = InProgressFolder().string();
    Imported_Path = ImportedFolder().string();
    CheckAndCreateDirectories();
    // A save killed mid-write leaves its temporary (as large as the record); one of a puzzle that
    // is never saved again would stay for ever. Once a run, both folders are swept of those no
    // writer has touched for ten minutes, so another copy of the game saving now keeps its own.
    for (const std::string& folder : {InProgress_Path, Imported_Path}) {
        (void)RemoveStaleTemporaries(folder);
    }
}

void SaveImportedManager::CheckAndCreateDirectories() {
    for (const std::string& folder : {InProgress_Path, Imported_Path}) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            std::filesystem::create_directories(folder, ec);
            if (ec) {
                Log::Error("cannot create the folder " + folder + ": " + ec.message());
            }
        }
    }
}

std::vector<ListedRecord> SaveImportedManager::List(bool imported, ListDetail detail) {
    // Repeated before each listing, so a folder removed since Awake gives an empty list instead of
    // a logged error.
    CheckAndCreateDirectories();
    return ListRecords(imported ? Imported_Path : InProgress_Path, 0, -1, detail, &activePath);
}

namespace {
// Drops the file paths and moves the records out, which spares copying their picture data.
std::vector<SaveStruct> Records(std::vector<ListedRecord> listed) {
    std::vector<SaveStruct> out;
    out.reserve(listed.size());
    for (ListedRecord& l : listed) {
        out.push_back(std::move(l.record));
    }
    return out;
}
}  // namespace

std::vector<SaveStruct> SaveImportedManager::GetAllInProgress(std::int32_t fromRange, std::int32_t toRange) {
    // Does not create the folder first, as List does: if it is missing, an error is logged and the
    // result is empty.
    return Records(ListRecords(InProgress_Path, fromRange, toRange, ListDetail::Full, &activePath));
}

std::vector<SaveStruct> SaveImportedManager::GetAllImported(std::int32_t fromRange, std::int32_t toRange) {
    return Records(ListRecords(Imported_Path, fromRange, toRange, ListDetail::Full, &activePath));
}

}  // namespace pm
