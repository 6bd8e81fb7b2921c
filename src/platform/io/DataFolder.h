// Where the game keeps its files: the data folder (preferences, saved boards, the bundle cache;
// written by the game) and the asset folder (the read-only game files shipped in data/).
#pragma once

#include <filesystem>
#include <optional>

namespace pm {

namespace DataFolder {

// The folder the game writes to, first match wins:
//   the override (--data-dir DIR), $PIECEMERE_DATA_DIR, $XDG_DATA_HOME/piecemere,
//   $HOME/.local/share/piecemere (the account's home from the password database when $HOME is
//   unset). Empty variables count as unset, and a relative $XDG_DATA_HOME is ignored, as the XDG
//   base directory rules ask.
// Resolve() only works the path out; Path() also creates the folder and its parents when they are
// missing. A folder that cannot be created is reported once with Log::Error and the path is still
// returned, so later writes fail with their own log lines and the game keeps going.
std::filesystem::path Resolve();
std::filesystem::path Path();

// Set from the command line before anything asks for the folder. An empty path clears it.
void SetOverride(const std::filesystem::path& folder);
void ClearOverride();

}  // namespace DataFolder

namespace AssetFolder {

// The folder holding the shipped game files, first match wins: the override, the installed
// folder beside the program (`<program's folder>/../share/piecemere`, when it holds the game's
// files), $PIECEMERE_ASSET_DIR, then the repository's data/ folder baked in at build time.
// Never created: it is read-only to the game.
std::filesystem::path Path();

// The same order for a program at `executable` (tests hand in a fake install tree); an empty
// path skips the installed folder.
std::filesystem::path Resolve(const std::filesystem::path& executable);

// The installed folder for a program at `executable` when it holds the game's files (its
// catalogue.json is a regular file), else nullopt.
std::optional<std::filesystem::path> InstalledFolder(const std::filesystem::path& executable);

// The running program's own path (/proc/self/exe with links resolved); empty when unknown.
std::filesystem::path ExecutablePath();

void SetOverride(const std::filesystem::path& folder);
void ClearOverride();

}  // namespace AssetFolder

}  // namespace pm
