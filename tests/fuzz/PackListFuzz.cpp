// The readers of the pack list, the cached URL list and the list of loaded packs under
// libFuzzer, with the writer's output read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/FirebaseData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)pm::ParsePackList(text);
    (void)pm::ParseUriList(text);
    auto records = pm::ParseFullDownloads(text);
    if (records) {
        auto again = pm::ParseFullDownloads(pm::FullDownloadsJson(*records));
        if (!again || again->size() != records->size()) {
            std::abort();  // what the game writes it must read back
        }
    }
    for (std::size_t cut = 0; cut < size && cut < 64; ++cut) {
        (void)pm::IsSafeStoragePath(text.substr(0, cut));
    }
    return 0;
}
