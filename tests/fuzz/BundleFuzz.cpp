// The image-pack bundle reader and the pack catalogue under libFuzzer: any bytes from the network
// must give a bundle or a refusal, never a crash, a leak or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <span>

#include "content/PackCatalogue.h"
#include "platform/net/BundleReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pm::net::BundleLimits limits;
    limits.maxPictureSide = 512;  // keeps each run's decoding small; the rules are the same
    auto bundle = pm::net::ReadBundle(std::span(data, size), limits);
    if (bundle) {
        (void)pm::ReadPackCatalogue(*bundle);
    }
    return 0;
}
