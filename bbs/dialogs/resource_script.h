// The plug-in's dialog templates, read from its resource script (the text the
// library exports as PluginResourceScript).
//
// The script holds DIALOG forms of one shape:
//
//   <number> DIALOG x, y, width, height          (dialog units)
//   STYLE <styles>          CLASS "class"
//   CAPTION "text"          FONT size, "face"     (these four in any order)
//   BEGIN
//     CONTROL "text", id, "class", <styles>, x, y, width, height
//   END
//
// <styles> are style names (styles.h) or numbers joined by '|'; "NOT NAME"
// takes a style away. Texts are in double quotes; "" or \" stands for a
// quote, \t for a tab, \\ for a backslash. Lines starting with // are
// comments, and a CONTROL statement may go on over lines that end in ',' or
// '|'. Anything else is an error that names its line.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bbs::dialogs {

// A rectangle in dialog units (4 per character cell across, 8 down).
struct Rect {
    int x = 0, y = 0, cx = 0, cy = 0;
};

// A style expression as written and as the bits it gives.
struct Styles {
    std::vector<std::string> names;  // as written, in order ("NOT X" kept as "NOT X")
    std::uint32_t value = 0;
    bool has(std::uint32_t bits) const { return (value & bits) == bits; }
    bool named(const std::string& name) const;  // written without NOT
};

struct ControlTemplate {
    std::string text;
    int id = -1;
    std::string className;  // as written ("BorBtn", "EDIT", ...)
    Styles styles;
    Rect rect;
    int line = 0;           // line of the script, for messages
};

struct DialogTemplate {
    int number = 0;
    std::string caption;
    std::string className;  // "bordlg"; window classes ignore case
    std::string fontName;
    int fontSize = 0;
    Rect rect;
    Styles styles;
    std::vector<ControlTemplate> controls;  // template order
    int line = 0;
};

// The parsed script: every template by number, or the errors.
struct ResourceScript {
    std::map<int, DialogTemplate> dialogs;
    std::vector<std::string> errors;  // "line 12: ..." in the order found
    bool ok() const { return errors.empty(); }
    const DialogTemplate* find(int number) const;
};

ResourceScript parseResourceScript(const std::string& text);

}  // namespace bbs::dialogs
