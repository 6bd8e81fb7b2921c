#include "platform/io/Preferences.h"

#include "platform/core/Log.h"
#include "platform/io/DataFolder.h"
#include "platform/io/FileUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

namespace pm {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "prefs.json";
// Preferences are a few kilobytes; a file far larger than that is not ours.
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;
// The store's own members are two levels deep; the others (a later version's) get some room.
constexpr int kMaxDepth = 32;

}  // namespace

Preferences::Preferences(fs::path folder) : folder_(std::move(folder)) {}

Preferences& Preferences::Instance() {
    // Built on the first call, with folder_ unset, so FilePath asks DataFolder afresh every time.
    static Preferences instance;
    return instance;
}

fs::path Preferences::FilePath() const {
    return (folder_ ? *folder_ : DataFolder::Path()) / kFileName;
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return defaultValue;
    }
    // get_if gives null when the key holds a string, which leads to the default just as a missing
    // key does.
    const int* value = std::get_if<int>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

void Preferences::SetInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
    Changed();
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::string(defaultValue);
    }
    const std::string* value = std::get_if<std::string>(&it->second);
    return value != nullptr ? *value : std::string(defaultValue);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
    Changed();
}

bool Preferences::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Preferences::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        values_.erase(it);
        Changed();
    }
}

void Preferences::DeleteAll() {
    values_.clear();
    Changed();
}

void Preferences::Changed() {
    if (saveFailed_) {
        Save();
    }
}

// Sorts the values into two objects by the type each one holds. Both objects are present even when
// empty, which Save counts on when it moves them out.
nlohmann::json Preferences::ToJson() const {
    nlohmann::json ints = nlohmann::json::object();
    nlohmann::json strings = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (const int* number = std::get_if<int>(&value)) {
            ints[key] = *number;
        } else {
            strings[key] = std::get<std::string>(value);
        }
    }
    return {{"ints", std::move(ints)}, {"strings", std::move(strings)}};
}

// Fills the caller's containers while it checks, so a failure halfway leaves earlier entries
// behind; Load clears both afterwards. The ints are read before the strings because the test for a
// key in both maps looks for ints already stored.
bool Preferences::FromJson(const nlohmann::json& document, std::map<std::string, Value, std::less<>>& values,
                           nlohmann::json& others, std::string& problem) {
    if (!document.is_object()) {
        problem = "the top level is not an object";
        return false;
    }
    for (const auto& [key, value] : document.items()) {
        if (key != "ints" && key != "strings") {
            others[key] = value;
        }
    }
    if (auto ints = document.find("ints"); ints != document.end()) {
        if (!ints->is_object()) {
            problem = "\"ints\" is not an object";
            return false;
        }
        for (const auto& [key, value] : ints->items()) {
            // Unsigned and signed whole numbers are told apart by the parser; both must fit an int.
            bool fits = false;
            // Tested first, since is_number_integer is true for unsigned values as well, and a
            // huge one read as int64 could wrap to a negative number that seems to fit. 3000000000
            // is above 2147483647 and refused here, -5 takes the signed branch, and 1.0 is a float
            // that matches neither and is refused.
            if (value.is_number_unsigned()) {
                fits =
                    value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
            } else if (value.is_number_integer()) {
                const auto number = value.get<std::int64_t>();
                fits = number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
            }
            if (!fits) {
                problem = "int \"" + key + "\" is not a 32-bit whole number";
                return false;
            }
            values.insert_or_assign(key, static_cast<int>(value.get<std::int64_t>()));
        }
    }
    if (auto strings = document.find("strings"); strings != document.end()) {
        if (!strings->is_object()) {
            problem = "\"strings\" is not an object";
            return false;
        }
        for (const auto& [key, value] : strings->items()) {
            if (!value.is_string()) {
                problem = "string \"" + key + "\" is not a string";
                return false;
            }
            if (values.count(key) != 0) {
                problem = "\"" + key + "\" is both an int and a string";
                return false;
            }
            values.insert_or_assign(key, value.get<std::string>());
        }
    }
    return true;
}

