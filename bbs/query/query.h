// The query engine behind HostQuery: a table, a field list and a filter (or
// none) become deliveries of fixed-layout records.
//
//   table    "user", "userflag", "Credit", "Log", "mail", in any ASCII case.
//   fields   names separated by commas ("id,last,first,handle"), field
//            numbers ("0,1,2", the catalog order of bbs/store/catalog.h), or
//            "all" for the table's full record (layouts.h).
//   filter   null for every record, or exactly  field==integer  (blanks
//            around the parts allowed) on a number field of the table. The
//            field is looked up in the catalog and the number bound as a
//            parameter; no text of a query ever reaches SQL.
//
// A filter on the table's key (user "id", userflag "id" = the user's id,
// Credit/Log/mail "ID") delivers one bare record, or nothing and a message
// when there is no such record. Every other query delivers ResultBlocks: a
// 32-bit little-endian record count, then the records. Each holds at most
// kMaxRecords records and about maxDeliveryBytes bytes; `more` is true on all
// but the last, and there is always a last delivery (count 0 when nothing
// matched). Records come in key order. Rows are read a page at a time, so
// memory does not grow with the table.
//
// What the screens ask, and what they get:
//   user  "id,last,first,handle"                               all users, UserIndexRecord blocks
//   user  "id,first,middle,last,handle,city,state,country" id==N  bare UserBriefRecord
//   user  "first,middle,last" id==N                            bare UserNameRecord
//   user  "all" id==N                                          bare UserRecord
//   userflag "all" id==N                                       bare UserFlagRecord (count 0 for a user without flags)
//   Credit "ID,UserID,First,Last,Amount,Date,Processed,Approval,Item" [UserID==N]  CreditListRecord blocks
//   Credit "all" ID==N                                         bare CreditRecord
//   Log   "ID,UserID,First,Middle,Last,Handle,Date,Second,Code" [UserID==N]  LogListRecord blocks
//   mail  "ID,first,middle,last,handle,sent,sendfirst,sendlast,received,subject" userid==N  MailListRecord blocks
//   mail  "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15" ID==N        bare MailRecord, body to the end
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bbs/query/names.h"
#include "bbs/store/store.h"
#include "bbs/values/values.h"

namespace bbs::query {

struct Delivery {
    std::vector<std::uint8_t> bytes;
    bool more = false;
};

// One record delivery holds at most this many records (the plug-in walks a
// delivery with a 16-bit index).
constexpr std::size_t kMaxRecords = 32767;

struct FieldSlot {
    const store::FieldDef* field;
    std::size_t offset;
    int column = 0;              // the scanned column it is packed from (for a name: the user's id)
    NamePart name = kNoName;     // a user's name, from the name cache
};

// How a record is packed from a row: one kind of field at a time, so that a
// record takes no decision a field. A number comes from the row's numbers
// (0: its key, then the columns read as numbers, in order).
struct NumberField {
    std::uint16_t offset;
    std::uint16_t number;
};
// The n-th of a record's text fields is packed from the row's n-th text
// (textColumns_), or is the password's stand-in.
struct TextField {
    std::uint16_t offset;
    std::uint16_t most;  // the field's width less its NUL
};

// Name fields of a record that come from one user's packed names in one
// copy: fields side by side in the record, in the cache's order, at its widths.
struct NameCopy {
    std::uint16_t to;      // offset in the record
    std::uint16_t from;    // offset in UserNames::bytes
    std::uint16_t size;
    std::int16_t end;      // where a field narrower than the cache's ends (its NUL); -1: none
    std::uint8_t user;     // which of the record's users (QueryRun::userNumbers_)
};

class QueryRun {
public:
    QueryRun(QueryRun&&) noexcept;
    QueryRun& operator=(QueryRun&&) noexcept;
    ~QueryRun();

    // Refused: the query was not understood; message() says why.
    bool refused() const { return refused_; }
    // The refusal, or a note for the sysop ("user 99: no such record").
    const std::string& message() const { return message_; }
    // One bare record (keyed filter) rather than ResultBlocks.
    bool bare() const { return keyed_; }
    // The table asked for; null when it is not known.
    const store::TableDef* table() const { return table_; }
    // A keyed record that did not exist when it was read: its table (the
    // user's for flags) and key; null before the read and when it was found.
    const store::TableDef* missingTable() const {
        return !missing_ ? nullptr : flags_ ? &store::userTable() : table_;
    }
    std::int64_t key() const { return key_; }
    // A list whose reading failed after some of it was delivered: the last
    // delivery ends it, and message() says why it is short.
    bool cutShort() const { return cutShort_; }
    // Size of each record; for a mail with its body, the size without the body.
    std::size_t recordSize() const { return recordSize_; }

