// The full user record (table "user", field list "all") as the host delivers
// it, for the limits and user-information screens. Offsets are written out
// here on their own, so that a wrong offset in a screen shows as a wrong text.
#pragma once
#include <iterator>
#include <string>
#include <vector>

#include "plugin/entry_points.h"
#include "screens/shared/states.h"
#include "tests/support/recording_host.h"

enum : size_t { kFullUserSize = 696 };  // NetID, the last field, is 61 bytes at 635

// User 17 with every field holding a value of its own. The two fields the
// screens never read hold a pattern, so a read of them shows.
inline RecordBuilder SampleFullUser() {
    RecordBuilder b(kFullUserSize);
    b.i32(0, 17)                          // id
        .i32(4, 123456)                   // BytesUploaded
        .i16(8, 12)                       // FilesUploaded
        .i32(10, 654321)                  // BytesDownloaded
        .i16(14, 34)                      // FilesDownloaded
        .i32(16, 1999)                    // Balance
        .i32(20, 250000)                  // TotalRevenue
        .i32(24, TestDate(1996, 5, 20))   // LastCall
        .i16(28, 321)                     // TotalCalls
        .i32(30, 5000)                    // DayByteLeft
        .i32(34, 6000)                    // WeekByteLeft
        .i32(38, 7000)                    // MonthByteLeft
        .i32(42, 8000)                    // PermByte
        .i16(46, 45)                      // DayTimeLeft
        .i16(48, 55)                      // WeekTimeLeft
        .i16(50, 65)                      // MonthTimeLeft
        .i32(52, 9000)                    // PermTime
        .text(56, 21, "John")             // first
        .text(77, 21, "Q")                // middle
        .text(98, 21, "Public")           // last
        .text(119, 41, "Johnny Q")        // handle
        .i32(160, TestDate(1994, 1, 2))   // FirstCall
        .i32(164, TestDate(1996, 12, 31)) // expiration
        .fill(168, 4, 0x5A)               // not read
        .i32(172, 100000)                 // CallByte
        .i32(176, 200000)                 // DayByte
        .i32(180, 300000)                 // WeekByte
        .i32(184, 400000)                 // MonthByte
        .i16(188, 30)                     // CallTime
        .i16(190, 60)                     // DayTime
        .i16(192, 120)                    // WeekTime
        .i16(194, 600)                    // MonthTime
        .fill(196, 2, 0x5A)               // not read
        .i32(198, TestDate(1970, 3, 4))   // birth
        .i32(202, 3)                      // OtherMail
        .text(206, 21, "pass1234")        // Password
        .text(227, 11, "Dr.")             // Title
        .text(238, 21, "Manager")         // Position
        .text(259, 51, "Acme Widgets")    // Company
        .text(310, 41, "1 Main St")       // Address1
        .text(351, 41, "Suite 2")         // Address2
        .text(392, 41, "Springfield")     // City
        .text(433, 3, "IL")               // State
        .text(436, 41, "USA")             // Country
        .text(477, 11, "62701")           // Postal
        .text(488, 21, "217-555-0101")    // PhoneHome
        .text(509, 21, "217-555-0102")    // PhoneWork
        .text(530, 21, "217-555-0103")    // PhoneFax
        .text(551, 21, "217-555-0104")    // PhoneBBS
        .text(572, 21, "Springfield, IL")  // FirstCallFrom
        .text(593, 21, "Chicago, IL")     // LastCallFrom
        .text(614, 21, "jqp")             // LocalNet
        .text(635, 61, "jqp@example.net"); // NetID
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
