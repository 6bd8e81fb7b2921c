// The state of a run as JSON, for scripted runs and the tests that check them:
//
//   { "scene": "MainMenu", "frame": 61, "time": 1.0167, "screen": {"width": 540, "height": 960},
//     "prefs": {"ints": {...}, "strings": {...}},
//     "objects": [ {"path": "Canvas/Play", "active": true, "rect": [x, y, w, h], "text": "Play"}, ... ],
//     ...one member per added section ("camera", "board", "pieces") }
//
// `objects` lists every object active in the hierarchy, the active scene's roots first, then the
// scene-surviving ones, each tree depth-first in child order. `rect` (window pixels from the
// top-left, as a script's positions) and `text` come from the first component that implements
// Inspectable and has one.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace pm {

class World;

namespace StateDump {

using Section = std::function<nlohmann::json()>;

// Adds (or replaces) a top-level member that game code fills, e.g. "board". A section whose data
// lives in one scene should be removed when that scene goes. The built-in member names are
// refused.
void AddSection(const std::string& name, Section section);
void RemoveSection(const std::string& name);

nlohmann::json Build(const World& world);

// Writes Build() to `path` (replaced atomically; only a regular file is replaced, anything else at
// the path is refused and left as it is). False with the reason in `error` (logged when null).
[[nodiscard]] bool Write(const World& world, const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace StateDump
}  // namespace pm
