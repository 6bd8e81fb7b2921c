#include "platform/io/Preferences.h"

#include "platform/core/Log.h"
#include "platform/io/DataFolder.h"
#include "platform/io/FileUtil.h"

#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>

namespace pm {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "prefs.json";
// Preferences are a few kilobytes; a file far larger than that is not ours.
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

}  // namespace

Preferences::Preferences(fs::path folder) : folder_(std::move(folder)) {}

Preferences& Preferences::Instance() {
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
    const int* value = std::get_if<int>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

void Preferences::SetInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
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
}

bool Preferences::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Preferences::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        values_.erase(it);
    }
}

void Preferences::DeleteAll() {
    values_.clear();
}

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

bool Preferences::FromJson(const nlohmann::json& document, std::map<std::string, Value, std::less<>>& values,
                           std::string& problem) {
    if (!document.is_object()) {
        problem = "the top level is not an object";
        return false;
    }
    if (auto ints = document.find("ints"); ints != document.end()) {
        if (!ints->is_object()) {
            problem = "\"ints\" is not an object";
            return false;
        }
        for (const auto& [key, value] : ints->items()) {
            // Unsigned and signed whole numbers are told apart by the parser; both must fit an int.
            bool fits = false;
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

void Preferences::SetAside(const fs::path& file, const std::string& problem) {
    std::error_code error;
    for (int n = 1; n < 1000; ++n) {
        fs::path aside = file;
        aside += ".damaged-" + std::to_string(n);
        if (fs::exists(aside, error) || error) {
            continue;
        }
        fs::rename(file, aside, error);
        if (!error) {
            Log::Warning("preferences file " + file.string() + " is damaged (" + problem + "); kept as " +
                         aside.string() + ", starting with empty preferences");
            return;
        }
        break;
    }
    // Still starting empty: refusing to run over a bad settings file would be worse. The next
    // Save() then replaces the damaged file.
    Log::Error("preferences file " + file.string() + " is damaged (" + problem +
               ") and could not be moved aside" + (error ? ": " + error.message() : std::string()) +
               "; starting with empty preferences");
}

Preferences::LoadResult Preferences::Load() {
    values_.clear();
    const fs::path file = FilePath();
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found) {
        return LoadResult::NoFile;
    }
    if (status.type() == fs::file_type::regular && fs::file_size(file, error) > kMaxFileBytes && !error) {
        SetAside(file, "larger than " + std::to_string(kMaxFileBytes) + " bytes");
        return LoadResult::Damaged;
    }
    std::optional<std::string> text = ReadFileText(file, kMaxFileBytes);
    if (!text) {
        // ReadFileText has said why; the file stays, since it may be fine once it can be read.
        Log::Warning("starting with empty preferences: " + file.string() + " could not be read");
        return LoadResult::Unreadable;
    }
    const nlohmann::json document = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    std::string problem;
    if (document.is_discarded()) {
        problem = "not valid JSON";
    } else if (!FromJson(document, values_, problem)) {
        values_.clear();
    }
    if (!problem.empty()) {
        SetAside(file, problem);
        return LoadResult::Damaged;
    }
    return LoadResult::Loaded;
}

bool Preferences::Save() const {
    // Strings are stored as given; bytes that are not UTF-8 would make the JSON invalid, so they
    // are written as U+FFFD rather than failing the whole save.
    const std::string text = ToJson().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return WriteFileAtomic(FilePath(), text);
}

}  // namespace pm
