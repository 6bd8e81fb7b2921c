// Any bytes into the saved-record reader: it must never crash, leak or read out of bounds, a
// record it accepts must survive being written and read again unchanged, and the reading that
// leaves the picture out (the saved lists') must accept exactly the same streams and differ only
// in the picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "saves/SaveStructStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto record = pm::DeserializeSaveStruct({data, size});
    auto light = pm::DeserializeSaveStruct({data, size}, /*withPicture=*/false);
    if (record.ok() != light.ok()) {
        std::abort();
    }
    if (!record) {
        return 0;
    }
    if (!light->savedTextureData.empty()) {
        std::abort();
    }
    light->savedTextureData = record->savedTextureData;
    if (pm::SerializeSaveStruct(*light) != pm::SerializeSaveStruct(*record)) {
        std::abort();
    }
    const std::vector<std::uint8_t> bytes = pm::SerializeSaveStruct(*record);
    const auto again = pm::DeserializeSaveStruct(bytes);
    if (!again || pm::SerializeSaveStruct(*again) != bytes) {
        std::abort();
    }
    return 0;
}
