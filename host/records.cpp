#include "host/records.h"

#include <string.h>

size_t RecordText(const uint8_t* record, size_t offset, size_t width, char* out, size_t outSize) {
    if (outSize == 0) return 0;
    // Up to the field's NUL, its width or the room in out, whichever comes first.
    const size_t limit = width < outSize - 1 ? width : outSize - 1;
    const char* from = reinterpret_cast<const char*>(record + offset);
    const size_t n = strnlen(from, limit);
    memcpy(out, from, n);
    out[n] = '\0';
    return n;
}
