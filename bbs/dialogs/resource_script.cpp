/*
 * Turns the text of a resource script into dialog templates, line by line, with three states:
 * outside a dialog, in its header and in its body. Each line loses its comment, is cut into tokens
 * and is read by a Reader made for that statement alone; a control's continuation lines are joined
 * on first. A bad line adds an error and reading goes on, so one pass can report several. A dialog
 * enters the map at its END even when lines in it failed, so callers must check ok() before
 * relying on the templates.
 */
#include "bbs/dialogs/resource_script.h"

#include <cctype>
#include <cstdlib>
#include <optional>

#include "bbs/dialogs/styles.h"
#include "bbs/status.h"

namespace bbs::dialogs {

// Compares the spelling, not the bits. An entry kept as "NOT WS_VISIBLE" does not match
// "WS_VISIBLE", and a style whose value is 0, such as SS_LEFT, can be told apart only this way,
// since has(0) is true for any value.
bool Styles::named(const std::string& name) const {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

// The pointer leads into this script's own map, so it is good only while the script lives and the
// entry stays; null means no such number.
const DialogTemplate* ResourceScript::find(int number) const {
    auto it = dialogs.find(number);
    return it == dialogs.end() ? nullptr : &it->second;
}

namespace {

// The text of a Word or Number is as written, for messages; that of a Text has its quotes and
// escapes resolved. The value counts for a Number only.
struct Token {
    enum Kind { Word, Number, Text, Comma, Bar, End } kind = End;
    std::string text;
    long value = 0;
};

// Splits one logical line into tokens; Invalid on a bad character or an
// unterminated text.
Result<std::vector<Token>> tokenize(const std::string& line) {
    auto refuse = [](std::string message) { return Status::failure(Code::Invalid, std::move(message)); };
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
        if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
        Token t;
        if (c == ',') { t.kind = Token::Comma; ++i; }
        else if (c == '|') { t.kind = Token::Bar; ++i; }
        else if (c == '"') {
            t.kind = Token::Text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i];
                if (d == '"') {
                    // A doubled quote must be tested before the closing one, or the text would end
                    // at its first half: "say ""hi""" reads as say "hi".
                    if (i + 1 < line.size() && line[i + 1] == '"') { t.text += '"'; i += 2; continue; }
                    closed = true; ++i; break;
                }
                // A backslash that ends the line has nothing to escape and is taken as a plain
                // character; the text is then refused as unclosed.
                if (d == '\\' && i + 1 < line.size()) {
                    char e = line[i + 1];
                    if (e == 't') t.text += '\t';
                    else if (e == 'n') t.text += '\n';
                    else t.text += e;  // \" and \\ and anything else: the character itself
                    i += 2;
                    continue;
                }
                t.text += d;
                ++i;
            }
            if (!closed) return refuse("text without its closing quote");
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            // Letters are gathered along with the digits so that hexadecimal is read whole and a
            // malformed number is refused whole, not split into a number and a word.
            std::size_t start = i;
            ++i;
            while (i < line.size() && std::isalnum(static_cast<unsigned char>(line[i]))) ++i;
            t.text = line.substr(start, i - start);
            char* end = nullptr;
            // Base 0 lets the prefix choose: 0x1F gives 31, 010 is octal and gives 8. With 12ab
            // the conversion stops at the a, so the end check refuses it.
            t.value = std::strtol(t.text.c_str(), &end, 0);
            if (end == nullptr || *end != '\0' || t.text == "-") return refuse("'" + t.text + "' is not a number");
            t.kind = Token::Number;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = i;
            while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) ++i;
            t.kind = Token::Word;
            t.text = line.substr(start, i - start);
        } else {
            return refuse(std::string("unexpected character '") + c + "'");
        }
        out.push_back(t);
    }
    // A default Token has kind End. This closing mark lets Reader look at the current token
    // without a bounds check, even on an empty line.
    out.push_back(Token{});
    return out;
}

