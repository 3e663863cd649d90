// Any bytes are read as the cloud save or refused with a reason; what reads must write and read
// back as itself.
#include <cstdint>
#include <string>

#include "services/save_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto save = fh::ReadSaveData(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!save) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    const auto again = fh::ReadSaveData(fh::WriteSaveData(*save), error);
    if (!again || fh::SaveDataToJson(*again).dump() != fh::SaveDataToJson(*save).dump()) __builtin_trap();
    return 0;
}
