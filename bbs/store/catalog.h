// The host's tables and fields as queries and commands name them.
//
// Each table lists its fields in their numbered order: a field list "0,1,2"
// names fields by their index here. Field names are the host's spelling; they
// match without regard to ASCII case, because the screens spell some of them
// differently in queries, filters and commands ("id" and "ID", "userid" and
// "UserID", "city" and "City").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bbs::store {

enum class FieldKind : std::uint8_t {
    Int8,      // 1 byte, unsigned
    Int16,     // 2 bytes, -32768 is empty
    Int32,     // 4 bytes, -2147483648 is empty
    Money,     // 4 bytes, cents
    Date,      // 4 bytes, minutes since 1900-01-01 00:00
    Text,      // width bytes, cut to width - 1 and NUL-terminated
    Password,  // a text field that always reads as kPasswordPlaceholder
    Body,      // the rest of the record, however long; last field only
};

struct FieldDef {
    const char* name;    // host spelling
    const char* column;  // SQL expression over the table's FROM clause
    FieldKind kind;
    std::uint16_t width; // bytes in a record; 0 for Body
    bool writable;       // a set command may change it
    std::int64_t emptyValue() const;
    bool isNumber() const { return kind != FieldKind::Text && kind != FieldKind::Password && kind != FieldKind::Body; }
};

struct TableDef {
    const char* name;          // as queries spell it: "user", "userflag", "Credit", "Log", "mail"
    const char* sqlTable;      // the SQL table that commands change
    const char* sqlFrom;       // FROM clause of reads, the table aliased t, joins for names
    const char* keyField;      // the field a keyed filter names
    std::vector<FieldDef> fields;

    const FieldDef* field(const std::string& name) const;  // ASCII case folded; null when unknown
    const FieldDef* key() const { return field(keyField); }
};

// The tables; null for an unknown name (ASCII case folded).
const TableDef* findTable(const std::string& name);
const TableDef& userTable();
const TableDef& userFlagTable();
const TableDef& creditTable();
const TableDef& logTable();
const TableDef& mailTable();

// ASCII-only case-insensitive equality.
bool sameName(const std::string& a, const char* b);

// The text the user record's Password field carries instead of the password.
// Writing it back keeps the stored password. It survives the screen's
// parentheses rule and value check and its read size of 20 characters.
constexpr const char* kPasswordPlaceholder = "********";

// Longest flag text; flags are stored as given (the screen sends lower case).
constexpr std::size_t kFlagWidth = 11;
// Most flags one user may hold; the flags record is 6 + 11 bytes per flag.
constexpr std::size_t kMaxFlags = 100;

}  // namespace bbs::store