// Reads the tokens of a line. A step that finds what it wants takes it and
// answers true; one that does not answers false and, when it is the line's
// first miss, keeps what was wanted for error().
class Reader {
public:
    // Keeps a reference to the tokens, so the vector must outlive the reader. No step moves past
    // the End token, which keeps the position in range.
    explicit Reader(const std::vector<Token>& t) : t_(t) {}
    const std::string& error() const { return error_; }
    const Token& peek() const { return t_[pos_]; }
    bool atEnd() const { return t_[pos_].kind == Token::End; }
    // Unlike the other steps, a mismatch here records no error, because callers try several words
    // in turn; they build the message with expected() when none fits. Case matters.
    bool word(const char* w) {
        if (peek().kind == Token::Word && peek().text == w) { ++pos_; return true; }
        return false;
    }
    bool number(int& out, const char* what) {
        if (peek().kind != Token::Number) return miss(expected(what));
        out = static_cast<int>(t_[pos_++].value);
        return true;
    }
    bool text(std::string& out, const char* what) {
        if (peek().kind != Token::Text) return miss(expected(what));
        out = t_[pos_++].text;
        return true;
    }
    bool comma(const char* after) {
        if (peek().kind != Token::Comma) return miss(std::string("a comma expected after ") + after);
        ++pos_;
        return true;
    }
    bool styles(Styles& out) {
        // Styles apply from left to right, and NOT covers just the one after it. WS_CHILD |
        // WS_VISIBLE | NOT WS_VISIBLE goes from 0x40000000 to 0x50000000 and back to 0x40000000,
        // while all three names are kept.
        for (;;) {
            bool negate = word("NOT");
            const Token& t = peek();
            std::uint32_t bits = 0;
            if (t.kind == Token::Word) {
                auto v = styleValue(t.text);
                if (!v) return miss("unknown style " + t.text);
                bits = *v;
            } else if (t.kind == Token::Number) {
                bits = static_cast<std::uint32_t>(t.value);
            } else {
                return miss(expected("a style"));
            }
            out.names.push_back(negate ? "NOT " + t.text : t.text);
            if (negate) out.value &= ~bits; else out.value |= bits;
            ++pos_;
            if (peek().kind != Token::Bar) return true;
            // After a bar another style must follow, so a trailing bar ends in a miss on the next
            // round.
            ++pos_;
        }
    }
    bool rect(Rect& r) {
        // Stops at the first miss; the fields read before it are already set in r.
        return number(r.x, "x") && comma("x") && number(r.y, "y") && comma("y") && number(r.cx, "width") &&
               comma("width") && number(r.cy, "height");
    }
    // Only describes the current token; it neither moves on nor records a miss.
    std::string expected(const char* what) const {
        const Token& t = peek();
        std::string found = t.kind == Token::End ? "the end of the line"
                          : t.kind == Token::Comma ? "','"
                          : t.kind == Token::Bar ? "'|'"
                          : t.kind == Token::Text ? "\"" + t.text + "\""
                          : t.text;
        return std::string(what) + " expected, found " + found;
    }

private:
    // Returns false so that a step can return it directly. Later misses do not replace the first.
    bool miss(std::string what) {
        if (error_.empty()) error_ = std::move(what);
        return false;
    }
    const std::vector<Token>& t_;
    std::size_t pos_ = 0;
    std::string error_;
};

std::string trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// The line without a trailing // comment (outside texts), trimmed.
std::string withoutComment(const std::string& line) {
    // A doubled quote flips this twice and so leaves it as it was.
    bool inText = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') inText = !inText;
        else if (!inText && line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/')
            return trimmed(line.substr(0, i));
    }
    return trimmed(line);
}

}  // namespace

