#include "platform/render/VectorFill.h"

#include <algorithm>
#include <cmath>

namespace pm {

using glm::vec2;

Outline BuildLine(vec2 from, vec2 to) {
    const vec2 d = to - from;
    return {PathSegment{from, from + d / 3.0f, from + d * (2.0f / 3.0f)},
            PathSegment{to, vec2(0.0f), vec2(0.0f)}};
}

Outline BuildArc(vec2 centre, float startAngleRad, float sweepRad, float radius) {
    constexpr float kQuarter = 1.57079632679489662f;
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweepRad) / kQuarter - 1e-5f)));
    const float step = sweepRad / pieces;
    const float handle = radius * (4.0f / 3.0f) * std::tan(step / 4.0f);
    Outline out;
    out.reserve(static_cast<std::size_t>(pieces) + 1);
    auto pointAt = [&](float angle) { return centre + radius * vec2(std::cos(angle), std::sin(angle)); };
    auto tangentAt = [](float angle) { return vec2(-std::sin(angle), std::cos(angle)); };
    for (int i = 0; i < pieces; ++i) {
        const float a = startAngleRad + step * i;
        const float b = startAngleRad + step * (i + 1);
        out.push_back({pointAt(a), pointAt(a) + handle * tangentAt(a), pointAt(b) - handle * tangentAt(b)});
    }
    out.push_back({pointAt(startAngleRad + sweepRad), vec2(0.0f), vec2(0.0f)});
    return out;
}

}  // namespace pm
