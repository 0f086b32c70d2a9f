// Reading the fixed-layout records the host delivers. A record is a byte
// buffer: numbers are little-endian at fixed offsets, texts have fixed widths
// and are read only within that width, whether or not a NUL ends them.
//
// Each record's layout is a chain of RecordFields in a header beside the
// screen that reads it: every field starts where the one before it ends, so
// only widths are written, and the record's size is where its last field ends.
#pragma once
#include <stddef.h>
#include <stdint.h>

// One field of a record: where it starts and how many bytes it takes (a
// text's terminator included).
struct RecordField {
    size_t offset;
    size_t width;
};

// Field widths the host uses in every record.
enum : size_t {
    kInt8Width = 1,
    kInt16Width = 2,
    kInt32Width = 4,       // ids, 32-bit numbers, money and dates
    kNameWidth = 21,       // first, middle and last names
    kLongTextWidth = 41,   // handles, cities, countries, items
    kStateWidth = 3,
};

// The first field of a record, and the field that follows another.
constexpr RecordField FirstField(size_t width) { return {0, width}; }
constexpr RecordField FieldAfter(RecordField before, size_t width) { return {before.offset + before.width, width}; }

// Where a field ends: the offset of the next, or the size of a record it ends.
constexpr size_t FieldEnd(RecordField field) { return field.offset + field.width; }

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

inline int32_t RecordInt32(const uint8_t* record, RecordField field) { return RecordInt32(record, field.offset); }
inline uint16_t RecordUInt16(const uint8_t* record, RecordField field) { return RecordUInt16(record, field.offset); }
inline uint8_t RecordUInt8(const uint8_t* record, RecordField field) { return RecordUInt8(record, field.offset); }

// A signed number field, read at its own width (16 or 32 bits).
inline int32_t RecordNumber(const uint8_t* record, RecordField field) {
    return field.width == kInt16Width ? RecordInt16(record, field.offset) : RecordInt32(record, field.offset);
}

// Copies the text field at offset (width bytes wide) into out: up to the first
// NUL or the end of the field, and never more than outSize - 1 characters.
// out is always terminated. Returns the characters copied.
size_t RecordText(const uint8_t* record, size_t offset, size_t width, char* out, size_t outSize);

inline size_t RecordText(const uint8_t* record, RecordField field, char* out, size_t outSize) {
    return RecordText(record, field.offset, field.width, out, outSize);
}

// A list delivery: a signed 32-bit count, then that many records of one size.
inline int32_t ResultBlockCount(const uint8_t* block) {
    return RecordInt32(block, 0);
}

inline const uint8_t* ResultBlockRecord(const uint8_t* block, size_t recordSize, int32_t index) {
    return block + 4 + recordSize * static_cast<size_t>(index);
}
