// The preference store: small integers and strings by key that outlive a run (settings, progress
// counters, the last pack viewed), kept in prefs.json in the data folder.
//
// Every key has one type at a time; setting a key with the other type replaces it, and reading
// it with the wrong type gives the default. On disk the types stay apart:
//
//   { "ints": { "Coins": 120, "Sound": 1 }, "strings": { "Language": "en" } }
//
// Either member may be missing; other top-level members are ignored. Anything else — bad JSON, a
// non-object, an int member that is not a whole number in the 32-bit range, a string member that
// is not a string, one key in both maps — makes the file damaged: Load() renames it aside to
// prefs.json.damaged-<n> (the first unused n from 1), logs a warning and starts empty.
//
// Changes live in memory until Save(), which replaces the file atomically. Main thread only.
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
        Unreadable,  // the file exists but could not be read (left where it is)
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
    // Writes every key to the file atomically. False after a Log::Error when it cannot; the old
    // file is then unchanged. Not [[nodiscard]]: game code saves and moves on, the log tells.
    bool Save() const;

    // Every key with its value, in the file's shape, keys sorted (the scripted-run dump uses it).
    nlohmann::json ToJson() const;

    std::filesystem::path FilePath() const;

private:
    Preferences() = default;  // the game's instance: follows the data folder

    using Value = std::variant<int, std::string>;

    // Fills values from a parsed document; false (leaving values unspecified) on a wrong shape.
    static bool FromJson(const nlohmann::json& document, std::map<std::string, Value, std::less<>>& values,
                         std::string& problem);
    void SetAside(const std::filesystem::path& file, const std::string& problem);

    std::optional<std::filesystem::path> folder_;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace pm
