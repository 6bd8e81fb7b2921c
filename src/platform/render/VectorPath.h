// Outlines as the vector fill takes them, an array of cubic segments, and the one builder of lines
// and arcs in that form (the pieces' round tabs and the tests' shapes alike).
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

// Path builders. Each returns its curve followed by an end entry {end point, (0, 0), (0, 0)}, so
// parts concatenated in order form one outline: the end entry of one part sits on the start of
// the next and is skipped by the fill.

// A straight segment from `from` to `to`, its controls at a third and two thirds of the way.
[[nodiscard]] Outline BuildLine(glm::vec2 from, glm::vec2 to);

// Sweeps within this fraction of a quarter turn above a whole number of quarter turns take no
// extra piece. Float noise in a sweep meant to be whole quarter turns (degrees × 0.017453292, or
// the difference of two angles in radians) reaches 1e-6 of a quarter turn for angles up to two
// turns, so this leaves a hundredfold margin; and a piece 1e-4 longer than a quarter turn is as
// exact as one of 90° (its radial error, 0.027 % of the radius, grows by 0.06 % of itself).
inline constexpr float kArcQuarterTurnTolerance = 1e-4f;

// An arc around `centre`: the point at angle θ is centre + radius × (cos θ, sin θ); it starts at
// `startAngleRad` and turns by `sweepRad` (positive = increasing θ, counter-clockwise), in
// ⌈|sweep| ÷ 90° − kArcQuarterTurnTolerance⌉ equal cubic pieces (at least one) with the usual
// 4/3 × tan(φ/4) control length.
[[nodiscard]] Outline BuildArc(glm::vec2 centre, float startAngleRad, float sweepRad, float radius);

}  // namespace pm
