/*
 * Describes the store's tables as data: for each one its names, the FROM clause with its joins,
 * its key, and its fields with their SQL expression, kind, width and whether they may be written.
 * A description is built on first use and kept until the program ends. findTable() finds a table
 * by name and TableDef::field() a field within it, both comparing through sameName(). In the FROM
 * clauses t is the record itself, while u and s are users joined to it.
 */
#include "bbs/store/catalog.h"

#include <deque>
#include <string>

#include "host/types.h"

namespace bbs::store {
namespace {

using K = FieldKind;
constexpr bool RW = true;
constexpr bool RO = false;

// The column of the same name, quoted: names of mixed case keep their case
// on every database engine.
const char* sameNamed(const char* name) {
    // The pointer handed out must stay valid for as long as the tables do. A deque leaves its
    // elements where they are when it grows at the end; a vector would move them, and with them
    // the characters of short names.
    static std::deque<std::string> names;
    return names.emplace_back(std::string("\"") + name + "\"").c_str();
}

FieldDef num(const char* name, K kind, bool writable, const char* column = nullptr) {
    // The width is in bytes. Every kind other than Int8 and Int16 gets 4, so Money and Date fields
    // do as well.
    const std::uint16_t width = kind == K::Int8 ? 1 : kind == K::Int16 ? 2 : 4;
    // Without a column the field reads the quoted name alone, with no table alias: BytesUploaded
    // becomes "BytesUploaded". That suits a FROM clause with one table; the tables with joins pass
    // their expressions in full.
    return FieldDef{name, column ? column : sameNamed(name), kind, width, writable};
}
FieldDef text(const char* name, std::uint16_t width, bool writable, const char* column = nullptr) {
    return FieldDef{name, column ? column : sameNamed(name), K::Text, width, writable};
}

// Names of the user a record belongs to, joined as u (and s for a mail's sender).
const char* const kUserFirst = "coalesce(u.first,'')";
// When the LEFT JOIN finds no user, the joined columns are NULL; coalesce turns that into an empty
// text, so the record still reads with blank names.
const char* const kUserMiddle = "coalesce(u.middle,'')";
const char* const kUserLast = "coalesce(u.last,'')";
const char* const kUserHandle = "coalesce(u.handle,'')";

TableDef makeUser() {
    // The table name is quoted in SQL because user is a reserved word in PostgreSQL. The Password
    // field has the constant '' as its column, so reading it through this list gives an empty text
    // and not what is stored, although the field is marked writable.
    return TableDef{
        "user", "user", "\"user\" t", "id",
        {
            num("id", K::Int32, RO, "t.id"),
            num("BytesUploaded", K::Int32, RO),
            num("FilesUploaded", K::Int16, RO),
            num("BytesDownloaded", K::Int32, RO),
            num("FilesDownloaded", K::Int16, RO),
            num("Balance", K::Money, RW),
            num("TotalRevenue", K::Money, RO),
            num("LastCall", K::Date, RO),
            num("TotalCalls", K::Int16, RO),
            num("DayByteLeft", K::Int32, RW),
            num("WeekByteLeft", K::Int32, RW),
            num("MonthByteLeft", K::Int32, RW),
            num("PermByte", K::Int32, RW),
            num("DayTimeLeft", K::Int16, RW),
            num("WeekTimeLeft", K::Int16, RW),
            num("MonthTimeLeft", K::Int16, RW),
            num("PermTime", K::Int32, RW),
            text("first", 21, RO),
            text("middle", 21, RO),
            text("last", 21, RO),
            text("handle", 41, RO),
            num("FirstCall", K::Date, RO),
            num("expiration", K::Date, RW),
            num("CallByte", K::Int32, RW),
            num("DayByte", K::Int32, RW),
            num("WeekByte", K::Int32, RW),
            num("MonthByte", K::Int32, RW),
            num("CallTime", K::Int16, RW),
            num("DayTime", K::Int16, RW),
            num("WeekTime", K::Int16, RW),
            num("MonthTime", K::Int16, RW),
            num("birth", K::Date, RW),
            num("OtherMail", K::Int32, RW),
            FieldDef{"Password", "''", K::Password, 21, RW},
            text("Title", 11, RW),
            text("Position", 21, RW),
            text("Company", 51, RW),
            text("Address1", 41, RW),
            text("Address2", 41, RW),
            text("City", 41, RW),
            text("State", 3, RW),
            text("Country", 41, RW),
            text("Postal", 11, RW),
            text("PhoneHome", 21, RW),
            text("PhoneWork", 21, RW),
            text("PhoneFax", 21, RW),
            text("PhoneBBS", 21, RW),
            text("FirstCallFrom", 21, RO),
            text("LastCallFrom", 21, RO),
            text("LocalNet", 21, RW),
            text("NetID", 61, RW),
        }};
}

// The FROM clause names the user table itself, and the id is the one field listed, so field()
// finds no flag by name here.
TableDef makeUserFlag() {
    // One record per user: its id, then its flags (see the flags record).
    return TableDef{"userflag", "userflag", "\"user\" t", "id", {num("id", K::Int32, RO, "t.id")}};
}

TableDef makeCredit() {
    // The t. prefix is needed: SQLite ignores case even in quoted names, so a bare "ID" would
    // match both the credit's ID and the user's id. First and Last come from the joined user and
    // not from the credit, and are read-only here.
    return TableDef{"Credit", "credit", "credit t LEFT JOIN \"user\" u ON u.id = t.\"UserID\"", "ID",
                    {
                        num("ID", K::Int32, RO, "t.\"ID\""),
                        num("UserID", K::Int32, RO, "t.\"UserID\""),
                        text("First", 21, RO, kUserFirst),
                        text("Last", 21, RO, kUserLast),
                        num("Expire", K::Date, RW, "t.\"Expire\""),
                        num("Amount", K::Money, RW, "t.\"Amount\""),
                        num("Date", K::Date, RO, "t.\"Date\""),
                        num("Processed", K::Date, RW, "t.\"Processed\""),
                        text("Card", 21, RW, "t.\"Card\""),
                        text("Number", 21, RW, "t.\"Number\""),
                        text("Approval", 11, RW, "t.\"Approval\""),
                        text("Item", 41, RW, "t.\"Item\""),
                        text("Holder", 41, RW, "t.\"Holder\""),
                        text("Address", 256, RW, "t.\"Address\""),
                    }};
}

TableDef makeLog() {
    // Every field is read-only. The names are taken from the user record when the entry is read,
    // so an old entry shows the name the user has now.
    return TableDef{"Log", "log", "log t LEFT JOIN \"user\" u ON u.id = t.\"UserID\"", "ID",
                    {
                        num("ID", K::Int32, RO, "t.\"ID\""),
                        num("UserID", K::Int32, RO, "t.\"UserID\""),
                        text("First", 21, RO, kUserFirst),
                        text("Middle", 21, RO, kUserMiddle),
                        text("Last", 21, RO, kUserLast),
                        text("Handle", 41, RO, kUserHandle),
                        num("Date", K::Date, RO, "t.\"Date\""),
                        num("Second", K::Int8, RO, "t.\"Second\""),
                        num("Code", K::Int8, RO, "t.\"Code\""),
                    }};
}

TableDef makeMail() {
    // The user table is joined twice, as u for the recipient and s for the sender. A mail with
    // userid 5 and fromid 9 takes first from user 5 and sendfirst from user 9. The numbers beside
    // the fields are their positions in the list, counted from 0, so a field added in the middle
    // shifts those after it.
    return TableDef{"mail", "mail",
                    "mail t LEFT JOIN \"user\" u ON u.id = t.userid LEFT JOIN \"user\" s ON s.id = t.fromid", "ID",
                    {
                        num("ID", K::Int32, RO, "t.\"ID\""),                   // 0
                        num("userid", K::Int32, RO, "t.userid"),           // 1 recipient
                        text("first", 21, RO, kUserFirst),                 // 2
                        text("middle", 21, RO, kUserMiddle),               // 3
                        text("last", 21, RO, kUserLast),                   // 4
                        text("handle", 41, RO, kUserHandle),               // 5
                        num("fromid", K::Int32, RO, "t.fromid"),           // 6 sender
                        text("sendfirst", 21, RO, "coalesce(s.first,'')"), // 7
                        text("sendmiddle", 21, RO, "coalesce(s.middle,'')"),
                        text("sendlast", 21, RO, "coalesce(s.last,'')"),   // 9
                        text("sendhandle", 41, RO, "coalesce(s.handle,'')"),
                        num("sent", K::Date, RO, "t.sent"),                // 11
                        num("received", K::Date, RO, "t.received"),        // 12
                        text("attach", 256, RO, "t.attach"),               // 13
                        text("subject", 41, RO, "t.subject"),              // 14
                        FieldDef{"body", "t.body", K::Body, 0, RO},        // 15
                    }};
}

}  // namespace

std::int64_t FieldDef::emptyValue() const {
    // The marker for an empty field depends on the kind. Int8 has no marker of its own: empty and
    // zero are the same value there. Kinds without a case, Money and Date among them, share the
    // 32-bit marker.
    switch (kind) {
    case K::Int16: return kEmpty16;
    case K::Int8: return 0;
    default: return kEmpty32;
    }
}

bool sameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        // Only the letters a to z are folded, by taking 32 from their code ('a' is 97, 'A' is 65),
        // so the result does not depend on the locale. "userid" and "UserID" are the same name.
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    // Both names must end together: "mail" against "mailbox" leaves the loop at 4 with a 'b' still
    // to come, and is refused.
    return i == a.size() && b[i] == '\0';
}

const FieldDef* TableDef::field(const std::string& n) const {
    // The first match wins, so two fields of a table must not differ by case alone. The pointer
    // leads into this table's own list and is good for as long as the table is.
    for (const FieldDef& f : fields)
        if (sameName(n, f.name)) return &f;
    return nullptr;
}

// Here and in the functions below, the language builds a local static once, on the first call,
// even when threads arrive together. References and pointers to these tables therefore stay valid
// while the program runs.
const TableDef& userTable() { static const TableDef t = makeUser(); return t; }
const TableDef& userFlagTable() { static const TableDef t = makeUserFlag(); return t; }
const TableDef& creditTable() { static const TableDef t = makeCredit(); return t; }
const TableDef& logTable() { static const TableDef t = makeLog(); return t; }
const TableDef& mailTable() { static const TableDef t = makeMail(); return t; }

const TableDef* findTable(const std::string& name) {
    // The first lookup builds all five tables, whichever is asked for. A name that matches none,
    // the empty one included, gives null, which the caller must test for.
    for (const TableDef* t : {&userTable(), &userFlagTable(), &creditTable(), &logTable(), &mailTable()})
        if (sameName(name, t->name)) return t;
    return nullptr;
}

}  // namespace bbs::store
