// The language the player's desktop asks for, read from the environment the way gettext reads it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pm::Locale {

// The languages the session asks for, best first, and which variable said so.
//
// The locale of messages is the first non-empty one of LC_ALL, LC_MESSAGES and LANG. Unless that
// locale is "C" or "POSIX" (or none is set, which is the C locale too), a non-empty LANGUAGE
// takes its place: a colon-separated list tried in order, as gettext does. The C locale ignores
// LANGUAGE and asks for no language: the program's own (English). Each entry is reduced to its
// language code, lower case, without country, codeset or modifier ("sr" for sr_RS.UTF-8@latin).
struct PreferredLanguages {
    std::vector<std::string> codes;  // empty: the C locale, or nothing set
    std::string from;                // "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"; empty: none set
    std::string value;               // the value of `from`, as set
};

// `lookup` gives a variable's value or null when unset (std::getenv by default).
PreferredLanguages ReadPreferredLanguages(const std::function<const char*(const char*)>& lookup);
PreferredLanguages PreferredLanguagesOfSession();

}  // namespace pm::Locale
