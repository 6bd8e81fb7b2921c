// The image-pack bundle reader and the pack catalogue under libFuzzer: any bytes from the network
// must give a bundle or a refusal, never a crash, a leak or an unbounded allocation.
//
// Two modes, one target each: bundle_fuzz takes the input as the archive itself (so most
// mutations stop at the archive's checksums); bundle_entries_fuzz (PIECEMERE_FUZZ_ENTRIES) takes
// it as the entries of an archive (BundleEntries.h) and builds a valid zip of them, so mutated
// names and contents reach the reader's rules, the picture decoders and the catalogue.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "content/PackCatalogue.h"
#include "platform/net/BundleReader.h"
#ifdef PIECEMERE_FUZZ_ENTRIES
#include "BundleEntries.h"
#endif

namespace {

void Read(std::span<const std::uint8_t> zip) {
    pm::net::BundleLimits limits;
    limits.maxPictureSide = 512;  // keeps each run's decoding small; the rules are the same
    auto bundle = pm::net::ReadBundle(zip, limits);
    if (bundle) {
        (void)pm::ReadPackCatalogue(*bundle);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef PIECEMERE_FUZZ_ENTRIES
    const auto entries = pm::fuzz::SplitEntries(std::string_view(reinterpret_cast<const char*>(data), size));
    // An archive libzip will not write (an empty name, a name twice) is no input for the reader.
    if (const auto zip = pm::net::WriteZip(entries)) {
        Read(*zip);
    }
#else
    Read(std::span(data, size));
#endif
    return 0;
}
