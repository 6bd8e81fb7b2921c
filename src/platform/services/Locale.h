// The language the player's desktop asks for.
#pragma once

#include <string>

namespace pm::Locale {

// The language code of the session's first preferred locale, lower case and without its
// country ("sr" for sr_RS.UTF-8), or empty when the system names none. On Linux SDL reads it
// from LANG and then LANGUAGE.
std::string PreferredLanguage();

}  // namespace pm::Locale
