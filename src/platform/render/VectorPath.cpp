/*
 * Builds straight lines and circular arcs as cubic segments; both builders finish with an entry
 * that carries only the end point, so a part has one more entry than it has curves.
 */
#include "platform/render/VectorPath.h"

#include <algorithm>
#include <cmath>

namespace pm {

using glm::vec2;

Outline BuildLine(vec2 from, vec2 to) {
    const vec2 step = (to - from) / 3.0f;
    return {{from, from + step, from + 2.0f * step}, {to, vec2(0.0f), vec2(0.0f)}};
}

Outline BuildArc(vec2 centre, float startAngleRad, float sweepRad, float radius) {
    constexpr float kQuarterTurn = 1.5707964f;
    // The tolerance comes off before rounding up, so a sweep of 2.00001 quarter turns gives
    // ceil(1.99991) = 2 pieces, not 3. A zero sweep still gives one piece, which keeps the
    // division below defined.
    const int pieces = std::max(
        1, static_cast<int>(std::ceil(std::fabs(sweepRad) / kQuarterTurn - kArcQuarterTurnTolerance)));
    const float step = sweepRad / static_cast<float>(pieces);
    const float handle = radius * 4.0f / 3.0f * std::tan(step / 4.0f);
    const auto pointAt = [&](float a) { return centre + radius * vec2(std::cos(a), std::sin(a)); };
    const auto tangentAt = [](float a) { return vec2(-std::sin(a), std::cos(a)); };
    Outline arc;
    arc.reserve(static_cast<std::size_t>(pieces) + 1);
    for (int i = 0; i < pieces; ++i) {
        const float a0 = startAngleRad + step * static_cast<float>(i);
        const float a1 = startAngleRad + step * static_cast<float>(i + 1);
        arc.push_back(
            {pointAt(a0), pointAt(a0) + handle * tangentAt(a0), pointAt(a1) - handle * tangentAt(a1)});
    }
    arc.push_back({pointAt(startAngleRad + sweepRad), vec2(0.0f), vec2(0.0f)});
    return arc;
}

}  // namespace pm