ResourceScript parseResourceScript(const std::string& text) {
    ResourceScript script;
    std::vector<std::string> lines;
    {
        std::size_t start = 0;
        for (;;) {
            std::size_t nl = text.find('\n', start);
            lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            // Text after the last line break is a line too, so an empty script gives one empty
            // line and no error.
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }

    enum { Outside, Header, Body } where = Outside;
    DialogTemplate current;
    auto fail = [&](int line, const std::string& message) {
        script.errors.push_back("line " + std::to_string(line) + ": " + message);
    };
    auto finish = [&]() {
        // On a duplicate number the first definition stays, and the error names the DIALOG line of
        // the second.
        if (script.dialogs.count(current.number))
            fail(current.line, "dialog " + std::to_string(current.number) + " is defined twice");
        else
            script.dialogs[current.number] = current;
    };

    for (std::size_t n = 0; n < lines.size(); ++n) {
        // Taken before continuation lines move n on, so errors name the line where the statement
        // starts.
        int lineNo = static_cast<int>(n + 1);
        // Comments are cut from each line before joining; otherwise one after a comma would
        // swallow the continuation.
        std::string line = withoutComment(lines[n]);
        // The join below calls line.back(), which needs a line that is not empty.
        if (line.empty()) continue;
        // A control statement may go on over several lines.
        while (where == Body && (line.back() == ',' || line.back() == '|') && n + 1 < lines.size())
            line += " " + withoutComment(lines[++n]);

        const Result<std::vector<Token>> tokens = tokenize(line);
        if (!tokens) { fail(lineNo, tokens.message()); continue; }
        Reader r(*tokens);

        if (where == Outside) {
            int number = 0;
            if (!r.number(number, "a dialog number")) { fail(lineNo, r.error()); continue; }
            if (!r.word("DIALOG")) { fail(lineNo, r.expected("DIALOG")); continue; }
            // Memory options of old scripts carry no meaning here.
            while (r.word("DISCARDABLE") || r.word("MOVEABLE") || r.word("PURE") || r.word("PRELOAD") ||
                   r.word("LOADONCALL") || r.word("FIXED") || r.word("IMPURE")) {
            }
            current = DialogTemplate{};
            current.number = number;
            current.line = lineNo;
            // Valid numbers are 1 to 65535. An error here or in the rectangle still leads on to
            // the header state, so the dialog's remaining lines are read as its own.
            if (number <= 0 || number > 0xFFFF) { fail(lineNo, "dialog number " + std::to_string(number) + " is out of range"); }
            if (!r.rect(current.rect) || !r.atEnd()) {
                // With no recorded miss the rectangle was read in full, and what is wrong is a
                // token left over after it.
                fail(lineNo, r.error().empty() ? r.expected("the end of the line") : r.error());
            }
            where = Header;
            continue;
        }

        if (where == Header) {
            if (r.word("STYLE")) {
                if (!r.styles(current.styles)) fail(lineNo, r.error());
            } else if (r.word("CLASS")) {
                if (!r.text(current.className, "a class name")) fail(lineNo, r.error());
            } else if (r.word("CAPTION")) {
                if (!r.text(current.caption, "a caption")) fail(lineNo, r.error());
            } else if (r.word("FONT")) {
                if (!r.number(current.fontSize, "a font size") || !r.comma("the font size") ||
                    !r.text(current.fontName, "a font name"))
                    fail(lineNo, r.error());
            } else if (r.word("BEGIN")) {
                where = Body;
                // An empty class name counts as missing too. The body is read all the same.
                if (current.className.empty()) fail(lineNo, "dialog " + std::to_string(current.number) + " has no CLASS");
                continue;
            } else {
                fail(lineNo, r.expected("STYLE, CLASS, CAPTION, FONT or BEGIN"));
                continue;
            }
            // Skipped after a miss, since the unread tokens would report the same statement twice.
            if (r.error().empty() && !r.atEnd()) fail(lineNo, r.expected("the end of the line"));
            continue;
        }

        // Body.
        if (r.word("END")) {
            finish();
            where = Outside;
            continue;
        }
        if (!r.word("CONTROL")) { fail(lineNo, r.expected("CONTROL or END")); continue; }
        ControlTemplate c;
        c.line = lineNo;
        // The chain stops at the first miss, which r.error() then names. CONTROL "OK", 1,
        // "BorBtn", BS_DEFPUSHBUTTON | WS_CHILD | WS_TABSTOP, 10, 20, 37, 25 gives id 1, style
        // value 0x40010001 and a rectangle 37 wide and 25 high.
        if (r.text(c.text, "the control text") && r.comma("the control text") && r.number(c.id, "the control id") &&
            r.comma("the control id") && r.text(c.className, "the control class") &&
            r.comma("the control class") && r.styles(c.styles) && r.comma("the styles") && r.rect(c.rect)) {
            if (!r.atEnd()) { fail(lineNo, r.expected("the end of the line")); continue; }
            // Ids run from -1 to 65535; the two ends stay distinct, as the id is kept as an int.
            if (c.id < -1 || c.id > 0xFFFF) { fail(lineNo, "control id " + std::to_string(c.id) + " is out of range"); continue; }
            current.controls.push_back(c);
        } else {
            fail(lineNo, r.error());
        }
    }
    // The open dialog was not stored, since that happens at END; the error points to its DIALOG
    // line.
    if (where != Outside)
        fail(current.line, "dialog " + std::to_string(current.number) + " has no END");
    return script;
}

}  // namespace bbs::dialogs
