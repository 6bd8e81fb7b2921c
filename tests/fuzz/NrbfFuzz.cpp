// Any bytes into the saved-record reader: it must never crash, leak or read out of bounds, and a
// record it accepts must survive being written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "saves/SaveStructStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto record = pm::DeserializeSaveStruct({data, size});
    if (!record) {
        return 0;
    }
    const std::vector<std::uint8_t> bytes = pm::SerializeSaveStruct(*record);
    const auto again = pm::DeserializeSaveStruct(bytes);
    if (!again || pm::SerializeSaveStruct(*again) != bytes) {
        std::abort();
    }
    return 0;
}
