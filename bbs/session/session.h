// Sessions without a terminal: a script of sysop actions run against one
// plug-in instance, printing what the screens show.
//
// One command a line; blank lines and lines starting with # are skipped.
// CONTROL is a control id (136) or a caption in double quotes ("Execute";
// '&' markers and letter case do not matter). TEXT is the rest of the line,
// or a text in double quotes (\" for a quote, \\ for a backslash, \n for
// Enter, \t for a tab).
//
//   press CONTROL        press a button (PLUGDIALOG); on a check box or radio
//                        button, click it instead
//   type ID TEXT         empty the edit and type TEXT as a person would:
//                        limits, width and case styles apply
//   append ID TEXT       type TEXT after the edit's text
//   clear ID             empty the edit
//   check CONTROL        click a check box (toggles) or radio button (picks it)
//   select ID ROW        select row ROW (from 0; -1 for none) of a list
//   select ID TEXT       select the first row that starts with TEXT (quoted,
//                        or unquoted when it is not a number)
//   preferences          open the preferences screen (the host's action)
//   open                 attach a new instance after the last one was closed
//   show                 print the current screen
//   expect ID TEXT       fail unless the control's text is TEXT
//   expect-row ID TEXT   fail unless the selected row of the list is TEXT
//   expect-screen N      fail unless dialog N is on display
//   expect-message TEXT  fail unless a message to the sysop so far holds TEXT
//
// Messages for the sysop print as "! message" as they arise. A command that
// cannot be done (no such control, not an edit, no screen up, a step of the
// plug-in that failed) stops the script with "line N: ..." on the error stream.
#pragma once
#include <istream>
#include <ostream>
#include <string>

#include "bbs/scheduler/scheduler.h"
#include "bbs/status.h"

namespace bbs::session {

// The current screen of an instance as text: caption, dialog number and
// state, then every control in template order with its id, kind and value;
// list rows with tabs expanded, the selected row marked '>'. Password
// edits show masked. Frames without text or id are left out.
std::string screenText(const services::Instance& inst);

class Session {
public:
    Session(scheduler::Scheduler& scheduler, std::ostream& out);

    // Attaches the instance the script works on.
    Status start();
    // Runs one line: Invalid for a line that cannot be done as written,
    // NotFound for what it names that is not there, the plug-in's own
    // failure as the scheduler reports it.
    Status runLine(const std::string& line);
    // Runs every line; stops at the first failure, its message led by
    // "line N: ". A script that cannot be read to its end is Internal.
    Status runScript(std::istream& in);

    PluginHandle handle() const { return handle_; }
    services::Instance* instance();

private:
    // The script's commands: one row a command word, one function a command.
    struct Step;
    enum class Needs;
    struct Command;
    static const Command* findCommand(const std::string& word);
    Status prepare(Step& step);
    Status open(Step& step);
    Status show(Step& step);
    Status preferences(Step& step);
    Status expectMessage(Step& step);
    Status expectScreen(Step& step);
    Status press(Step& step);
    Status check(Step& step);
    Status type(Step& step);
    Status append(Step& step);
    Status clear(Step& step);
    enum class Typing { Replace, Append, Clear };
    Status edit(Step& step, Typing how);
    Status select(Step& step);
    Status expect(Step& step);
    Status expectRow(Step& step);

    Status report(const scheduler::Report& r);
    void printNewMessages();

    scheduler::Scheduler& scheduler_;
    std::ostream& out_;
    PluginHandle handle_ = 0;
    std::size_t messagesPrinted_ = 0;
    std::size_t diagnosticsPrinted_ = 0;
};

// `bbshost --db DB --script FILE|- [--plugin PATH] [--today M/D/YYYY]`,
// the command line already read. Returns the exit status.
struct SessionOptions {
    std::string db;
    std::string script;  // "-": standard input
    std::string plugin;  // empty: found as loader::findPlugin does
    std::string today;   // M/D/YYYY; empty: the clock
};
int runScriptedSession(const SessionOptions& options);

}  // namespace bbs::session
