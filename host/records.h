// Reading the fixed-layout records the host delivers. A record is a byte
// buffer: numbers are little-endian at fixed offsets, texts have fixed widths
// and are read only within that width, whether or not a NUL ends them.
#pragma once
#include <stddef.h>
#include <stdint.h>

inline int32_t RecordInt32(const uint8_t* record, size_t offset) {
    const uint8_t* p = record + offset;
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

inline uint16_t RecordUInt16(const uint8_t* record, size_t offset) {
    const uint8_t* p = record + offset;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline int16_t RecordInt16(const uint8_t* record, size_t offset) {
    return static_cast<int16_t>(RecordUInt16(record, offset));
}

inline uint8_t RecordUInt8(const uint8_t* record, size_t offset) {
    return record[offset];
}

// Copies the text field at offset (width bytes wide) into out: up to the first
// NUL or the end of the field, and never more than outSize - 1 characters.
// out is always terminated.
void RecordText(const uint8_t* record, size_t offset, size_t width, char* out, size_t outSize);

// A list delivery: a signed 32-bit count, then that many records of one size.
inline int32_t ResultBlockCount(const uint8_t* block) {
    return RecordInt32(block, 0);
}

inline const uint8_t* ResultBlockRecord(const uint8_t* block, size_t recordSize, int32_t index) {
    return block + 4 + recordSize * static_cast<size_t>(index);
}
