/*
 * Turns the program's words into a chosen command with its option values and operands, and prints
 * the same tables as help text. Parsing goes over the words once, collecting options before it may
 * know their command, then checks in a second step that each one fits the command chosen. The
 * result points into the caller's command table, which must outlive it and stay unchanged. Help is
 * built entry by entry through one word-wrapping routine.
 */
#include "bbs/main/command_line.h"

#include <cstring>

namespace bbs::cli {
namespace {

const Option* findOption(const std::vector<Option>& options, const std::string& name) {
    for (const Option& o : options)
        if (name == o.name) return &o;
    return nullptr;
}

// The command a stray option belongs to, for a message that points there.
const Command* ownerOf(const std::vector<Command>& commands, const std::string& name) {
    for (const Command& c : commands)
        if (findOption(c.options, name)) return &c;
    return nullptr;
}

std::string optionWords(const Option& o) {
    std::string s = o.name;
    if (std::strcmp(o.name, "--help") == 0) s = "-h, " + s;
    if (std::strcmp(o.name, "--version") == 0) s = "-V, " + s;
    if (o.value) s += std::string(" ") + o.value;
    return s;
}

constexpr std::size_t kHelpColumn = 26;
constexpr std::size_t kWidth = 79;

// `head` then `text` from the help column on, wrapped at word ends to the width.
void appendEntry(std::string& out, std::string head, const std::string& text) {
    // A head of 26 characters or more keeps a line to itself and the text starts below it; a
    // shorter one is padded, which leaves at least one space before the text.
    if (head.size() < kHelpColumn) head.resize(kHelpColumn, ' ');
    else head += "\n" + std::string(kHelpColumn, ' ');
    std::string line = head;
    std::size_t column = kHelpColumn;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find(' ', from);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(from, end - from);
        // The 1 is the space before the word: from column 70 a word of 8 ends at 79 and fits, one
        // of 9 wraps. The first word of a line is never wrapped, so an overlong word sticks out
        // instead of leaving an empty line.
        if (column > kHelpColumn && column + 1 + word.size() > kWidth) {
            out += line + "\n";
            line = std::string(kHelpColumn, ' ');
            column = kHelpColumn;
        }
        if (column > kHelpColumn) {
            line += ' ';
            ++column;
        }
        line += word;
        column += word.size();
        from = end + 1;
    }
    out += line + "\n";
}

void appendOptionLines(std::string& out, const std::vector<Option>& options, const char* indent) {
    for (const Option& o : options) appendEntry(out, indent + optionWords(o), o.help);
}

}  // namespace

Result<Invocation> parse(const std::vector<std::string>& words, const std::vector<Option>& common,
                         const std::vector<Command>& commands) {
    auto usage = [](std::string message) { return Status::failure(Code::Invalid, std::move(message)); };
    Invocation out;
    // Options seen before the command is known, checked once it is.
    std::vector<std::string> pending;
    bool optionsEnded = false;
    bool commandNamed = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string w = words[i];
        if (!optionsEnded && w == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" and an empty word count as plain words, not options. After "--" even "-x"
        // does, and the first plain word is still taken as the command.
        if (optionsEnded || w.size() < 2 || w[0] != '-') {
            if (!commandNamed) {
                commandNamed = true;
                for (const Command& c : commands)
                    if (*c.name && w == c.name) out.command = &c;
                if (!out.command) return usage("unknown command '" + w + "'");
                continue;
            }
            out.operands.push_back(w);
            continue;
        }
        if (w == "-h") w = "--help";
        if (w == "-V") w = "--version";
        std::string value;
        bool valueGiven = false;
        // Only the first '=' splits, so "--db=host=a dbname=b" gives --db the value "host=a
        // dbname=b".
        if (const std::size_t eq = w.find('='); eq != std::string::npos && w.compare(0, 2, "--") == 0) {
            value = w.substr(eq + 1);
            w.resize(eq);
            valueGiven = true;
        }
        // The named command's own option first: two commands may share a name.
        const Option* o = findOption(common, w);
        if (!o && out.command) o = findOption(out.command->options, w);
        // The command may still be unnamed: in "--limit 5 history" the table must tell that 5 is a
        // value and not the command. The first row with the name decides, so commands sharing an
        // option name must agree on whether it takes a value.
        if (!o)
            for (const Command& c : commands)
                if ((o = findOption(c.options, w))) break;
        if (!o) return usage("unknown option '" + w + "'");
        if (!o->value && valueGiven) return usage(w + " takes no value");
        if (o->value && valueGiven && value.empty()) return usage(w + " needs a value (" + o->value + ")");
        if (o->value && !valueGiven) {
            // The next word is the value, unless it is plainly another option.
            if (i + 1 >= words.size() || words[i + 1].compare(0, 2, "--") == 0)
                return usage(w + " needs a value (" + o->value + ")");
            value = words[++i];
        }
        // Short forms were replaced above, so "-h --help" counts as given twice.
        if (out.values.count(w)) return usage(w + " is given twice");
        out.values[w] = value;
        pending.push_back(w);
    }
    // The nameless row is chosen only after all words are read, since a command may follow any
    // number of options.
    if (!out.command)
        for (const Command& c : commands)
            if (!*c.name) out.command = &c;
    // An option of another command is an error here, named with its owner.
    for (const std::string& w : pending) {
        // "init --limit 5" ends in "init has no option '--limit'"; with no command named, "--limit
        // 5" is reported as belonging to history.
        if (findOption(common, w) || (out.command && findOption(out.command->options, w))) continue;
        const Command* owner = ownerOf(commands, w);
        if (out.command && *out.command->name) return usage(std::string(out.command->name) + " has no option '" + w + "'");
        return usage("'" + w + "' belongs to " + (owner && *owner->name ? owner->name : "no command"));
    }
    return out;
}

std::string helpText(const std::vector<Option>& common, const std::vector<Command>& commands) {
    std::string out = "Options of every command:\n";
    appendOptionLines(out, common, "  ");
    for (const Command& c : commands) {
        // Two passes over the table put the nameless row first wherever it stands; named commands
        // keep their table order.
        if (*c.name) continue;
        out += "\nWithout a command:\n";
        appendEntry(out, "  (no command)", c.summary);
        appendOptionLines(out, c.options, "  ");
    }
    out += "\nCommands:\n";
    for (const Command& c : commands) {
        if (!*c.name) continue;
        appendEntry(out, std::string("  ") + c.name + (*c.operands ? std::string(" ") + c.operands : ""), c.summary);
        appendOptionLines(out, c.options, "      ");
    }
    return out;
}

}  // namespace bbs::cli