// Renames the damaged file to the first free name and reports whether it moved. On false the file
// still stands at its path, and Load must set notReplaced_ so that Save does not write over it.
bool Preferences::SetAside(const fs::path& file, const std::string& problem) {
    const auto moved = [&](const fs::path& aside) {
        Log::Warning("preferences file " + file.string() + " is damaged (" + problem + "); kept as " +
                     aside.string() + ", starting with empty preferences");
        return true;
    };
    int error = 0;
    for (int n = 1; n < 1000; ++n) {
        fs::path aside = file;
        aside += ".damaged-" + std::to_string(n);
        // Trying the rename and reading the failure, rather than asking first whether the name is
        // free, leaves no gap in which another process could take it. With .damaged-1 and
        // .damaged-2 present, the third try succeeds.
        if (RenameNoReplace(file, aside)) {
            return moved(aside);
        }
        // Copied at once, because later library calls may change errno. Only EEXIST is worth
        // another name; other errors would most likely meet the next name too.
        error = errno;
        if (error != EEXIST) {
            break;
        }
    }
    // Every numbered name is taken (or the numbering failed): a name from the time and the
    // process, still without replacing anything.
    if (error == EEXIST) {
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        // Stays in the name if the time cannot be converted; the process id and k still tell the
        // names apart.
        char stamp[32] = "unknown-time";
        if (gmtime_r(&now, &utc) != nullptr) {
            std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
        }
        for (int k = 0; k < 100; ++k) {
            fs::path aside = file;
            aside +=
                ".damaged-" + std::string(stamp) + "-" + std::to_string(::getpid()) + "-" + std::to_string(k);
            if (RenameNoReplace(file, aside)) {
                return moved(aside);
            }
            error = errno;
            if (error != EEXIST) {
                break;
            }
        }
    }
    // Still starting empty: refusing to run over a bad settings file would be worse. But the file
    // stays as it is, and Save() will not replace it.
    Log::Error("preferences file " + file.string() + " is damaged (" + problem +
               ") and could not be moved aside: " + std::strerror(error) +
               "; starting with empty preferences, which will not be saved over it");
    return false;
}

Preferences::LoadResult Preferences::Load() {
    values_.clear();
    others_ = nlohmann::json::object();
    notReplaced_.reset();
    saveFailed_ = false;
    const fs::path file = FilePath();
    const auto unreadable = [&](const std::string& why) {
        Log::Warning("starting with empty preferences: " + file.string() + " " + why +
                     "; it is left as it is and will not be saved over");
        notReplaced_ = why;
        return LoadResult::Unreadable;
    };
    // Looked at without following a link and before opening: a FIFO would block the start.
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return LoadResult::NoFile;
        }
        return unreadable(std::string("cannot be looked at (") + std::strerror(errno) + ")");
    }
    if (!S_ISREG(info.st_mode)) {
        return unreadable("is " + DescribeNonRegular(file) + ", not a regular file");
    }
    if (static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
        if (!SetAside(file, "larger than " + std::to_string(kMaxFileBytes) + " bytes")) {
            notReplaced_ = "is damaged and could not be moved aside";
        }
        return LoadResult::Damaged;
    }
    std::optional<std::string> text = ReadFileText(file, kMaxFileBytes, LinkPolicy::Refuse);
    if (!text) {
        // ReadFileText has said why; the file stays, since it may be fine once it can be read.
        return unreadable("could not be read");
    }
    std::string problem;
    if (!LoadText(*text, problem)) {
        if (!SetAside(file, problem)) {
            notReplaced_ = "is damaged and could not be moved aside";
        }
        return LoadResult::Damaged;
    }
    return LoadResult::Loaded;
}

bool Preferences::LoadText(std::string_view text, std::string& problem) {
    values_.clear();
    others_ = nlohmann::json::object();
    // Nothing deeper than kMaxDepth is built: members the store does not know are copied and
    // written back, and a copy (as the writing) goes one call deeper for every level.
    bool tooDeep = false;
    const auto shallow = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        tooDeep = tooDeep || depth >= kMaxDepth;  // the top level is at depth 0
        return !tooDeep;
    };
    const nlohmann::json document = nlohmann::json::parse(text, shallow, /*allow_exceptions=*/false);
    if (document.is_discarded() || tooDeep) {
        problem =
            tooDeep ? "nested more than " + std::to_string(kMaxDepth) + " levels deep" : "not valid JSON";
        return false;
    }
    if (!FromJson(document, values_, others_, problem)) {
        values_.clear();
        others_ = nlohmann::json::object();
        return false;
    }
    return true;
}

std::string Preferences::Text() const {
    nlohmann::json document = others_;
    nlohmann::json known = ToJson();
    document["ints"] = std::move(known["ints"]);
    document["strings"] = std::move(known["strings"]);
    // Strings are stored as given; bytes that are not UTF-8 would make the JSON invalid, so they
    // are written as U+FFFD rather than failing the whole save.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool Preferences::Save() {
    const fs::path file = FilePath();
    if (notReplaced_) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) == 0 || errno != ENOENT) {
            Log::Error("not saving preferences: " + file.string() + " " + *notReplaced_ +
                       " when the game started, and is left as it is");
            saveFailed_ = true;
            return false;
        }
    }
    saveFailed_ = !WriteFileAtomic(file, Text());
    return !saveFailed_;
}

}  // namespace pm
