// The full user record (table "user", field list "all") as the host delivers
// it, for the limits and user-information screens, built with the layout the
// screens read (screens/limits/user_layout.h).
#pragma once
#include <iterator>
#include <string>
#include <vector>

#include "plugin/entry_points.h"
#include "screens/limits/user_layout.h"
#include "screens/shared/states.h"
#include "tests/support/recording_host.h"

// User 17 with every field holding a value of its own. The two fields the
// screens never read hold a pattern, so a read of them shows.
inline RecordBuilder SampleFullUser() {
    using namespace user_record;
    RecordBuilder b(kSize);
    b.number(kId, 17)
        .number(kBytesUploaded, 123456)
        .number(kFilesUploaded, 12)
        .number(kBytesDownloaded, 654321)
        .number(kFilesDownloaded, 34)
        .number(kBalance, 1999)
        .number(kTotalRevenue, 250000)
        .number(kLastCall, TestDate(1996, 5, 20))
        .number(kTotalCalls, 321)
        .number(kDayByteLeft, 5000)
        .number(kWeekByteLeft, 6000)
        .number(kMonthByteLeft, 7000)
        .number(kPermByte, 8000)
        .number(kDayTimeLeft, 45)
        .number(kWeekTimeLeft, 55)
        .number(kMonthTimeLeft, 65)
        .number(kPermTime, 9000)
        .text(kFirst, "John")
        .text(kMiddle, "Q")
        .text(kLast, "Public")
        .text(kHandle, "Johnny Q")
        .number(kFirstCall, TestDate(1994, 1, 2))
        .number(kExpiration, TestDate(1996, 12, 31))
        .fill(kUnused168, 0x5A)
        .number(kCallByte, 100000)
        .number(kDayByte, 200000)
        .number(kWeekByte, 300000)
        .number(kMonthByte, 400000)
        .number(kCallTime, 30)
        .number(kDayTime, 60)
        .number(kWeekTime, 120)
        .number(kMonthTime, 600)
        .fill(kUnused196, 0x5A)
        .number(kBirth, TestDate(1970, 3, 4))
        .number(kOtherMail, 3)
        .text(kPassword, "pass1234")
        .text(kTitle, "Dr.")
        .text(kPosition, "Manager")
        .text(kCompany, "Acme Widgets")
        .text(kAddress1, "1 Main St")
        .text(kAddress2, "Suite 2")
        .text(kCity, "Springfield")
        .text(kState, "IL")
        .text(kCountry, "USA")
        .text(kPostal, "62701")
        .text(kPhoneHome, "217-555-0101")
        .text(kPhoneWork, "217-555-0102")
        .text(kPhoneFax, "217-555-0103")
        .text(kPhoneBBS, "217-555-0104")
        .text(kFirstCallFrom, "Springfield, IL")
        .text(kLastCallFrom, "Chicago, IL")
        .text(kLocalNet, "jqp")
        .text(kNetID, "jqp@example.net");
    return b;
}

inline std::string DateValue(int y, int m, int d) { return std::to_string(TestDate(y, m, d)); }

// The CONTROL line of control id in dialog n of the resource script; empty when absent.
inline std::string TemplateControl(int dialog, int id) {
    const std::string script = PluginResourceScript;
    const size_t start = script.find("\n" + std::to_string(dialog) + " DIALOG");
    if (start == std::string::npos) return "";
    const size_t end = script.find("\nEND", start);
    const size_t at = script.find(", " + std::to_string(id) + ", \"", start);
    if (at == std::string::npos || at > end) return "";
    const size_t begin = script.rfind('\n', at) + 1;
    return script.substr(begin, script.find('\n', at) - begin);
}

// Counts the commands of a step's text.
inline int CommandCount(const std::string& text) {
    int n = 0;
    for (size_t at = text.find("[set("); at != std::string::npos; at = text.find("[set(", at + 1)) ++n;
    return n;
}

// A text typed into an edit of a user screen.
struct Typed {
    uint16_t control;
    const char* text;
};

// One save step run on its own for user 17, with the given edits typed; the
// one text it executed.
inline std::string RunStep(uint16_t state, const std::vector<Typed>& typed) {
    RecordingHost host;
    host.record().currentUserId = 17;
    host.setState(state);
    for (const Typed& t : typed) host.type(t.control, t.text);
    EXPECT_EQ(host.process(), PROCESS_MORE);
    EXPECT_EQ(host.executed.size(), 1u);
    return host.executed.empty() ? "" : host.executed[0];
}

// The typed edits of all, with control's text replaced.
template <size_t N>
std::vector<Typed> WithTyped(const Typed (&all)[N], uint16_t control, const char* text) {
    std::vector<Typed> typed(std::begin(all), std::end(all));
    for (Typed& t : typed) {
        if (t.control == control) t.text = text;
    }
    return typed;
}
