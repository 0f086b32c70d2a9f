// A text field of a delivered record read into the plug-in's own buffer: it
// ends at the field's NUL, at the field's width (a full field has none) or at
// the room in the buffer, and never reads or writes past any of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/records.h"

namespace {

TEST(RecordText, EndsAtTheNulTheWidthOrTheRoomWhicheverComesFirst) {
    struct Case {
        const char* what;
        std::string field;  // the field's bytes, exactly its width; no NUL after it
        size_t outSize;
        std::string want;
    };
    const Case cases[] = {
        {"a NUL inside the field", std::string("SMITH\0XY", 8), 64, "SMITH"},
        {"a full field without NUL", "ABCDEFGH", 64, "ABCDEFGH"},
        {"a buffer smaller than the field", "ABCDEFGH", 4, "ABC"},
        {"a buffer just big enough", "ABCDEFGH", 9, "ABCDEFGH"},
        {"room for the NUL only", "ABCDEFGH", 1, ""},
        {"an empty field", std::string(8, '\0'), 64, ""},
    };
    for (const Case& c : cases) {
        // The field sits between other bytes, as in a record; only its own are read.
        const std::string bytes = "xxx" + c.field + "z";
        const std::vector<uint8_t> record(bytes.begin(), bytes.end());
        std::vector<char> out(c.outSize + 1, '#');
        RecordText(record.data(), 3, c.field.size(), out.data(), c.outSize);
        EXPECT_EQ(std::string(out.data()), c.want) << c.what;
        EXPECT_EQ(out[c.outSize], '#') << c.what << ": wrote past the buffer";
    }
}

TEST(RecordText, ABufferOfNoSizeIsLeftAlone) {
    const uint8_t record[] = {'A', 'B', 0};
    char out = '#';
    RecordText(record, 0, 2, &out, 0);
    EXPECT_EQ(out, '#');
}

}  // namespace
