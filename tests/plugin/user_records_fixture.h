// The host records that the user and flag screens read, built as the host
// delivers them, and a look at one dialog of the resource script.
#pragma once
#include <string>
#include <vector>

#include "plugin/entry_points.h"
#include "screens/flags/flag_layout.h"
#include "screens/users/user_layouts.h"
#include "tests/support/recording_host.h"

inline std::vector<uint8_t> UserIndex(int32_t id, const std::string& last, const std::string& first,
                                      const std::string& handle) {
    using namespace user_index_record;
    return RecordBuilder(kSize).number(kId, id).text(kLast, last).text(kFirst, first).text(kHandle, handle);
}

struct Brief {
    int32_t id;
    std::string first, middle, last, handle, city, state, country;
};
inline std::vector<uint8_t> UserBrief(const Brief& b) {
    using namespace user_brief_record;
    return RecordBuilder(kSize)
        .number(kId, b.id)
        .text(kFirst, b.first)
        .text(kMiddle, b.middle)
        .text(kLast, b.last)
        .text(kHandle, b.handle)
        .text(kCity, b.city)
        .text(kState, b.state)
        .text(kCountry, b.country);
}

inline std::vector<uint8_t> UserName(const std::string& first, const std::string& middle, const std::string& last) {
    using namespace user_name_record;
    return RecordBuilder(kSize).text(kFirst, first).text(kMiddle, middle).text(kLast, last);
}

// The user id, which the screen does not read, holds a pattern.
inline std::vector<uint8_t> UserFlags(const std::vector<std::string>& flags) {
    using namespace user_flag_record;
    RecordBuilder b(SizeFor(flags.size()));
    b.fill(kUserId, 0x5A).number(kCount, static_cast<int32_t>(flags.size()));
    for (size_t i = 0; i < flags.size(); ++i) b.text(Entry(i), flags[i]);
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
