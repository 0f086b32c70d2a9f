// A save with nothing typed writes back exactly what each edit was filled
// from, or nothing for it, whatever the host delivered: texts with
// parentheses, brackets or a double quote, texts longer than the edit takes,
// amounts and numbers the screen shows empty, dates. An edit of one field
// writes that field as typed and leaves every other command as delivered.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "screens/credits/credit_layouts.h"
#include "screens/shared/states.h"
#include "tests/plugin/full_user_record.h"
#include "tests/support/recording_host.h"

namespace {

// The set commands of the texts a save executed: field name to the value as
// written (texts with their quotes; the credit address without its padding).
std::map<std::string, std::string> SetsOf(const std::vector<std::string>& texts) {
    std::map<std::string, std::string> sets;
    for (const std::string& text : texts) {
        for (size_t at = text.find("[set("); at != std::string::npos; at = text.find("[set(", at + 1)) {
            const size_t end = text.find(")]", at);
            std::string body = text.substr(at + 5, end - at - 5);
            // table,id,Field=value or settings,Field=value or table,id,"Field=value"
            size_t comma = body.find(',');
            std::string rest = body.substr(comma + 1);
            if (body.compare(0, comma, "settings") != 0) rest = rest.substr(rest.find(',') + 1);
            if (rest[0] == '"') {
                std::string inner = rest.substr(1, rest.size() - 2);
                const size_t eq = inner.find('=');
                std::string value = inner.substr(eq + 1);
                if (value.size() >= 2) value = value.substr(1, value.size() - 2);
                sets[inner.substr(0, eq)] = "\"" + value + "\"";
            } else {
                const size_t eq = rest.find('=');
                sets[rest.substr(0, eq)] = rest.substr(eq + 1);
            }
        }
    }
    return sets;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
std::string Num(long v) { return std::to_string(v); }

// A user whose record holds what the screens cannot show as it is.
RecordBuilder HardUser() {
    using namespace user_record;
    return SampleFullUser()
        .number(kCallTime, -5)  // negative, shown empty
        .number(kDayTime, 60)
        .number(kDayTimeLeft, -32768)  // empty under a limit
        .number(kWeekTime, -1)
        .number(kWeekTimeLeft, -7)
        .number(kPermTime, -9)
        .number(kCallByte, -3)
        .number(kDayByte, 2000)
        .number(kDayByteLeft, kEmpty32)  // empty under a limit
        .number(kOtherMail, -11)
        .number(kBalance, 25000000)  // $250,000.00, shown empty
        .number(kExpiration, TestDate(2031, 6, 30))
        .number(kBirth, TestDate(1937, 2, 10))
        .text(kLocalNet, "a(b)[c]")
        .text(kNetID, "(" + std::string(58, 'n') + ")")  // 60 characters
        .text(kCompany, "Acme (East) Widgets, Inc.")
        .text(kCity, "Rome (Italy)")
        .text(kAddress1, std::string(40, 'A'))  // at the record's full width
        .text(kPhoneWork, "(555) 010-2000 x12")
        .text(kTitle, "Say \"hi\"")  // with a double quote: cannot be written
        .text(kPosition, "[Chief]");
}

struct UserScreen {
    RecordingHost host;
    UserScreen(uint16_t openState, const std::vector<uint8_t>& user) {
        host.record().currentUserId = 17;
        host.setState(openState);
        host.process();
        host.deliver(0, user);
        host.clearTrace();
    }
    std::map<std::string, std::string> update(int steps) {
        EXPECT_EQ(host.press(134), DIALOG_HANDLED);
        for (int i = 0; i < steps; ++i) EXPECT_EQ(host.process(), PROCESS_MORE);
        return SetsOf(host.executed);
    }
};

const std::map<std::string, std::string> kLimitsAsDelivered = {
    {"CallTime", "-5"},          {"DayTime", "60"},          {"WeekTime", "-1"},
    {"MonthTime", "600"},        {"PermTime", "-9"},         {"DayTimeLeft", "-32768"},
    {"WeekTimeLeft", "-7"},      {"MonthTimeLeft", "65"},    {"CallByte", "-3"},
    {"DayByte", "2000"},         {"WeekByte", "300000"},     {"MonthByte", "400000"},
    {"PermByte", "8000"},        {"DayByteLeft", "-2147483648"}, {"WeekByteLeft", "6000"},
    {"MonthByteLeft", "7000"},   {"OtherMail", "-11"},       {"LocalNet", Quoted("a(b)[c]")},
    {"NetID", Quoted("(" + std::string(58, 'n') + ")")},     {"Balance", "25000000"},
    {"expiration", Num(TestDate(2031, 6, 30))},
};

const std::map<std::string, std::string> kUserInfoAsDelivered = {
    // Title holds a double quote and the password is never written back: no command for either.
    {"Company", Quoted("Acme (East) Widgets, Inc.")}, {"Position", Quoted("[Chief]")},
    {"Address1", Quoted(std::string(40, 'A'))},        {"Address2", Quoted("Suite 2")},
    {"City", Quoted("Rome (Italy)")},                   {"State", Quoted("IL")},
    {"Postal", Quoted("62701")},                        {"Country", Quoted("USA")},
    {"birth", Num(TestDate(1937, 2, 10))},              {"PhoneHome", Quoted("217-555-0101")},
    {"PhoneWork", Quoted("(555) 010-2000 x12")},        {"PhoneFax", Quoted("217-555-0103")},
    {"PhoneBBS", Quoted("217-555-0104")},
};

}  // namespace

TEST(Untouched, LimitsWriteBackWhatWasDelivered) {
    UserScreen screen(ST_LIMITS_OPEN, HardUser());
    EXPECT_EQ(screen.host.control(230).text, "") << "the balance shows empty";
    EXPECT_EQ(screen.update(3), kLimitsAsDelivered);
}

TEST(Untouched, UserInformationWritesBackWhatWasDelivered) {
    UserScreen screen(ST_USER_INFO_OPEN, HardUser());
    EXPECT_EQ(screen.update(2), kUserInfoAsDelivered);
    // Nothing typed is ever read back through the host's date parser.
    for (const std::string& line : screen.host.takeTrace()) EXPECT_EQ(line.find("HostParseDate"), std::string::npos) << line;
}

TEST(Untouched, AnEditOfOneFieldChangesThatFieldAlone) {
    struct Case {
        uint16_t openState;
        int steps;
        uint16_t control;
        const char* typed;
        std::map<std::string, std::string> changed;  // beyond the typed field: none but the "0" rule
    };
    const Case cases[] = {
        {ST_LIMITS_OPEN, 3, 201, "45", {{"CallTime", "45"}}},
        // A limit typed: its empty remaining quota gets "0"; the other quotas stay as delivered.
        {ST_LIMITS_OPEN, 3, 203, "90", {{"DayTime", "90"}, {"DayTimeLeft", "0"}}},
        {ST_LIMITS_OPEN, 3, 202, "", {{"DayByte", "-2147483648"}}},
        {ST_LIMITS_OPEN, 3, 230, "$12.50", {{"Balance", "1250"}}},
        {ST_LIMITS_OPEN, 3, 240, "x(y)", {{"LocalNet", Quoted("x[y]")}}},
        {ST_LIMITS_OPEN, 3, 231, "", {{"expiration", "-2147483648"}}},
        {ST_USER_INFO_OPEN, 2, 159, "Paris (France)", {{"City", Quoted("Paris [France]")}}},
        {ST_USER_INFO_OPEN, 2, 153, "Mr.", {{"Title", Quoted("Mr.")}}},
        {ST_USER_INFO_OPEN, 2, 119, "s3cret", {{"Password", Quoted("s3cret")}}},
    };
    for (const Case& c : cases) {
        UserScreen screen(c.openState, HardUser());
        screen.host.type(c.control, c.typed);
        std::map<std::string, std::string> expected =
            c.openState == ST_LIMITS_OPEN ? kLimitsAsDelivered : kUserInfoAsDelivered;
        for (const auto& [field, value] : c.changed) expected[field] = value;
        EXPECT_EQ(screen.update(c.steps), expected) << "typed '" << c.typed << "' into " << c.control;
    }
}

TEST(Untouched, CreditEditWritesBackWhatWasDelivered) {
    struct Case {
        int32_t amount;
        std::string item, number, address;
        bool addressWritten;
    };
    const Case cases[] = {
        {25000000, "Gold (1 yr)", "4111(1111)1111", std::string(140, 'a'), true},
        {-500, "[Promo]", "4111 1111", "Line 1\r\n(Line 2)", true},
        {kEmpty32, "Silver", "", std::string(255, 'z'), false},  // may go on past what the screen reads
    };
    for (const Case& c : cases) {
        RecordingHost host;
        InstanceRecord& r = host.record();
        r.rowRecordIds[0] = 77;
        r.selectedRow = 0;
        host.setState(ST_CREDIT_EDIT_OPEN);
        host.process();
        using namespace credit_record;
        std::vector<uint8_t> credit = RecordBuilder(kSize)
                                          .number(kUserId, 42).text(kFirst, "Ann").text(kLast, "Smith")
                                          .number(kExpire, TestDate(2045, 1, 31)).number(kAmount, c.amount)
                                          .number(kDate, TestDate(2026, 1, 5))
                                          .number(kProcessed, TestDate(1999, 12, 31))
                                          .text(kCard, "VISA").text(kNumber, c.number).text(kApproval, "OK")
                                          .text(kItem, c.item).text(kHolder, "Ann (Annie) Smith")
                                          .text(kAddress, c.address);
        host.deliver(0, credit);
        EXPECT_EQ(host.press(134), DIALOG_HANDLED);
        host.process();
        host.process();
        std::map<std::string, std::string> expected = {
            {"Expire", Num(TestDate(2045, 1, 31))}, {"Amount", Num(c.amount)},
            {"Processed", Num(TestDate(1999, 12, 31))}, {"Card", Quoted("VISA")},
            {"Number", Quoted(c.number)}, {"Approval", Quoted("OK")},
            {"Item", Quoted(c.item)}, {"Holder", Quoted("Ann (Annie) Smith")},
        };
        if (c.addressWritten) expected["Address"] = Quoted(c.address);
        EXPECT_EQ(SetsOf(host.executed), expected) << c.item;
        // Once saved, what the fill showed (the card number among it) is wiped.
        const ShownFields& shown = host.record().shown;
        const char* bytes = reinterpret_cast<const char*>(&shown);
        EXPECT_EQ(std::count(bytes, bytes + sizeof shown, '\0'), static_cast<long>(sizeof shown)) << c.item;
    }
}

TEST(Untouched, PreferencesWriteBackTheBbsNameAsDelivered) {
    struct Case {
        std::string name;
        std::vector<std::string> executed;
    };
    const Case cases[] = {
        {"Joe (Rome) BBS", {"[set(settings,SystemName=\"Joe (Rome) BBS\")]"}},
        {"The \"Best\" BBS", {""}},            // cannot be written: no command
        {std::string(99, 'x'), {""}},          // fills the buffer: the name may go on
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.systemName = c.name;
        host.setState(ST_PREFERENCES);
        host.process();
        EXPECT_EQ(host.press(134), DIALOG_HANDLED);
        host.process();
        EXPECT_EQ(host.executed, c.executed) << c.name;
    }
}
