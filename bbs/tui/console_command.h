// `bbshost [--db FILE] [--plugin PATH]`: the console. Without --db it opens
// the demo database in the user's data directory
// (${XDG_DATA_HOME:-~/.local/share}/velloran/demo.db), made with the demo
// generator the first time. The plug-in is libvelloran.so found by
// --plugin, $VELLORAN_PLUGIN, or next to the program (or one folder up).
#pragma once
#include <string>

namespace bbs::tui {

// Runs the console on the database `db` (empty: the demo database) with the
// plug-in found from `plugin` as loader::findPlugin does; the exit status.
int consoleMain(const char* program, std::string db, const std::string& plugin);

// The demo database's path in the user's data directory.
std::string demoDatabasePath();

}  // namespace bbs::tui
