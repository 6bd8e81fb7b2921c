/*
 * Forwards screen reads to one registered reader, held as a plain pointer and never freed here,
 * and chains capture, PNG encoding and atomic writing into a screenshot. Each step that fails ends
 * the chain with an empty or false result.
 */
#include "platform/render/Screen.h"

#include "platform/io/FileUtil.h"
#include "platform/render/ImageCodec.h"

namespace pm::Screen {
namespace {
Reader* g_reader = nullptr;

void SetError(std::string* error, std::string text) {
    if (error) {
        *error = std::move(text);
    }
}
}  // namespace

void SetReader(Reader* reader) {
    g_reader = reader;
}
Reader* reader() {
    return g_reader;
}

std::optional<Texture> ReadPixels(int x, int y, int w, int h, std::string* error) {
    if (!g_reader) {
        SetError(error, "there is no screen to read");
        return std::nullopt;
    }
    return g_reader->ReadPixels(x, y, w, h, error);
}

std::optional<Texture> Capture(std::string* error) {
    if (!g_reader) {
        SetError(error, "there is no screen to read");
        return std::nullopt;
    }
    // The size is asked for on each call, so a capture follows a resized screen.
    return g_reader->ReadPixels(0, 0, g_reader->screenWidth(), g_reader->screenHeight(), error);
}

bool SaveScreenshot(const std::filesystem::path& path, std::string* error) {
    std::optional<Texture> shot = Capture(error);
    // Capture has already passed `error` on, so nothing is added here.
    if (!shot) {
        return false;
    }
    std::string why;
    const std::optional<std::vector<std::uint8_t>> png = EncodePng(*shot, &why);
    if (!png) {
        // The encoder is not given the path, so it is put in front here.
        SetError(error, path.string() + ": " + why);
        return false;
    }
    // The shared atomic writer: it replaces only a regular file and never follows a link.
    if (!WriteFileAtomic(path, *png, &why)) {
        SetError(error, why);
        return false;
    }
    return true;
}

}  // namespace pm::Screen
