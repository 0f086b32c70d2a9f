#include "bbs/query/layouts.h"

namespace bbs::query {
namespace {

// Offsets 168 (4 bytes) and 196 (2 bytes) are not used and stay zero.
const RecordLayout kUserRecord{
    "UserRecord",
    {{"id", 0},           {"BytesUploaded", 4}, {"FilesUploaded", 8},   {"BytesDownloaded", 10},
     {"FilesDownloaded", 14}, {"Balance", 16},  {"TotalRevenue", 20},   {"LastCall", 24},
     {"TotalCalls", 28},  {"DayByteLeft", 30},  {"WeekByteLeft", 34},   {"MonthByteLeft", 38},
     {"PermByte", 42},    {"DayTimeLeft", 46},  {"WeekTimeLeft", 48},   {"MonthTimeLeft", 50},
     {"PermTime", 52},    {"first", 56},        {"middle", 77},         {"last", 98},
     {"handle", 119},     {"FirstCall", 160},   {"expiration", 164},    {"CallByte", 172},
     {"DayByte", 176},    {"WeekByte", 180},    {"MonthByte", 184},     {"CallTime", 188},
     {"DayTime", 190},    {"WeekTime", 192},    {"MonthTime", 194},     {"birth", 198},
     {"OtherMail", 202},  {"Password", 206},    {"Title", 227},         {"Position", 238},
     {"Company", 259},    {"Address1", 310},    {"Address2", 351},      {"City", 392},
     {"State", 433},      {"Country", 436},     {"Postal", 477},        {"PhoneHome", 488},
     {"PhoneWork", 509},  {"PhoneFax", 530},    {"PhoneBBS", 551},      {"FirstCallFrom", 572},
     {"LastCallFrom", 593}, {"LocalNet", 614},  {"NetID", 635}},
    696};

// Offsets 29-49 and 71-111 are not used and stay zero.
const RecordLayout kCreditRecord{
    "CreditRecord",
    {{"ID", 0}, {"UserID", 4}, {"First", 8}, {"Last", 50}, {"Expire", 112}, {"Amount", 116},
     {"Date", 120}, {"Processed", 124}, {"Card", 128}, {"Number", 149}, {"Approval", 170},
     {"Item", 181}, {"Holder", 222}, {"Address", 263}},
    519};

const RecordLayout kLogListRecord{
    "LogListRecord",
    {{"ID", 0}, {"UserID", 4}, {"First", 8}, {"Middle", 29}, {"Last", 50}, {"Handle", 71},
     {"Date", 112}, {"Second", 116}, {"Code", 117}},
    118};

const RecordLayout kMailRecord{
    "MailRecord",
    {{"ID", 0}, {"userid", 4}, {"first", 8}, {"middle", 29}, {"last", 50}, {"handle", 71},
     {"fromid", 112}, {"sendfirst", 116}, {"sendmiddle", 137}, {"sendlast", 158}, {"sendhandle", 179},
     {"sent", 220}, {"received", 224}, {"attach", 228}, {"subject", 484}, {"body", 525}},
    525};

}  // namespace

const RecordLayout* fullRecordLayout(const store::TableDef& table) {
    if (&table == &store::userTable()) return &kUserRecord;
    if (&table == &store::creditTable()) return &kCreditRecord;
    if (&table == &store::logTable()) return &kLogListRecord;
    if (&table == &store::mailTable()) return &kMailRecord;
    return nullptr;
}

}  // namespace bbs::query
