// The host records that the user and flag screens read, built as the host
// delivers them, and a look at one dialog of the resource script.
#pragma once
#include <string>
#include <vector>

#include "plugin/entry_points.h"
#include "tests/support/recording_host.h"

// UserIndexRecord: id, last, first, handle (87 bytes).
inline std::vector<uint8_t> UserIndex(int32_t id, const std::string& last, const std::string& first,
                                      const std::string& handle) {
    return RecordBuilder(87).i32(0, id).text(4, 21, last).text(25, 21, first).text(46, 41, handle);
}

// UserBriefRecord: id, first, middle, last, handle, city, state, country (193 bytes).
struct Brief {
    int32_t id;
    std::string first, middle, last, handle, city, state, country;
};
inline std::vector<uint8_t> UserBrief(const Brief& b) {
    return RecordBuilder(193)
        .i32(0, b.id)
        .text(4, 21, b.first)
        .text(25, 21, b.middle)
        .text(46, 21, b.last)
        .text(67, 41, b.handle)
        .text(108, 41, b.city)
        .text(149, 3, b.state)
        .text(152, 41, b.country);
}

// UserNameRecord: first, middle, last (63 bytes).
inline std::vector<uint8_t> UserName(const std::string& first, const std::string& middle, const std::string& last) {
    return RecordBuilder(63).text(0, 21, first).text(21, 21, middle).text(42, 21, last);
}

// UserFlagRecord: 4 bytes not read, a 16-bit count, then 11-byte entries.
inline std::vector<uint8_t> UserFlags(const std::vector<std::string>& flags) {
    RecordBuilder b(6 + 11 * flags.size());
    b.i32(0, 0x5A5A5A5A).i16(4, static_cast<int16_t>(flags.size()));
    for (size_t i = 0; i < flags.size(); ++i) b.text(6 + 11 * i, 11, flags[i]);
    return b;
}

// The text of dialog n of the resource script, from "n DIALOG" to its END.
inline std::string DialogSource(int n) {
    const std::string script = PluginResourceScript;
    const std::string head = "\n" + std::to_string(n) + " DIALOG";
    const size_t start = script.find(head);
    if (start == std::string::npos) return "";
    const size_t end = script.find("\nEND", start);
    return script.substr(start + 1, end == std::string::npos ? std::string::npos : end - start);
}

// The CONTROL line of the control with this id in a dialog's text.
inline std::string ControlLine(const std::string& dialog, int id) {
    const std::string key = ", " + std::to_string(id) + ", \"";
    size_t at = dialog.find(key);
    if (at == std::string::npos) return "";
    const size_t begin = dialog.rfind('\n', at) + 1;
    return dialog.substr(begin, dialog.find('\n', at) - begin);
}
