#include "host/records.h"

void RecordText(const uint8_t* record, size_t offset, size_t width, char* out, size_t outSize) {
    if (outSize == 0) return;
    size_t n = 0;
    while (n < width && n + 1 < outSize && record[offset + n] != 0) {
        out[n] = static_cast<char>(record[offset + n]);
        ++n;
    }
    out[n] = '\0';
}
