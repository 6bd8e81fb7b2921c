// Opens an address (a web page, a mailto: message) in the desktop's own program for it.
#pragma once

#include <functional>
#include <string>

namespace pm::Services {

// False, after a log line, when the address is empty or the desktop could not open it. Tests
// replace the opener through SetUrlOpener (an empty function restores the desktop's).
bool OpenUrl(const std::string& url);
void SetUrlOpener(std::function<bool(const std::string&)> opener);

// `text` made safe inside a mailto: or query value (RFC 3986 unreserved characters kept, every
// other byte as %XX).
std::string PercentEncode(const std::string& text);

}  // namespace pm::Services
