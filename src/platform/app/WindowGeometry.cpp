#include "platform/app/WindowGeometry.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/io/FileUtil.h"

namespace pm {

namespace {

constexpr const char* kFileName = "window.json";
constexpr int kMaxSide = 8192;           // the same ceiling as --window
constexpr int kMaxCoordinate = 1 << 20;  // far beyond any desktop of monitors
// Across the usable area a window keeps a little air on both sides.
constexpr int kSideMargin = 16;
// Above and below, the title bar and the frame need room: a tenth of the height, at least this.
constexpr int kMinTopBottomMargin = 64;
// The top of the window's own area that must lie on a display for a stored place to count: room
// to grab the title bar and see the game's top bar.
constexpr int kGrabWidth = 64;
constexpr int kGrabHeight = 16;

int Overlap(int a0, int aLen, int b0, int bLen) {
    return std::max(0, std::min(a0 + aLen, b0 + bLen) - std::max(a0, b0));
}

// `size` placed in `area`: centred across; down, two thirds of the spare height above it, since
// the title bar over the window takes more than the frame under it.
WindowRect PlaceIn(const WindowRect& area, int w, int h) {
    return {area.x + std::max(0, area.w - w) / 2, area.y + std::max(0, area.h - h) * 2 / 3, w, h};
}

}  // namespace

WindowRect WindowGeometry::FirstWindow(const WindowRect& usable) {
    const int margin = std::max(kMinTopBottomMargin, usable.h / 10);
    int h = usable.h - margin;
    int w = h * 9 / 16;
    if (w > usable.w - kSideMargin) {
        w = usable.w - kSideMargin;
        h = w * 16 / 9;
    }
    w = std::clamp(w, kMinSide, kMaxSide);
    h = std::clamp(h, kMinSide, kMaxSide);
    return PlaceIn(usable, w, h);
}

WindowRect WindowGeometry::Restore(const WindowRect& stored, const std::vector<WindowRect>& displays,
                                   const std::vector<WindowRect>& usable) {
    WindowRect out = stored;
    out.w = std::clamp(out.w, kMinSide, kMaxSide);
    out.h = std::clamp(out.h, kMinSide, kMaxSide);
    if (displays.empty() || usable.size() != displays.size()) {
        return out;
    }
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const WindowRect& d = displays[i];
        const bool onIt = Overlap(out.x, out.w, d.x, d.w) >= std::min(kGrabWidth, out.w) &&
                          Overlap(out.y, kGrabHeight, d.y, d.h) >= kGrabHeight;
        if (!onIt) {
            continue;
        }
        // Kept where it was, only made to fit the display's usable area (a smaller monitor, or
        // a panel that grew) and pulled back inside it when it would run past an edge.
        const WindowRect& area = usable[i];
        out.w = std::clamp(out.w, kMinSide, std::max(kMinSide, area.w));
        out.h = std::clamp(out.h, kMinSide, std::max(kMinSide, area.h));
        out.x = std::clamp(out.x, area.x, std::max(area.x, area.x + area.w - out.w));
        out.y = std::clamp(out.y, area.y, std::max(area.y, area.y + area.h - out.h));
        return out;
    }
    // On no display any more: the stored size, as far as it fits, on the first display.
    const WindowRect& area = usable.front();
    return PlaceIn(area, std::clamp(out.w, kMinSide, std::max(kMinSide, area.w)),
                   std::clamp(out.h, kMinSide, std::max(kMinSide, area.h)));
}

std::optional<WindowPlacement> WindowGeometry::Load(const std::filesystem::path& folder, std::string* error) {
    const std::filesystem::path path = folder / kFileName;
    const auto fail = [&](const std::string& why) -> std::optional<WindowPlacement> {
        if (error) {
            *error = path.string() + ": " + why;
        }
        return std::nullopt;
    };
    if (error) {
        error->clear();
    }
    const std::optional<std::string> text = ReadFileText(path, 64 * 1024);
    if (!text) {
        return std::nullopt;  // none yet (or not a file: FileUtil said so)
    }
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) {
        return fail("not a JSON object");
    }
    const auto integer = [&](const char* key, int lo, int hi) -> std::optional<int> {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_number_integer()) {
            return std::nullopt;
        }
        const auto v = it->get<long long>();
        return v < lo || v > hi ? std::nullopt : std::optional<int>(static_cast<int>(v));
    };
    const std::optional<int> x = integer("x", -kMaxCoordinate, kMaxCoordinate);
    const std::optional<int> y = integer("y", -kMaxCoordinate, kMaxCoordinate);
    const std::optional<int> w = integer("width", kMinSide, kMaxSide);
    const std::optional<int> h = integer("height", kMinSide, kMaxSide);
    if (!x || !y || !w || !h) {
        return fail("wants whole numbers x, y, width and height (sides " + std::to_string(kMinSide) + " to " +
                    std::to_string(kMaxSide) + ")");
    }
    WindowPlacement placement;
    placement.rect = {*x, *y, *w, *h};
    const auto flag = [&](const char* key) {
        const auto it = j.find(key);
        return it != j.end() && it->is_boolean() && it->get<bool>();
    };
    placement.maximised = flag("maximised");
    placement.fullScreen = flag("fullScreen");
    return placement;
}

bool WindowGeometry::Save(const std::filesystem::path& folder, const WindowPlacement& placement,
                          std::string* error) {
    const nlohmann::json j = {{"x", placement.rect.x},
                              {"y", placement.rect.y},
                              {"width", placement.rect.w},
                              {"height", placement.rect.h},
                              {"maximised", placement.maximised},
                              {"fullScreen", placement.fullScreen}};
    return WriteFileAtomic(folder / kFileName, j.dump(2) + "\n", error);
}

PixelMapping PixelMapping::FromSizes(int windowW, int windowH, int pixelsW, int pixelsH) {
    PixelMapping m;
    if (windowW > 0 && pixelsW > 0) {
        m.scaleX = static_cast<float>(pixelsW) / static_cast<float>(windowW);
    }
    if (windowH > 0 && pixelsH > 0) {
        m.scaleY = static_cast<float>(pixelsH) / static_cast<float>(windowH);
    }
    return m;
}

}  // namespace pm
