// The preference store: small integers and strings by key that outlive a run (settings, progress
// counters, the last pack viewed), kept in prefs.json in the data folder.
//
// Every key has one type at a time; setting a key with the other type replaces it, and reading
// it with the wrong type gives the default. On disk the types stay apart:
//
//   { "ints": { "Coins": 120, "Sound": 1 }, "strings": { "Language": "en" } }
//
// Either member may be missing; other top-level members (written by a later version, or by hand)
// are kept and written back by Save(). Anything else — bad JSON, a non-object, nesting more than
// 32 levels deep, an int member that is not a whole number in the 32-bit range, a string member
// that is not a string, one key in both maps — makes the file damaged: Load() renames it aside to
// prefs.json.damaged-<n> (the first unused n from 1 to 999, then a name with the date and time; an existing
// file is never replaced), logs a warning and starts empty.
//
// A file that cannot be read at all — no permission, a read error, anything but a regular file
// (a folder, a FIFO, a device, a symbolic link), or a damaged file that could not be moved aside
// — is left alone, and so is whatever stands at that path later: the store starts empty and its
// Save() refuses to replace it (one Log::Error a call), since what it cannot read may hold the
// player's coins. Once nothing stands there any more, or after a Load() that succeeds, saving
// works again.
//
// Changes live in memory until Save(), which replaces the file atomically. A Save() that cannot
// write (a full disk, say) keeps everything in memory and leaves the store failing (SaveFailed()):
// from then on every change writes again at once, and so does every Save(), until one gets
// through, so the coins of a game won on a full disk reach the file as soon as there is room.
// Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace pm {

class Preferences {
public:
    enum class LoadResult {
        Loaded,      // the file was read
        NoFile,      // first run: nothing stored yet
        Damaged,     // the file was unusable and has been moved aside
        Unreadable,  // the file exists but could not be read (left where it is, never replaced)
    };

    // A store kept in folder/prefs.json (tests point this at a temporary folder).
    explicit Preferences(std::filesystem::path folder);

    // The store the game uses, in the data folder. The folder is looked up on each Load and Save,
    // so the --data-dir override only has to be in place before the start-up code calls Load().
    static Preferences& Instance();

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Replaces what is in memory with the file's content (empty when there is no usable file).
    LoadResult Load();
    // Writes every key to the file atomically. False after a Log::Error when it cannot, or when the
    // last Load() could not read what stands at the path; the old file is then unchanged and the
    // store is failing until a write succeeds. Not [[nodiscard]]: game code saves and moves on;
    // the log tells, and the game tells the player once (SaveFailed()).
    bool Save();
    // True from a Save() that could not write until one that could (or a Load()): what is in
    // memory is not all on disk.
    bool SaveFailed() const { return saveFailed_; }

    // The reader and writer of the file's text, without the file: LoadText replaces what is in
    // memory with the text's content, or empties it and gives the reason when the text is
    // damaged; Text() is what Save() writes, which LoadText reads back as it was.
    bool LoadText(std::string_view text, std::string& problem);
    std::string Text() const;

    // Every key with its value, in the file's shape, keys sorted (the scripted-run dump uses it).
    nlohmann::json ToJson() const;

    std::filesystem::path FilePath() const;

private:
    Preferences() = default;  // the game's instance: follows the data folder

    using Value = std::variant<int, std::string>;

    // Fills values (and the members it does not know) from a parsed document; false (leaving
    // both unspecified) on a wrong shape.
    static bool FromJson(const nlohmann::json& document, std::map<std::string, Value, std::less<>>& values,
                         nlohmann::json& others, std::string& problem);
    // Moves a damaged file out of the way; false when it stays where it is.
    bool SetAside(const std::filesystem::path& file, const std::string& problem);

    std::optional<std::filesystem::path> folder_;
    std::map<std::string, Value, std::less<>> values_;
    nlohmann::json others_ = nlohmann::json::object();  // unknown top-level members, kept for Save
    // Why the last Load() left the file alone; while something stands at the path, Save refuses.
    std::optional<std::string> notReplaced_;
    bool saveFailed_ = false;
    // A change: written at once while the store is failing.
    void Changed();
};

}  // namespace pm
