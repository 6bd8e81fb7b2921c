// The vector fill's sampling shared by every kernel set: the sample map, the blend of fill
// columns, and the choice of kernels.
#include "platform/render/VectorFillSampler.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/Log.h"

namespace pm::vector_fill {

// Maps output pixels to positions in the fill, blends two fill rows into one run of columns, and
// picks the kernel set that does the byte work. The first choice of set comes from the environment
// or the CPU and is made once. A separate atomic pointer holds the set in use and starts from that
// choice, so ForceFillPath with no path can return to it. BlendColumns uses the set its caller
// passes, not the pointer.
SampleMap MakeSampleMap(const SpriteFrame& frame, const FillTransform& m, int fillWidth, int fillHeight) {
    const double pad = kVectorSpritePadding;
    const glm::vec2 boxSize = frame.box.size();
    // At a pixel's centre: u = ku·(dx + ½ − pad), v = 1 + kv·(dy + ½ − pad).
    const double ku = boxSize.x > 0.0f ? 1.0 / (static_cast<double>(frame.scale) * boxSize.x) : 0.0;
    // v falls as rows go down: with scale 2 and box height 10, kv is -1/20 and dy = pad gives v =
    // 1 - 0.5/20 = 0.975. An empty axis gets factor 0 instead of a division by zero.
    const double kv = boxSize.y > 0.0f ? -1.0 / (static_cast<double>(frame.scale) * boxSize.y) : 0.0;
    const double u0 = ku * (0.5 - pad);
    const double v0 = 1.0 + kv * (0.5 - pad);
    const double fw = fillWidth;
    const double fh = fillHeight;
    SampleMap s;
    s.xx = fw * m.column0.x * ku;
    s.xy = fw * m.column1.x * kv;
    // The last - 0.5 turns a distance from the fill's edge into a pixel index: pixel 0 has its
    // centre at 0.5 and must give 0.
    s.x0 = fw * (m.column0.x * u0 + m.column1.x * v0 + m.translation.x) - 0.5;
    s.yx = fh * m.column0.y * ku;
    s.yy = fh * m.column1.y * kv;
    s.y0 = fh * (m.column0.y * u0 + m.column1.y * v0 + m.translation.y) - 0.5;
    return s;
}

void BlendColumns(const FillKernels& kernels, const FillImage& image, const std::uint8_t* r0,
                  const std::uint8_t* r1, unsigned wy, int first, int count, std::uint8_t* out) {
    const std::uint8_t* const end = image.pixels + image.byteCount;
    const int bpp = image.bpp;
    // Output columns [left, rightStart) lie inside the region. With x0 = 10, x1 = 19, first = 8
    // and count = 16, left is 2 and rightStart 12, so columns 0-1 repeat pixel 10 and 12-15 repeat
    // pixel 19. A run wholly outside the region leaves the middle empty.
    const int left = std::clamp(image.x0 - first, 0, count);
    const int rightStart = std::clamp(image.x1 - first + 1, left, count);
    if (rightStart > left) {
        const std::size_t offset = static_cast<std::size_t>(first + left) * bpp;
        // The row later in memory ends nearest the end of the pixels, so testing it covers both.
        const std::size_t bytes = static_cast<std::size_t>(rightStart - left) * bpp;
        // The overrun lands in `out`'s slack or in the right-hand part written next.
        const bool overrun = std::max(r0, r1) + offset + bytes + 16 <= end;
        kernels.lerpBytes(r0 + offset, r1 + offset, out + static_cast<std::size_t>(left) * bpp, bytes, wy,
                          overrun);
    }
    auto repeat = [&](int column, int from, int to) {
        std::uint8_t edge[4];
        const std::size_t offset = static_cast<std::size_t>(column) * bpp;
        // No overrun here: `edge` holds just one pixel.
        kernels.lerpBytes(r0 + offset, r1 + offset, edge, bpp, wy, false);
        for (int k = from; k < to; ++k) {
            std::memcpy(out + static_cast<std::size_t>(k) * bpp, edge, bpp);
        }
    };
    if (left > 0) {
        repeat(image.x0, 0, left);
    }
    if (rightStart < count) {
        repeat(image.x1, rightStart, count);
    }
}

namespace {

const FillKernels& FastestKernels() {
#if defined(__SSE2__)
    static const bool hasSsse3 = __builtin_cpu_supports("ssse3");
    return hasSsse3 ? kSsse3Kernels : kSse2Kernels;
#else
    return kGenericKernels;
#endif
}

const FillKernels* KernelsFor(FillPath path) {
    switch (path) {
        case FillPath::Generic:
            return &kGenericKernels;
#if defined(__SSE2__)
        case FillPath::Sse2:
            return &kSse2Kernels;
        case FillPath::Ssse3:
            // Null tells callers that this CPU lacks the set.
            return FastestKernels().path == FillPath::Ssse3 ? &kSsse3Kernels : nullptr;
#else
        case FillPath::Sse2:
        case FillPath::Ssse3:
            return nullptr;
#endif
    }
    return nullptr;
}

// The kernels asked for by PIECEMERE_FILL_PATH (ssse3, sse2 or generic), else the fastest.
const FillKernels* StartKernels() {
    const char* name = std::getenv("PIECEMERE_FILL_PATH");
    if (name == nullptr || *name == '\0') {
        return &FastestKernels();
    }
    const std::string_view wanted(name);
    for (FillPath path : {FillPath::Ssse3, FillPath::Sse2, FillPath::Generic}) {
        // The match is exact, so "SSE2" counts as unknown.
        if (wanted == FillPathName(path)) {
            if (const FillKernels* kernels = KernelsFor(path)) {
                return kernels;
            }
            Log::Warning("PIECEMERE_FILL_PATH: this machine cannot run the " + std::string(wanted) +
                         " fill; using " + FillPathName(FastestKernels().path));
            return &FastestKernels();
        }
    }
    Log::Warning("PIECEMERE_FILL_PATH: unknown fill path \"" + std::string(wanted) +
                 "\" (ssse3, sse2 or generic); using " + FillPathName(FastestKernels().path));
    return &FastestKernels();
}

const FillKernels& StartChoice() {
    // Static, so the environment is read, and a warning logged, at most once.
    static const FillKernels* const choice = StartKernels();
    return *choice;
}

std::atomic<const FillKernels*>& Selected() {
    static std::atomic<const FillKernels*> selected{&StartChoice()};
    return selected;
}

}  // namespace

const FillKernels& ActiveKernels() {
    return *Selected().load(std::memory_order_relaxed);
}

}  // namespace pm::vector_fill

namespace pm {

FillPath ActiveFillPath() {
    return vector_fill::ActiveKernels().path;
}

bool FillPathAvailable(FillPath path) {
    return vector_fill::KernelsFor(path) != nullptr;
}

bool ForceFillPath(std::optional<FillPath> path) {
    const vector_fill::FillKernels* kernels =
        path ? vector_fill::KernelsFor(*path) : &vector_fill::StartChoice();
    if (kernels == nullptr) {
        // A refused path leaves the current selection as it was.
        return false;
    }
    // Relaxed order is enough: the pointer leads to constant tables and publishes no other data.
    vector_fill::Selected().store(kernels, std::memory_order_relaxed);
    return true;
}

const char* FillPathName(FillPath path) {
    switch (path) {
        case FillPath::Ssse3:
            // StartKernels compares the environment variable with these names, and its warning
            // spells them out again; keep them in step.
            return "ssse3";
        case FillPath::Sse2:
            return "sse2";
        case FillPath::Generic:
            return "generic";
    }
    return "?";
}

}  // namespace pm
