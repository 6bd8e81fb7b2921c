// Reading back what is on the screen: save thumbnails, screenshots of scripted runs.
//
// Regions count like every Texture: x from the left edge, y from the BOTTOM edge of the window,
// so pixel (10, 10) is ten pixels in from the bottom-left corner and the texture that comes back
// has the screen's bottom row as its row 0. Reads see the frame drawn last, also from a routine
// waiting for the end of the frame (the frame has been shown by then).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/render/Texture.h"

namespace pm::Screen {

// What can hand out the screen's pixels: the app's render device, or an offscreen one in tests.
class Reader {
public:
    virtual ~Reader() = default;
    // RGB24. The region is clipped to the screen; nothing left of it is an error.
    virtual std::optional<Texture> ReadPixels(int x, int y, int w, int h, std::string* error) = 0;
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;
};

// The reader that the functions below use; null while no screen exists (then they fail).
// The app sets it once its renderer exists and clears it before the renderer goes.
void SetReader(Reader* reader);
Reader* reader();

[[nodiscard]] std::optional<Texture> ReadPixels(int x, int y, int w, int h, std::string* error = nullptr);
// The whole screen.
[[nodiscard]] std::optional<Texture> Capture(std::string* error = nullptr);
// The whole screen as a PNG file, replaced atomically; only a regular file is replaced (a folder,
// FIFO, device or symbolic link at the path is refused and left as it is).
[[nodiscard]] bool SaveScreenshot(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace pm::Screen
