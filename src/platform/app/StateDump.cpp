/*
 * Gathers the running world into one JSON document and writes it to disk. Build reads the scene,
 * clock, screen, preferences, object trees and focus, then calls every registered section for its
 * own member. Sections sit in one process-wide map, so they stay registered from one dump to the
 * next until RemoveSection takes them out. Write serialises Build's result and reports a failed
 * file write through its return value.
 */
#include "platform/app/StateDump.h"

#include <array>
#include <cmath>
#include <map>

#include "platform/core/GameObject.h"
#include "platform/core/Inspectable.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/FileUtil.h"
#include "platform/io/Preferences.h"
#include "platform/ui/UiEvents.h"

namespace pm::StateDump {

namespace {

constexpr std::array<const char*, 8> kBuiltIn = {"scene", "frame",   "time",  "screen",
                                                 "prefs", "objects", "focus", "sections"};

std::map<std::string, Section>& sections() {
    // Built on first use, so a section added while another file's statics are being initialised
    // still finds a constructed map.
    static std::map<std::string, Section> s;
    return s;
}

// Hundredths of a pixel are plenty, and keep the file readable.
double Round2(float v) {
    // The result stays a double: 12.345678 becomes 1234.5678, then 1235, then 12.35, and prints
    // that way. Narrowed back to float it would print a long tail of digits.
    return std::round(static_cast<double>(v) * 100.0) / 100.0;
}

void AddObject(const GameObject& object, nlohmann::json& out) {
    // Returning here skips the whole subtree, not just this object.
    if (object.destroyMarked() || !object.activeInHierarchy()) {
        return;
    }
    nlohmann::json entry = {{"path", object.Path()}, {"active", object.activeSelf()}};
    bool haveRect = false;
    bool haveText = false;
    for (const auto& component : object.components()) {
        const auto* inspectable = dynamic_cast<const Inspectable*>(component.get());
        if (!inspectable) {
            continue;
        }
        // The two flags are independent, so the rect may come from one component and the text from
        // a later one.
        if (!haveRect) {
            if (const std::optional<ScreenRect> r = inspectable->screenRect()) {
                entry["rect"] = {Round2(r->x), Round2(r->y), Round2(r->w), Round2(r->h)};
                haveRect = true;
            }
        }
        if (!haveText) {
            if (std::optional<std::string> text = inspectable->shownText()) {
                entry["text"] = std::move(*text);
                haveText = true;
            }
        }
    }
    // Added before the children are visited, which puts a parent ahead of its descendants.
    out.push_back(std::move(entry));
    for (const Transform* child : object.transform().children()) {
        AddObject(child->gameObject(), out);
    }
}

}  // namespace

void AddSection(const std::string& name, Section section) {
    for (const char* builtIn : kBuiltIn) {
        if (name == builtIn) {
            Log::Error("StateDump: section name " + name + " is taken by the dump itself");
            return;
        }
    }
    // An empty function is accepted too; Build writes null for it.
    sections()[name] = std::move(section);
}

void RemoveSection(const std::string& name) {
    sections().erase(name);
}

nlohmann::json Build(const World& world) {
    nlohmann::json dump;
    dump["scene"] = world.activeSceneName();
    dump["frame"] = world.frameCount();
    dump["time"] = world.time();
    dump["screen"] = {{"width", world.screenWidth()}, {"height", world.screenHeight()}};
    dump["prefs"] = Preferences::Instance().ToJson();
    // Made an array explicitly, so a world without active objects gives [] rather than null.
    nlohmann::json objects = nlohmann::json::array();
    for (const int scene : {world.activeScene(), World::kSurvivingScene}) {
        for (const GameObject* root : world.SceneRoots(scene)) {
            AddObject(*root, objects);
        }
    }
    dump["objects"] = std::move(objects);
    // The control the keys act on, and whether its ring shows.
    const ui::EventSystem* events = ui::EventSystem::current();
    const GameObject* focused = events ? events->focusedObject() : nullptr;
    // With no event system or nothing focused, the object is null, not an empty path.
    dump["focus"] = {{"object", focused ? nlohmann::json(focused->Path()) : nlohmann::json()},
                     {"shown", events && events->focusVisible()}};
    // Sections run during the dump, so whatever they captured must still be alive. They must not
    // remove themselves from inside the call, as that would invalidate this loop's iterator.
    for (const auto& [name, section] : sections()) {
        dump[name] = section ? section() : nlohmann::json();
    }
    return dump;
}

bool Write(const World& world, const std::filesystem::path& path, std::string* error) {
    // Names and texts may hold bytes that are not UTF-8 (a file name, a damaged translation);
    // they become U+FFFD instead of stopping the dump.
    const std::string text =
        Build(world).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::string why;
    if (!WriteFileAtomic(path, text, &why)) {
        if (error) {
            *error = std::move(why);
        } else {
            Log::Error(why);
        }
        return false;
    }
    return true;
}

}  // namespace pm::StateDump
