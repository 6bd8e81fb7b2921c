/*
 * Asks SDL for the preferred locales and keeps the first one's language code, copied before the
 * list is freed and then put in lower case.
 */
#include "platform/services/Locale.h"

#include <SDL.h>

#include <cctype>

namespace pm::Locale {

std::string PreferredLanguage() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) {
        return {};
    }
    std::string code;
    if (locales[0].language) {
        code = locales[0].language;
    }
    SDL_free(locales);
    for (char& c : code) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return code;
}

}  // namespace pm::Locale
