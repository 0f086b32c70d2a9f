// Runs a command line as a sysop would type it, for the tests of the bbshost
// program: its exit status and everything it printed (both streams).
#pragma once
#include <stdio.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace bbs::testing {

struct Outcome {
    int status = -1;
    std::string out;
};

inline Outcome shell(const std::string& command) {
    Outcome r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace bbs::testing
