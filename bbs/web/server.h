// `bbshost serve`: the sysop console as a web page, for several sysops at
// once, each signed in with an account of `bbshost sysop`.
//
// Requests arrive on the HTTP library's worker threads; anything touching
// the plug-in, an instance or the database is handed to the one plug-in
// thread (plugin_thread.h). The page (bbs/web/page) draws the view JSON the
// server sends and sends back what the sysop does:
//
//   GET  /                 the page; /app.js, /app.css its script and style
//   POST /api/login        name, password: sets the session cookie, answers the CSRF token
//   GET  /api/session      who is signed in, and the CSRF token (after a reload)
//   GET  /api/view         the current view
//   GET  /api/events       server-sent events: every new view, "ended" when the session ends
//   POST /api/act          op=press|click|type|select|preferences|undo with id, row, text, entry
//   GET  /api/history      the change history, newest first
//   POST /api/logout
//
// Every POST but login needs the session cookie and the header X-CSRF-Token;
// login needs the header X-Velloran-Login and a same-origin Origin.
#pragma once
#include <string>
#include <vector>

namespace bbs::web {

struct ServeOptions {
    std::string db, plugin;
    std::string listen = "127.0.0.1:8080";  // ADDR:PORT; port 0 picks a free one
    std::string tlsCert, tlsKey;            // both or neither
    bool insecureHttp = false;              // plain HTTP on a non-loopback address (behind a TLS proxy)
    std::string idleTimeout;                // seconds, as typed; empty: 15 minutes
    std::string today;                      // M/D/YYYY; empty: the clock
};

// `bbshost --db DB serve ...`, the command line already read. The exit status.
int runServe(const ServeOptions& options);

// `bbshost --db DB sysop add NAME | list | remove NAME | passwd NAME`:
// words are the operands after "sysop". The exit status.
int runSysop(const std::string& db, const std::vector<std::string>& words);

}  // namespace bbs::web
