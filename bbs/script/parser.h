// Reading a text of bracketed host commands into its commands:
//
//   [set(TABLE,ID,Field=number)]        [set(TABLE,ID,Field="text")]
//   [set(settings,Field="text")]        [set(TABLE,ID,"Field=text")]
//   [setflag(ID,flag)]  [clearflag(ID,flag)]  [delete(TABLE,ID)]
//
// Commands follow each other directly (blanks and line breaks between them
// are allowed). A quoted text runs to the next double quote, so it may hold
// brackets, commas, parentheses and line breaks; there is no escaping and a
// text cannot hold a double quote. An unquoted value or a flag runs to the
// next ")". Command names match without regard to ASCII case. The parser only
// splits; what the names and values mean is checked by the executor.
#pragma once
#include <string>
#include <vector>

namespace bbs::script {

enum class Verb { Set, SetSetting, SetFlag, ClearFlag, Delete };

struct Command {
    Verb verb = Verb::Set;
    std::string text;    // the command as written, for messages
    std::string table;   // set, delete
    std::string id;      // set (not settings), setflag, clearflag, delete: as written
    std::string field;   // set
    std::string value;   // set: the value (without quotes); setflag/clearflag: the flag
    bool quoted = false;            // the value stood in double quotes
    bool quotedAssignment = false;  // "Field=text": the quote opened before the field name
};

// One piece of the text: a command, or a stretch that is none (error set).
struct Piece {
    Command command;
    std::string error;  // empty for a command
    bool ok() const { return error.empty(); }
};

std::vector<Piece> parseCommands(const std::string& text);

}  // namespace bbs::script
