/*
 * Hands an address to a replaceable opener when one is set and otherwise to SDL, and
 * percent-encodes text to go inside such an address.
 */
#include "platform/services/OpenUrl.h"

#include <SDL.h>

#include <utility>

#include "platform/core/Log.h"

namespace pm::Services {

namespace {

// The static is built on first use, so the opener can be set during another file's static
// initialisation.
std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

}  // namespace

void SetUrlOpener(std::function<bool(const std::string&)> opener) {
    Opener() = std::move(opener);
}

bool OpenUrl(const std::string& url) {
    if (url.empty()) {
        Log::Warning("Open address: no address is configured");
        return false;
    }
    if (Opener()) {
        return Opener()(url);
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Warning("Open address: " + url + " did not open (" + SDL_GetError() + ")");
        return false;
    }
    return true;
}

std::string PercentEncode(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            // High four bits first: a space (0x20) becomes %20, and é, two bytes in UTF-8, becomes
            // %C3%A9. The unsigned type of c keeps both indices within 0 to 15.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace pm::Services