    // The next delivery; false when there is none left (at once when refused
    // or when a keyed record does not exist).
    bool next(Delivery& out);

private:
    friend class QueryEngine;
    QueryRun() = default;
    static constexpr std::size_t kMostUsers = 2;  // a record's user, and a mail's sender
    // A bare record appended to out.
    void pack(const store::Row& row, std::vector<std::uint8_t>& out);
    // Into the zeroed bytes at: a record's own fields, from the row's numbers
    // (the key, then numberColumns_) and texts (textColumns_); then, from its
    // users' ids, its names.
    void packFields(const std::int64_t* numbers, const std::string_view* texts, std::uint8_t* at) const;
    void packNames(std::uint8_t* at, const std::int64_t* users) const;
    void packNameParts(std::uint8_t* at, const std::int64_t* users) const;
    // Whether a record's numbers and name copies write every byte of it.
    bool fieldsCoverRecord() const;
    bool nextBlock(Delivery& out);

    store::Store* store_ = nullptr;
    const store::TableDef* table_ = nullptr;
    bool refused_ = false;
    bool keyed_ = false;
    bool flags_ = false;       // userflag: the flags record
    bool done_ = false;
    bool missing_ = false;
    bool cutShort_ = false;
    std::string message_;
    std::vector<FieldSlot> slots_;
    std::vector<const store::FieldDef*> columns_;
    std::size_t recordSize_ = 0;
    std::size_t perDelivery_ = 1;
    std::int64_t key_ = 0;
    std::unique_ptr<store::Scan> scan_;
    std::vector<int> numberColumns_;
    std::vector<int> textColumns_;
    std::vector<NumberField> int32s_, int16s_, int8s_;
    std::vector<TextField> textFields_;
    std::vector<TextField> passwordFields_;  // the stand-in text, the same in every record
    bool zeroRecords_ = true;  // false when a record's numbers and names write every byte of it
    int bodyColumn_ = -1;
    std::size_t bodyOffset_ = 0;
    std::vector<std::int64_t> numbers_;  // a bare record's, as pack() reads them
    std::vector<std::string_view> texts_;  // the same
    NameCache* names_ = nullptr;  // set when the records show user names
    std::size_t users_ = 0;       // users whose names a record shows
    std::uint16_t userNumbers_[kMostUsers] = {};  // their ids among the row's numbers
    std::vector<NameCopy> nameCopies_;
    bool oneNameCopy_ = false;  // a record's names are all of one user's, in one copy
    std::uint32_t namesRun_ = 0;
    std::vector<std::int64_t> pageUsers_;  // a page's records' users, users_ a record
    std::vector<std::uint8_t> pending_;  // the record read ahead to know whether more follow
    bool hasPending_ = false;
};

class QueryEngine {
public:
    struct Options {
        std::size_t maxDeliveryBytes = 64 * 1024;
        // On a server, where each query is a round trip, a list's query asks
        // for the rows of this many deliveries (Scan::readAhead).
        std::size_t deliveriesPerQuery = 8;
        // Read the user names of a list through a join for every record, as
        // SQL alone would (a reference for tests and the benchmark).
        bool joinNames = false;
    };
    explicit QueryEngine(store::Store& store);
    QueryEngine(store::Store& store, const Options& options);

    // filter may be null (every record).
    QueryRun run(const std::string& table, const std::string& fields, const char* filter);

private:
    store::Store& store_;
    Options options_;
    NameCache names_;
};

// Little-endian writers for record packing (inline: a list packs a few a record).
inline void putInt32(std::uint8_t* at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    at[0] = static_cast<std::uint8_t>(u);
    at[1] = static_cast<std::uint8_t>(u >> 8);
    at[2] = static_cast<std::uint8_t>(u >> 16);
    at[3] = static_cast<std::uint8_t>(u >> 24);
}
inline void putInt16(std::uint8_t* at, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    at[0] = static_cast<std::uint8_t>(u);
    at[1] = static_cast<std::uint8_t>(u >> 8);
}
// The text cut to width - 1 bytes; the rest of the field zero. The field is
// zeroed whole at its own width first (the same for every record of a list,
// so the processor foresees the branch it takes), then the text copied over
// it: one move whose size varies from record to record instead of two.
inline void putText(std::uint8_t* at, std::size_t width, std::string_view text) {
    if (width == 0) return;
    static constexpr std::uint8_t kZeros[64] = {};
    if (width > 64) std::memset(at, 0, width);
    else if (width > 32) values::twoMoves<32>(at, kZeros, width);
    else values::copyShort(at, kZeros, width);
    values::copyShort(at, text.data(), text.size() < width - 1 ? text.size() : width - 1);
}

}  // namespace bbs::query
