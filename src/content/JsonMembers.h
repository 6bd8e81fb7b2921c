// Reading members of the content service's JSON (pack lists, DataHolder.json) the way the
// service's own tools write them: keys match without regard to case, and a null member counts as
// absent.
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pm::content {

[[nodiscard]] inline bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The first member whose key matches `key` without regard to case; null when there is none or
// it holds null.
[[nodiscard]] inline const nlohmann::json* Member(const nlohmann::json& object, std::string_view key) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (SameLetters(it.key(), key)) {
            return it->is_null() ? nullptr : &*it;
        }
    }
    return nullptr;
}

}  // namespace pm::content
