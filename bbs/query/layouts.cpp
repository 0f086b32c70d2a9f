/*
 * Holds the record placements used when a query asks for the field list "all". Each layout pairs
 * catalog field names with the plug-in's offsets and is built by a lambda that runs once, so its
 * using-directive stays local and the short offset names of the record namespaces cannot clash.
 * fullRecordLayout hands one out by table, and placeFields then looks up every name in the catalog
 * and keeps only the offset from here. Packing takes its widths from the catalog, so names and
 * widths must agree on both sides.
 */
#include "bbs/query/layouts.h"

#include "screens/calllog/log_layout.h"
#include "screens/credits/credit_layouts.h"
#include "screens/limits/user_layout.h"
#include "screens/mail/mail_layouts.h"

namespace bbs::query {
namespace {

// The offsets are the plug-in's: each record's layout header beside the
// screen that reads it is the one definition, and the host packs to it.
// The fields it leaves out (two in the user record, two in the credit
// record) stay zero.
const RecordLayout kUserRecord{
    "UserRecord",
    [] {
        using namespace user_record;
        return std::vector<LayoutField>{
            {"id", kId}, {"BytesUploaded", kBytesUploaded}, {"FilesUploaded", kFilesUploaded},
            {"BytesDownloaded", kBytesDownloaded}, {"FilesDownloaded", kFilesDownloaded}, {"Balance", kBalance},
            {"TotalRevenue", kTotalRevenue}, {"LastCall", kLastCall}, {"TotalCalls", kTotalCalls},
            {"DayByteLeft", kDayByteLeft}, {"WeekByteLeft", kWeekByteLeft}, {"MonthByteLeft", kMonthByteLeft},
            {"PermByte", kPermByte}, {"DayTimeLeft", kDayTimeLeft}, {"WeekTimeLeft", kWeekTimeLeft},
            {"MonthTimeLeft", kMonthTimeLeft}, {"PermTime", kPermTime}, {"first", kFirst}, {"middle", kMiddle},
            {"last", kLast}, {"handle", kHandle}, {"FirstCall", kFirstCall}, {"expiration", kExpiration},
            {"CallByte", kCallByte}, {"DayByte", kDayByte}, {"WeekByte", kWeekByte}, {"MonthByte", kMonthByte},
            {"CallTime", kCallTime}, {"DayTime", kDayTime}, {"WeekTime", kWeekTime}, {"MonthTime", kMonthTime},
            {"birth", kBirth}, {"OtherMail", kOtherMail}, {"Password", kPassword}, {"Title", kTitle},
            {"Position", kPosition}, {"Company", kCompany}, {"Address1", kAddress1}, {"Address2", kAddress2},
            {"City", kCity}, {"State", kState}, {"Country", kCountry}, {"Postal", kPostal},
            {"PhoneHome", kPhoneHome}, {"PhoneWork", kPhoneWork}, {"PhoneFax", kPhoneFax}, {"PhoneBBS", kPhoneBBS},
            {"FirstCallFrom", kFirstCallFrom}, {"LastCallFrom", kLastCallFrom}, {"LocalNet", kLocalNet},
            {"NetID", kNetID}};
    }(),
    user_record::kSize};

const RecordLayout kCreditRecord{
    "CreditRecord",
    [] {
        using namespace credit_record;
        // First and Last are filled from the user whose id is in UserID, not from the credit row.
        return std::vector<LayoutField>{
            {"ID", kId}, {"UserID", kUserId}, {"First", kFirst}, {"Last", kLast}, {"Expire", kExpire},
            {"Amount", kAmount}, {"Date", kDate}, {"Processed", kProcessed}, {"Card", kCard}, {"Number", kNumber},
            {"Approval", kApproval}, {"Item", kItem}, {"Holder", kHolder}, {"Address", kAddress}};
    }(),
    credit_record::kSize};

const RecordLayout kLogListRecord{
    "LogListRecord",
    [] {
        using namespace log_list_record;
        // The four names stay together and in this order because the query engine merges only
        // neighbours of the list: 21 + 21 + 21 + 41 bytes become one copy of 104.
        return std::vector<LayoutField>{{"ID", kId},         {"UserID", kUserId}, {"First", kFirst},
                                        {"Middle", kMiddle}, {"Last", kLast},     {"Handle", kHandle},
                                        {"Date", kDate},     {"Second", kSecond}, {"Code", kCode}};
    }(),
    log_list_record::kSize};

// The size is the body's offset: the fixed part ends there, and the text is appended after it.
const RecordLayout kMailRecord{
    "MailRecord",
    [] {
        using namespace mail_record;
        // The first four names follow userid, the send names follow fromid. The body has width 0
        // and must stay last, since endsInBody() looks only at the final field.
        return std::vector<LayoutField>{
            {"ID", kId}, {"userid", kUserId}, {"first", kFirst}, {"middle", kMiddle}, {"last", kLast},
            {"handle", kHandle}, {"fromid", kFromId}, {"sendfirst", kSendFirst}, {"sendmiddle", kSendMiddle},
            {"sendlast", kSendLast}, {"sendhandle", kSendHandle}, {"sent", kSent}, {"received", kReceived},
            {"attach", kAttach}, {"subject", kSubject}, {"body", {kBody, 0}}};
    }(),
    mail_record::kBody};

}  // namespace

// Tables are told apart by address, so the argument must be the catalog's own object; a copy would
// get null.
const RecordLayout* fullRecordLayout(const store::TableDef& table) {
    if (&table == &store::userTable()) return &kUserRecord;
    if (&table == &store::creditTable()) return &kCreditRecord;
    if (&table == &store::logTable()) return &kLogListRecord;
    if (&table == &store::mailTable()) return &kMailRecord;
    return nullptr;
}

}  // namespace bbs::query
