/*
 * Reduces the locale variables of the environment to a list of bare language codes, best first.
 * ReadPreferredLanguages picks the variable and splits its value through LanguageCode; it reaches
 * the variables only through its callback, and PreferredLanguagesOfSession passes std::getenv.
 */
#include "platform/services/Locale.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace pm::Locale {
namespace {

// "sr_RS.UTF-8@latin" → "sr".
std::string LanguageCode(std::string_view entry) {
    // Without any of the three marks find_first_of gives npos, and substr then keeps the whole
    // entry.
    std::string code(entry.substr(0, entry.find_first_of("_.@")));
    for (char& c : code) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return code;
}

}  // namespace

PreferredLanguages ReadPreferredLanguages(const std::function<const char*(const char*)>& lookup) {
    PreferredLanguages result;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = lookup(name); value && *value) {
            result.from = name;
            result.value = value;
            break;
        }
    }
    // `from` and `value` stay filled for "C" and "POSIX", so callers can still see which variable
    // chose them.
    if (result.from.empty() || result.value == "C" || result.value == "POSIX") {
        return result;
    }
    if (const char* list = lookup("LANGUAGE"); list && *list) {
        PreferredLanguages fromList;
        fromList.from = "LANGUAGE";
        fromList.value = list;
        std::string_view rest = list;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string code = LanguageCode(rest.substr(0, colon));
            if (!code.empty()) {
                fromList.codes.push_back(code);
            }
            // "de::fr" gives "de", an empty entry that is skipped, then "fr", whose missing colon
            // ends the loop.
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
        // A list such as ":" yields no code and falls back to the locale itself.
        if (!fromList.codes.empty()) {
            return fromList;
        }
    }
    // C.UTF-8 lets LANGUAGE speak, but names no language of its own.
    if (std::string code = LanguageCode(result.value); !code.empty() && code != "c" && code != "posix") {
        result.codes.push_back(std::move(code));
    }
    return result;
}

PreferredLanguages PreferredLanguagesOfSession() {
    return ReadPreferredLanguages([](const char* name) { return std::getenv(name); });
}

}  // namespace pm::Locale
