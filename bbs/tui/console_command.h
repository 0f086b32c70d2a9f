// `bbshost [--db FILE] [--plugin PATH]`: the console. Without --db it opens
// the demo database in the user's data directory
// (${XDG_DATA_HOME:-~/.local/share}/velloran/demo.db), made with the demo
// generator the first time. The plug-in is libvelloran.so found by
// --plugin, $VELLORAN_PLUGIN, or next to the program (or one folder up).
#pragma once
#include <string>
#include <vector>

namespace bbs::tui {

// True when the words after the program name ask for the console: none at
// all, or only --db / --plugin with their values.
bool wantsConsole(const std::vector<std::string>& args);

// Runs the console; the exit status.
int consoleMain(const char* program, const std::vector<std::string>& args);

// The demo database's path in the user's data directory.
std::string demoDatabasePath();

}  // namespace bbs::tui
