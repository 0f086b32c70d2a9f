// End to end: the real host runtime, the built libvelloran.so and a fresh
// database made by the demo generator, with a few known records added so the
// tests can name them. Each test drives a session with lines of the script
// language (bbs/session/session.h) and looks at screens and the database.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <vector>
#include <memory>
#include <sstream>
#include <string>

#include "bbs/session/runtime.h"
#include "bbs/session/session.h"
#include "bbs/store/store.h"
#include "tests/support/scratch.h"

namespace integration {

// The known records.
struct Known {
    std::int64_t userId = 0;      // "Zedd, Quill" handle "QuillZ"
    std::int64_t otherUserId = 0; // "Zedd, Ada"   handle "AdaZ"
    std::int64_t creditId = 0;    // a new credit of Quill, today
    std::int64_t logIds[2] = {};  // Quill logged in today, twice
    std::int64_t mailIds[2] = {}; // to Quill, from Ada
};

// The pinned day: 15 June 2025, noon.
HostDate TourToday();

// The fields that differ between two versions of a record (Tour::record),
// with their new values.
std::map<std::string, std::string> changed(const std::map<std::string, std::string>& before,
                                           const std::map<std::string, std::string>& after);

class Tour : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the lines in order; false (and a test failure naming the line)
    // at the first that fails.
    bool run(std::initializer_list<std::string> lines);
    // Runs one line and gives its error ("" when it succeeded).
    std::string attempt(const std::string& line);

    bbs::services::Instance& inst();
    bbs::dialogs::Dialog& screen();
    int screenNumber();
    std::string text(int id);
    std::vector<std::string> rows(int id);
    std::string out() const { return out_.str(); }

    bbs::store::Store& db() { return runtime_->store(); }
    std::int64_t number(const bbs::store::TableDef& t, std::int64_t id, const char* field);
    std::string textField(const bbs::store::TableDef& t, std::int64_t id, const char* field);
    bool exists(const bbs::store::TableDef& t, std::int64_t id) { return db().exists(t, id).ok(); }
    // Every field of a record, as "name=value" lines, for before/after comparisons.
    std::map<std::string, std::string> record(const bbs::store::TableDef& t, std::int64_t id);

    // The demo records and the known ones, written before the runtime starts.
    void fill(bbs::store::Store& into);

    // From the main menu to the user listing of the known user.
    bool toListing();
    // Runs SQL on the database as another program would, behind the store's back; the error, or "".
    std::string asAnotherProgram(const std::string& sql);

    Known known;
    // The database, its journal files and its card key.
    bbs::testing::ScratchDir dir_{"tour"};
    std::string target_;  // the database: a file in dir_, or one of the PostgreSQL test cluster
    std::unique_ptr<bbs::session::Runtime> runtime_;
    std::ostringstream out_;
    std::unique_ptr<bbs::session::Session> session_;
};

}  // namespace integration
