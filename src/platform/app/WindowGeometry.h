// Where the desktop window opens and how big. The first start fits a portrait window into the
// display's usable area; later starts take back the size, place, maximised and full-screen state
// the window had when the game last closed (kept in `window.json` in the data folder). And the
// mapping from window coordinates (what the window system reports the mouse in) to drawable
// pixels, which differ on a scaled (high-density) display.
//
// Everything here is arithmetic on rectangles; App asks SDL for the displays and hands them in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace pm {

// A rectangle in the window system's coordinates (points on a scaled display), top-left origin.
struct WindowRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const WindowRect&) const = default;
};

// What is kept between runs. `rect` is the window as it was last neither maximised nor full
// screen, so leaving either state returns to it.
struct WindowPlacement {
    WindowRect rect;
    bool maximised = false;
    bool fullScreen = false;
    bool operator==(const WindowPlacement&) const = default;
};

namespace WindowGeometry {

// Sides below this are refused (the same floor as --window).
inline constexpr int kMinSide = 64;

// The first window on a display whose usable area (without panels and docks) is `usable`:
// portrait 9:16, as tall as the area allows with room left for the title bar and frame, centred
// in the area. A short screen gets a smaller window, never one that runs past its edge.
WindowRect FirstWindow(const WindowRect& usable);

// The window to open from a stored placement, given the displays' whole bounds and usable areas
// (the same order; display 0 first). A stored position whose title strip lies on no display
// (a monitor unplugged since) is dropped: the window is centred on display 0 instead. A stored
// size larger than the usable area of the display it opens on is shrunk to fit it.
WindowRect Restore(const WindowRect& stored, const std::vector<WindowRect>& displays,
                   const std::vector<WindowRect>& usable);

// `window.json` in `folder`: nullopt when there is none or it is damaged (the reason in *error;
// empty for a missing file); the caller then opens the first window.
std::optional<WindowPlacement> Load(const std::filesystem::path& folder, std::string* error);
// Written through a temporary file, like every file the game replaces.
bool Save(const std::filesystem::path& folder, const WindowPlacement& placement, std::string* error);

}  // namespace WindowGeometry

// Window coordinates to drawable pixels. On a scaled display SDL reports mouse positions in
// window coordinates while the renderer draws (and the game lays out) in pixels.
struct PixelMapping {
    float scaleX = 1.0f;
    float scaleY = 1.0f;

    // From the window's size in window coordinates and its drawable size in pixels; a size SDL
    // could not tell (0) counts as a scale of 1.
    static PixelMapping FromSizes(int windowW, int windowH, int pixelsW, int pixelsH);
    glm::vec2 ToPixels(float x, float y) const { return {x * scaleX, y * scaleY}; }
};

}  // namespace pm
