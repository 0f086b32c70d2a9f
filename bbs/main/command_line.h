// The command line of bbshost, read against tables of options and commands:
//
//   bbshost [OPTION...] [COMMAND [OPERAND...] [OPTION...]]
//
// Options go anywhere ("--name VALUE" or "--name=VALUE"; "--" ends them).
// The program's own options (--db, --plugin) fit every command; a command's
// options fit only that command. The first word that is not an option is the
// command; the words after it are its operands. Every mistake is a usage
// error naming the word at fault, which the program reports with exit status 2.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "bbs/status.h"

namespace bbs::cli {

struct Option {
    const char* name;   // "--users"
    const char* value;  // what follows it in the help ("N"); nullptr: a flag without a value
    const char* help;
};

struct Invocation;

struct Command {
    const char* name;      // the command word; "" for what runs without one (the console)
    const char* operands;  // shown after the name in the help ("FILE"), "" for none
    const char* summary;   // one line of what it does
    std::vector<Option> options;
    int (*run)(const Invocation&);
};

struct Invocation {
    const Command* command = nullptr;
    std::map<std::string, std::string> values;  // option name -> value ("" for a flag)
    std::vector<std::string> operands;

    bool has(const std::string& option) const { return values.count(option) != 0; }
    std::string value(const std::string& option) const {
        auto it = values.find(option);
        return it == values.end() ? std::string() : it->second;
    }
};

// Reads the words after the program name; Invalid, with a message naming the
// word at fault. --help and --version are flags like any other.
Result<Invocation> parse(const std::vector<std::string>& words, const std::vector<Option>& common,
                         const std::vector<Command>& commands);

// The help text: the program's synopsis, the common options, then every
// command with its options, in table order.
std::string helpText(const std::vector<Option>& common, const std::vector<Command>& commands);

}  // namespace bbs::cli
