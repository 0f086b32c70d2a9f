// The resource-script reader: any text gives templates or line-numbered errors.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbs/dialogs/resource_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return -1;
    const auto script = bbs::dialogs::parseResourceScript(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& [number, dialog] : script.dialogs) {
        if (script.find(number) != &dialog) __builtin_trap();
    }
    return 0;
}
