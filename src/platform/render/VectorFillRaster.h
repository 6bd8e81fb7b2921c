// The vector fill's coverage rasteriser (private to the fill's files).
//
// acc holds, per row, the signed area each line adds to a cell, in units of 1/kOne of a pixel;
// the running sum along a row is the winding-weighted coverage. Rows are padded to whole blocks
// of kBlock cells (a line's area can spill one cell past its rightmost pixel), and a flag per
// block records whether any line touched it: an untouched block has the running sum of its left
// neighbour throughout, so resolving a row costs per touched block, not per pixel.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <glm/vec2.hpp>

namespace pm::vector_fill {

inline constexpr int kOneShift = 16;
inline constexpr std::int32_t kOne = 1 << kOneShift;
inline constexpr int kBlockShift = 3;
inline constexpr int kBlock = 1 << kBlockShift;
// Largest distance, in pixels, between a curve and the lines that replace it: edges move by
// at most a tenth of a pixel (a tessellator set to one outline unit of chord error would allow ~0.8 px).
inline constexpr float kFlatteningTolerancePx = 0.1f;
// The cairo reference flattens much finer, so that it stays the more exact of the two.
inline constexpr float kReferenceTolerancePx = 0.01f;

struct Raster {
    int width = 0;
    int height = 0;
    int stride = 0;  // cells per row, a multiple of kBlock, at least width + 2
    std::int32_t* acc = nullptr;
    std::uint8_t* touched = nullptr;  // stride / kBlock flags per row

    // Adds one line's signed area to the cells it crosses, row by row. Each row receives exactly
    // the fixed-point value of the line's signed height in that row, whatever the rounding of its
    // parts, so a closed contour sums to zero at the end of every row.
    void Line(glm::vec2 p0, glm::vec2 p1);
    // The cubic as lines within kFlatteningTolerancePx of it.
    void Curve(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, glm::vec2 p3);
};

inline std::uint8_t CoverageByte(std::int32_t sum) {
    const std::int32_t c = std::min(sum < 0 ? -sum : sum, kOne);
    return static_cast<std::uint8_t>((c * 255 + kOne / 2) >> kOneShift);
}

// Sets whole blocks [first, end) of a coverage row to `level`. The runs are short (a few blocks),
// where a library memset costs more in its call than in its stores.
inline void FillBlocks(std::uint8_t* coverage, int first, int end, std::uint8_t level) {
    const std::uint64_t word = level * 0x0101010101010101ull;
    for (int b = first; b < end; ++b) {
        std::memcpy(coverage + b * kBlock, &word, kBlock);
    }
}

// Turns blocks [firstBlock, lastBlock] of one accumulation row (its first and last touched
// blocks; lastBlock's flag must be set) into coverage bytes, and leaves those cells and flags
// zeroed for the next sprite. Left of firstBlock the coverage is 0, and right of lastBlock too,
// since a closed contour's row sums to zero; the caller writes those parts it needs. The SSE2
// and the generic version give the same bytes; the fill's kernels (VectorFillSampler.h) pick one.
void ResolveCoverageRowGeneric(std::int32_t* acc, std::uint8_t* flags, int firstBlock, int lastBlock,
                               std::uint8_t* coverage);
#if defined(__SSE2__)
void ResolveCoverageRowSse2(std::int32_t* acc, std::uint8_t* flags, int firstBlock, int lastBlock,
                            std::uint8_t* coverage);
#endif

}  // namespace pm::vector_fill
