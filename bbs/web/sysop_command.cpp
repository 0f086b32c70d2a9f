// `bbshost --db DB sysop add|list|remove|passwd`: the accounts that may sign
// in to `bbshost serve`. A password is read without echo from a terminal
// (asked twice), or as one line from standard input for scripts.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

#include "bbs/session/runtime.h"
#include "bbs/store/store.h"
#include "bbs/store/sysops.h"
#include "bbs/web/server.h"

namespace bbs::web {

namespace {

const char* const kSysopUsage =
    "usage: bbshost --db FILE sysop add NAME | list | remove NAME | passwd NAME\n"
    "Try 'bbshost --help'.";

// One line of standard input with echo off when it is a terminal.
bool readSecretLine(const char* prompt, std::string& line) {
    // The prompt is shown only on a terminal and goes to standard error, so standard output holds
    // results alone.
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also drops keys typed before the prompt and not yet read, so they do not end
        // up in the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    // A last line without a newline still counts as read; false means the input ended with nothing
    // on it. An empty line succeeds and is left to the caller's check.
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (tty) {
        // Done whether or not a line was read, or the sysop's shell would be left without echo.
        // The newline stands in for the Enter that was not shown.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fprintf(stderr, "\n");
    }
    // For input piped with CRLF line ends: "secret\r" becomes "secret".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return got;
}

// The new password, asked twice on a terminal; why not, when there is none to take.
Result<std::string> readNewPassword() {
    std::string password;
    if (!readSecretLine("New password: ", password)) return Status::failure(Code::Invalid, "no password given");
    // Checked before the second prompt, so an unfit password is refused at once and not typed
    // twice.
    if (const Status s = store::checkSysopPassword(password); !s) return s;
    if (isatty(STDIN_FILENO)) {
        std::string again;
        if (!readSecretLine("Again: ", again) || again != password)
            return Status::failure(Code::Invalid, "the passwords differ; nothing changed");
    }
    return password;
}

}  // namespace

// Status 2 means the command line or a new name was refused, 1 that the database, the password or
// the action failed, 0 that it was done. The words are checked first, so a mistyped command does
// not open the database.
int runSysop(const std::string& db, const std::vector<std::string>& words) {
    if (db.empty() || words.empty()) {
        std::fprintf(stderr, "bbshost sysop: %s\n%s\n", db.empty() ? "which database? (--db FILE)" : "add, list, remove or passwd?",
                     kSysopUsage);
        return 2;
    }
    const std::string& what = words[0];
    const bool needsName = what == "add" || what == "remove" || what == "passwd";
    // list takes one word, the other actions two. "add ann bob" has 3, so the message names the
    // last, 'bob'; "add" alone has 1 and is asked for a NAME.
    if ((what != "list" && !needsName) || words.size() != (needsName ? 2u : 1u)) {
        std::fprintf(stderr, "bbshost sysop: %s\n%s\n",
                     what != "list" && !needsName ? ("unknown action '" + what + "'").c_str()
                     : needsName && words.size() < 2 ? "which sysop? (a NAME)" : ("unexpected '" + words.back() + "'").c_str(),
                     kSysopUsage);
        return 2;
    }
    if (!store::targetExists(db)) {
        std::fprintf(stderr, "bbshost sysop: %s\n", session::noSuchDatabase(db).c_str());
        return 1;
    }
    auto opened = store::Store::open(db);
    if (!opened) {
        std::fprintf(stderr, "bbshost sysop: %s\n", opened.message().c_str());
        return 1;
    }
    std::unique_ptr<store::Store> store = opened.take();
    // One rule for every action, list too: the accounts are looked after
    // where they can be changed.
    if (store->readOnly()) {
        std::fprintf(stderr, "bbshost sysop: %s\n", session::cannotWrite(db, "bbshost sysop").c_str());
        return 1;
    }
    store::SysopAccounts accounts(*store);
    if (what == "list") {
        const auto listed = accounts.list();
        if (!listed) {
            std::fprintf(stderr, "bbshost sysop: %s\n", listed.message().c_str());
            return 1;
        }
        for (const store::SysopAccount& a : *listed) {
            const std::time_t t = static_cast<std::time_t>(a.created);
            std::tm tm{};
            localtime_r(&t, &tm);
            char when[32];
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tm);
            std::printf("%-32s  added %s\n", a.name.c_str(), when);
        }
        return 0;
    }
    const std::string& name = words[1];
    Status s;
    if (what == "remove") {
        s = accounts.remove(name);
    } else {
        if (what == "add") {
            if (const Status s = store::checkSysopName(name); !s) {
                std::fprintf(stderr, "bbshost sysop: '%s': %s\n", name.c_str(), s.message.c_str());
                return 2;
            }
            // Only NotFound leaves the name free. Another failure of the lookup stops here, so a
            // read error is not taken for a free name.
            if (const auto there = accounts.credentials(name); there || there.code() != Code::NotFound) {
                if (there) std::fprintf(stderr, "bbshost sysop: there is already a sysop '%s'\n", name.c_str());
                else std::fprintf(stderr, "bbshost sysop: %s\n", there.message().c_str());
                return 1;
            }
        } else if (const auto there = accounts.credentials(name); !there) {
            // passwd needs an existing account. Like the check for add, this comes before the
            // prompt, so no password is typed for a name that cannot take it.
            std::fprintf(stderr, "bbshost sysop: %s\n", there.message().c_str());
            return 1;
        }
        const Result<std::string> password = readNewPassword();
        // A refused password becomes the status, so it is reported below just as a failed write
        // is, and no account is touched.
        if (!password) s = password.status();
        else s = what == "add" ? accounts.add(name, *password) : accounts.setPassword(name, *password);
    }
    if (!s) {
        std::fprintf(stderr, "bbshost sysop: %s\n", s.message.c_str());
        return 1;
    }
    std::printf("sysop %s: %s\n", name.c_str(),
                what == "add" ? "added" : what == "remove" ? "removed" : "password changed");
    return 0;
}

}  // namespace bbs::web
