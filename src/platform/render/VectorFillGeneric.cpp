// The vector fill's generic kernels: the compiler's generic vectors, which GCC and Clang lower
// to NEON on phones. Built everywhere, so that x86-64 machines can run (and test) the phones'
// path too (see VectorFillSampler.h).
#include <cstring>

#include "platform/render/VectorFillRaster.h"
#include "platform/render/VectorFillSampler.h"

namespace pm::vector_fill {

namespace {

using U8x8 = std::uint8_t __attribute__((vector_size(8)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));

// Widens to 16 bits to leave room for the weighted products; memcpy lets p be unaligned.
inline U16x8 Load8(const std::uint8_t* p) {
    U8x8 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, U16x8);
}

// Narrowing drops the high bytes without saturating, so the lanes must already be at most 255.
inline void Store8(std::uint8_t* p, U16x8 v) {
    const U8x8 narrow = __builtin_convertvector(v, U8x8);
    std::memcpy(p, &narrow, sizeof narrow);
}

void LerpBytesGeneric(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t count,
                      unsigned w, bool overrun) {
    // Only a is read here, and memmove allows out to be a itself.
    if (w == 0) {
        std::memmove(out, a, count);
        return;
    }
    std::size_t i = 0;
    const auto wb = static_cast<std::uint16_t>(w);
    const auto wa = static_cast<std::uint16_t>(kWeightOne - w);
    // With overrun the last block may pass the end: a count of 13 writes 16 bytes, so the buffers
    // need up to 7 spare bytes. Without it one block runs and the loop below does the other 5.
    for (; i + 8 <= (overrun ? count + 7 : count); i += 8) {
        Store8(out + i, (Load8(a + i) * wa + Load8(b + i) * wb + kWeightOne / 2) >> kWeightShift);
    }
    for (; i < count; ++i) {
        out[i] = LerpByte(a[i], b[i], w);
    }
}

void LerpBytesWeightedGeneric(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* pairs,
                              std::uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Each output byte has a pair of bytes in pairs, and the second is b's weight.
        out[i] = LerpByte(a[i], b[i], pairs[2 * i + 1]);
    }
}

void MergeRowGeneric(const std::uint8_t* line, int bpp, const std::uint8_t* coverage, int count,
                     std::uint8_t* out) {
    MergeRowFrom(0, line, bpp, coverage, count, out);
}

}  // namespace

const FillKernels kGenericKernels{FillPath::Generic,        ResolveCoverageRowGeneric, LerpBytesGeneric,
                                  LerpBytesWeightedGeneric, MergeRowGeneric,           nullptr};

}  // namespace pm::vector_fill
