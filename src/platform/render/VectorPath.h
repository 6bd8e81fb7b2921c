// Outlines as the vector fill takes them: an array of cubic segments.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

namespace pm {

// One segment of an outline. The curve of segment k runs from its start point `p0`
// through the controls `p1`, `p2` to the start point of segment k + 1. An open contour
// closes from the last start point back to the first with a straight edge; the last
// segment's controls take no part.
struct PathSegment {
    glm::vec2 p0{0.0f};
    glm::vec2 p1{0.0f};
    glm::vec2 p2{0.0f};
};

using Outline = std::vector<PathSegment>;

}  // namespace pm
