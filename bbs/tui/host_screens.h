// The console's own screens: the change history, the undo question, the
// quit question and the message too long for the rows the screen leaves. They are templates of the same form as the plug-in's, so the
// dialog model and the widgets serve them exactly as they serve the plug-in's
// screens; only what their buttons do belongs to the console.
#pragma once
#include "bbs/dialogs/resource_script.h"

namespace bbs::tui::host_screens {

constexpr int kHistory = 900;
constexpr int kUndoQuestion = 901;
constexpr int kQuitQuestion = 902;
constexpr int kMessage = 903;

// Controls of the history screen.
constexpr int kHistoryList = 101;
constexpr int kHistoryEntry = 102;  // the selected entry whole, wrapped
constexpr int kUndoButton = 103;
constexpr int kUserButton = 104;    // "This User" / "All Users"
constexpr int kCloseButton = 2;     // Esc presses it
// Controls of the questions.
constexpr int kQuestionText = 101;
constexpr int kYes = 6;
constexpr int kNo = 7;
// Controls of the message screen (Close is kCloseButton).
constexpr int kMessageText = 101;

// The templates, parsed once.
const dialogs::DialogTemplate& screen(int number);

}  // namespace bbs::tui::host_screens
