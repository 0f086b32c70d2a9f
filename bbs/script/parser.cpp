/*
 * Cuts a command text from left to right into pieces, each a parsed command or a stretch with an
 * error. parseCommands drives the scan, parseOne reads one command through a Reader, and
 * nextCommand finds where to resume after something unreadable. A broken command therefore costs
 * only the text up to the next command head, and the pieces keep the order of the text. Nothing is
 * trimmed or converted: blanks inside the parentheses stay part of the names and values.
 */
#include "bbs/script/parser.h"

#include <cstring>

namespace bbs::script {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Folds only a to z, so the result does not depend on the locale and other bytes pass unchanged.
char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Tests a prefix only: "setflag" also passes for "set", so callers that need the whole word
// compare the length as well.
bool startsWithNoCase(const std::string& s, std::size_t at, const char* word) {
    const std::size_t n = std::strlen(word);
    if (at + n > s.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (fold(s[at + i]) != fold(word[i])) return false;
    return true;
}

// The opening parenthesis is part of each head, so "[set(" does not match "[setflag(". A verb
// added to parseOne needs its head here too, or the search after an error would pass over it.
const char* const kHeads[] = {"[set(", "[setflag(", "[clearflag(", "[delete("};

// The next position at or after from where a command begins; npos if none.
std::size_t nextCommand(const std::string& s, std::size_t from) {
    for (std::size_t p = s.find('[', from); p != std::string::npos; p = s.find('[', p + 1))
        for (const char* h : kHeads)
            if (startsWithNoCase(s, p, h)) return p;
    return std::string::npos;
}

// A cursor that only moves forward. A failed eat or until leaves it in place, but quoted has
// already passed the opening quote when the closing one is missing.
class Reader {
public:
    Reader(const std::string& s, std::size_t at) : s_(s), p_(at) {}
    std::size_t pos() const { return p_; }
    bool eat(char c) {
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool peek(char c) const { return p_ < s_.size() && s_[p_] == c; }
    // Characters up to (not including) one of the stop characters; false at the end of the text.
    bool until(const char* stops, std::string& out) {
        const std::size_t e = s_.find_first_of(stops, p_);
        if (e == std::string::npos) return false;
        out = s_.substr(p_, e - p_);
        p_ = e;
        return true;
    }
    // A double-quoted text; the opening quote is at the read position.
    bool quoted(std::string& out) {
        if (!eat('"')) return false;
        const std::size_t e = s_.find('"', p_);
        if (e == std::string::npos) return false;
        out = s_.substr(p_, e - p_);
        p_ = e + 1;
        return true;
    }

private:
    const std::string& s_;
    std::size_t p_;
};

// Parses the command at s[at] == '['; on success sets end past its "]".
std::string parseOne(const std::string& s, std::size_t at, Command& c, std::size_t& end) {
    Reader r(s, at + 1);
    std::string name;
    // Brackets stop the name too, so in "[note] [set(" the read ends at the first "]" and fails
    // instead of running on to the later parenthesis.
    if (!r.until("([]", name) || !r.eat('(')) return "no \"(\" after the command name";
    const std::string verb = name;
    auto closes = [&]() { return r.eat(')') && r.eat(']'); };

    if (startsWithNoCase(verb, 0, "set") && verb.size() == 3) {
        // Stopping at ")" as well keeps a missing comma from being made up by one further on in
        // the text; the same pairing of until and eat guards the later arguments.
        if (!r.until(",)", c.table) || !r.eat(',')) return "set: no \",\" after the table name";
        const bool settings = c.table.size() == 8 && startsWithNoCase(c.table, 0, "settings");
        c.verb = settings ? Verb::SetSetting : Verb::Set;
        if (!settings) {
            if (!r.until(",)", c.id) || !r.eat(',')) return "set: no \",\" after the record id";
        }
        if (r.peek('"')) {
            std::string assignment;
            if (!r.quoted(assignment)) return "set: the text has no closing double quote";
            // The first "=" splits, so "Note=a=b" gives the field Note and the value a=b.
            const std::size_t eq = assignment.find('=');
            if (eq == std::string::npos) return "set: no \"=\" in the quoted assignment";
            c.field = assignment.substr(0, eq);
            c.value = assignment.substr(eq + 1);
            c.quoted = true;
            c.quotedAssignment = true;
        } else {
            if (!r.until("=)", c.field) || !r.eat('=')) return "set: no \"=\" after the field name";
            if (r.peek('"')) {
                if (!r.quoted(c.value)) return "set: the text has no closing double quote";
                c.quoted = true;
            } else if (!r.until(")", c.value)) {
                return "set: no \")]\" after the value";
            }
        }
        if (!closes()) return "set: no \")]\" after the value";
    } else if ((startsWithNoCase(verb, 0, "setflag") && verb.size() == 7) ||
               (startsWithNoCase(verb, 0, "clearflag") && verb.size() == 9)) {
        c.verb = verb.size() == 7 ? Verb::SetFlag : Verb::ClearFlag;
        if (!r.until(",)", c.id) || !r.eat(',')) return name + ": no \",\" after the user id";
        if (!r.until(")", c.value)) return name + ": no \")]\" after the flag";
        if (!closes()) return name + ": no \")]\" after the flag";
    } else if (startsWithNoCase(verb, 0, "delete") && verb.size() == 6) {
        c.verb = Verb::Delete;
        if (!r.until(",)", c.table) || !r.eat(',')) return "delete: no \",\" after the table name";
        if (!r.until(")", c.id)) return "delete: no \")]\" after the record id";
        if (!closes()) return "delete: no \")]\" after the record id";
    } else {
        return "'" + name + "' is not a command (set, setflag, clearflag, delete)";
    }
    // Set only on success; for "[setflag(5,A)]" at 0 it becomes 14, just past the closing bracket.
    end = r.pos();
    c.text = s.substr(at, end - at);
    return std::string();
}

std::string excerpt(const std::string& s, std::size_t from, std::size_t to) {
    std::string t = s.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (t.size() > 60) t = t.substr(0, 57) + "...";
    return t;
}

}  // namespace

// Every turn moves p forward, since both searches can only return a later position, so the loop
// ends. A piece with an error may hold a default or half-filled command, so ok() must be checked
// before the command is used.
std::vector<Piece> parseCommands(const std::string& text) {
    std::vector<Piece> pieces;
    std::size_t p = 0;
    while (true) {
        while (p < text.size() && isSpace(text[p])) ++p;
        if (p >= text.size()) break;
        Piece piece;
        if (text[p] != '[') {
            const std::size_t next = nextCommand(text, p);
            piece.error = "'" + excerpt(text, p, next) + "' is not a command; skipped";
            pieces.push_back(std::move(piece));
            if (next == std::string::npos) break;
            p = next;
            continue;
        }
        std::size_t end = 0;
        const std::string error = parseOne(text, p, piece.command, end);
        if (error.empty()) {
            pieces.push_back(std::move(piece));
            p = end;
            continue;
        }
        // Skip to the next command head; nothing of the broken one is used.
        const std::size_t next = nextCommand(text, p + 1);
        piece.command.text = excerpt(text, p, next);
        piece.error = error + "; skipped";
        pieces.push_back(std::move(piece));
        if (next == std::string::npos) break;
        p = next;
    }
    return pieces;
}

}  // namespace bbs::script
