// Mail body cleaning and wrap over bodies that need not end in a NUL: the
// functions read only within the bound, and the wrap of a body equals the
// wrap of its cleaned copy.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "screens/mail/mail_body.h"

namespace {
void Collect(void* context, const char* row) {
    if (std::strlen(row) > kMailColumns) __builtin_trap();
    static_cast<std::vector<std::string>*>(context)->push_back(row);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return -1;
    // An exact-size heap copy, so that a read past the bound is caught.
    std::vector<char> body(data, data + size);
    std::vector<std::string> rows, cleanedRows;
    WrapMailBody(body.data(), size, Collect, &rows);
    const std::size_t length = CleanMailBody(body.data(), size);
    if (length > size) __builtin_trap();
    WrapMailBody(body.data(), size, Collect, &cleanedRows);
    if (rows != cleanedRows) __builtin_trap();
    return 0;
}
