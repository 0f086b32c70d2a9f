// Small databases and hand-made record bytes for the data-side tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bbs/store/sqlite_testing.h"
#include "bbs/store/store.h"
#include "host/records.h"
#include "tests/support/backends.h"
#include "tests/support/opened.h"

namespace bbs::testing {

// Expected record bytes, written field by field at the offsets of the layout.
struct Bytes {
    std::vector<std::uint8_t> b;
    explicit Bytes(std::size_t size) : b(size, 0) {}
    Bytes& i32(std::size_t at, std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int k = 0; k < 4; ++k) b.at(at + k) = static_cast<std::uint8_t>(u >> (8 * k));
        return *this;
    }
    Bytes& i16(std::size_t at, std::int16_t v) {
        const auto u = static_cast<std::uint16_t>(v);
        b.at(at) = static_cast<std::uint8_t>(u);
        b.at(at + 1) = static_cast<std::uint8_t>(u >> 8);
        return *this;
    }
    Bytes& u8(std::size_t at, std::uint8_t v) {
        b.at(at) = v;
        return *this;
    }
    // The text's bytes; the terminator is the zero already there.
    Bytes& text(std::size_t at, const std::string& s) {
        for (std::size_t k = 0; k < s.size(); ++k) b.at(at + k) = static_cast<std::uint8_t>(s[k]);
        return *this;
    }

    // Fields of the plug-in's layouts, in the record that starts at the
    // offset the last record() gave (0 at first): a number at its field's
    // width, a text within its field.
    Bytes& record(std::size_t start) {
        base = start;
        return *this;
    }
    Bytes& number(RecordField f, std::int32_t v) {
        if (f.width == 1) return u8(base + f.offset, static_cast<std::uint8_t>(v));
        if (f.width == 2) return i16(base + f.offset, static_cast<std::int16_t>(v));
        EXPECT_EQ(f.width, 4u);
        return i32(base + f.offset, v);
    }
    Bytes& text(RecordField f, const std::string& s) {
        EXPECT_LT(s.size(), f.width) << s;
        return text(base + f.offset, s);
    }
    std::size_t base = 0;
};

// A new, empty database of the engine under test: in memory on SQLite, a
// new database of the test cluster on PostgreSQL.
inline std::unique_ptr<store::Store> memoryStore() {
    std::string error;
    store::Store::Options options;
    options.passwordCost = store::PasswordCost::Minimum;
    const std::string target = freshTarget(":memory:", error);
    auto s = target.empty() ? nullptr : bbs::testing::opened(store::Store::open(target, options), error);
    EXPECT_TRUE(s) << error;
    return s;
}

// A filling insert that gave an id, or the failure's words:
// ASSERT_TRUE(inserted(db->insertLog(row))).
inline ::testing::AssertionResult inserted(const bbs::Result<std::int64_t>& id) {
    if (id) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not inserted: " << id.message();
}

// Runs SQL on a database file with SQLite alone, as another program would.
inline void rawSql(const std::string& path, const std::string& sql) {
    std::string error;
    auto db = bbs::testing::opened(store::testing::openAsAnotherProgram(path), error);
    ASSERT_TRUE(db) << error;
    const bbs::Status s = db->exec(sql);
    EXPECT_TRUE(s) << s.message;
}

// A file's bytes, for searching it byte-wise or comparing it whole.
inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where two byte strings first differ, for a readable failure.
inline std::string firstDifference(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
    if (got.size() != want.size())
        return "size " + std::to_string(got.size()) + ", expected " + std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "byte " + std::to_string(i) + " is " + std::to_string(got[i]) + ", expected " + std::to_string(want[i]);
    return "";
}

}  // namespace bbs::testing
