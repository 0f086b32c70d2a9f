// The numbered command texts the crash test applies, shared by the driver
// that applies them and the test that checks what survived a kill.
//
// Text n (1..kTexts) gives every one of the kUsers users City "n<n>" and
// CallTime n, adds flag "f<n>" to user 1 and deletes call-log entry n, all in
// one text: after a kill the database must show exactly the first k texts.
#pragma once
#include <string>

namespace reliability {

constexpr int kUsers = 20;
constexpr int kTexts = 90;  // below the 100 flags a user may hold

inline std::string crashText(int n) {
    std::string t;
    for (int u = 1; u <= kUsers; ++u) {
        t += "[set(user," + std::to_string(u) + ",City=\"n" + std::to_string(n) + "\")]";
        t += "[set(user," + std::to_string(u) + ",CallTime=" + std::to_string(n) + ")]";
    }
    t += "[setflag(1,f" + std::to_string(n) + ")]";
    t += "[delete(Log," + std::to_string(n) + ")]";
    return t;
}

}  // namespace reliability
