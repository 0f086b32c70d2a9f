/*
 * Keeps four dialog templates as resource script text and hands them out by number. The first call
 * to screen() parses the whole text, and later calls only search the result. The numbers and
 * control ids in the text must agree with the constants in the header, since nothing checks one
 * against the other.
 */
#include "bbs/tui/host_screens.h"

#include <cstdlib>

namespace bbs::tui::host_screens {
namespace {

// 316 x 176 dialog units is 79 x 22 cells: the history and the message fit
// an 80 x 24 terminal with their title bars and the status line.
const char* const kScript = R"(
900 DIALOG 0, 0, 316, 176
STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME
CLASS "bordlg"
CAPTION "Change History"
FONT 8, "Helv"
BEGIN
  CONTROL "", 101, "LISTBOX", LBS_NOTIFY | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 0, 316, 112
  CONTROL "", 102, "EDIT", ES_MULTILINE | ES_READONLY | WS_CHILD | WS_VISIBLE, 4, 116, 308, 32
  CONTROL "&Undo Entry", 103, "BorBtn", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, 8, 156, 80, 16
  CONTROL "&This User", 104, "BorBtn", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 118, 156, 80, 16
  CONTROL "&Close", 2, "BorBtn", BS_DEFPUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 228, 156, 80, 16
END

901 DIALOG 0, 0, 260, 96
STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME
CLASS "bordlg"
CAPTION "UNDO CHANGE"
FONT 8, "Helv"
BEGIN
  CONTROL "", 101, "STATIC", SS_LEFT | WS_CHILD | WS_VISIBLE, 8, 8, 244, 40
  CONTROL "Take this change back?", -1, "STATIC", SS_CENTER | WS_CHILD | WS_VISIBLE, 8, 52, 244, 8
  CONTROL "", 6, "BorBtn", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, 60, 70, 50, 16
  CONTROL "", 7, "BorBtn", BS_DEFPUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 150, 70, 50, 16
END

902 DIALOG 0, 0, 240, 80
STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME
CLASS "bordlg"
CAPTION "QUIT VELLORAN"
FONT 8, "Helv"
BEGIN
  CONTROL "", 101, "STATIC", SS_CENTER | WS_CHILD | WS_VISIBLE, 8, 8, 224, 24
  CONTROL "Quit and lose it?", -1, "STATIC", SS_CENTER | WS_CHILD | WS_VISIBLE, 8, 36, 224, 8
  CONTROL "", 6, "BorBtn", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, 50, 54, 50, 16
  CONTROL "", 7, "BorBtn", BS_DEFPUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 140, 54, 50, 16
END

903 DIALOG 0, 0, 316, 176
STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME
CLASS "bordlg"
CAPTION "MESSAGE"
FONT 8, "Helv"
BEGIN
  CONTROL "", 101, "EDIT", ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, 4, 308, 144
  CONTROL "&Close", 2, "BorBtn", BS_DEFPUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, 118, 156, 80, 16
END
)";

}  // namespace

const dialogs::DialogTemplate& screen(int number) {
    // Initialised by the first call only, even if several threads make it at once. It lives until
    // the program exits, so the references returned below can be kept.
    static const dialogs::ResourceScript script = dialogs::parseResourceScript(kScript);
    // A failed parse and an unknown number both end as null: 903 is found, 904 is not. If the
    // parse fails no number is looked up, so a mistake in one template can take all four screens
    // with it.
    const dialogs::DialogTemplate* t = script.ok() ? script.find(number) : nullptr;
    // The function returns a reference, so it has no way to report a missing template to its
    // caller.
    if (!t) std::abort();  // the console's own templates are fixed text
    return *t;
}

}  // namespace bbs::tui::host_screens
