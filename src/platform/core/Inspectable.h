// What a component can tell scripted runs and the state dump about itself: where it is on the
// screen and what text it shows.
#pragma once

#include <optional>
#include <string>

namespace pm {

// A rectangle in window pixels, origin at the top-left corner (as in a screenshot).
struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    bool Contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

class Inspectable {
public:
    virtual ~Inspectable() = default;
    // The on-screen rectangle, when the component is drawn somewhere.
    virtual std::optional<ScreenRect> screenRect() const = 0;
    // The text shown, for components that show one.
    virtual std::optional<std::string> shownText() const { return std::nullopt; }
};

}  // namespace pm
