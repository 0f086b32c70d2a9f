/*
 * Builds a filled database, starts the host runtime and its plug-in on it, and gives tests short
 * calls to drive a session and read back what it did. SetUp makes the store, fills it, closes it,
 * then lets the runtime open it again and attaches a session. Script lines go through run or
 * attempt, which share the one session and its output stream. The screen readers look at the live
 * dialog, while record, number and textField go to the store, so a test can compare what is shown
 * with what is saved.
 */
#include "tests/integration/runtime_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "bbs/demo/demo.h"
#include "bbs/store/sqlite_testing.h"
#include "bbs/values/values.h"
#include "tests/support/backends.h"
#include "tests/support/opened.h"

namespace integration {

using bbs::store::FieldValue;

// Walks the later record, so a field present only in the earlier one is not reported. With before
// {City: Tarn, State: OR} and after {City: Oslo, State: OR} the result is {City: Oslo}.
std::map<std::string, std::string> changed(const std::map<std::string, std::string>& before,
                                           const std::map<std::string, std::string>& after) {
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : after) {
        auto it = before.find(k);
        if (it == before.end() || it->second != v) out[k] = v;
    }
    return out;
}

HostDate TourToday() { return *bbs::values::makeDate({2025, 6, 15, 12, 0}); }

void Tour::SetUp() {
    ASSERT_FALSE(dir_.path().empty());
    std::string error;
    bbs::session::StartOptions start;
    // Set before create, because the same store options serve both the making of the database here
    // and the runtime's opening of it below.
    start.store.passwordCost = bbs::store::PasswordCost::Minimum;
    target_ = bbs::testing::freshTarget(dir_ / "bbs.db", error);
    ASSERT_FALSE(target_.empty()) << error;
    {
        // Made and filled first, then opened as every start opens a database.
        std::unique_ptr<bbs::store::Store> made = bbs::testing::opened(bbs::store::Store::create(target_, start.store), error);
        ASSERT_TRUE(made) << error;
        fill(*made);
        // A failed ASSERT in fill returns from fill alone, so SetUp has to look for it and stop.
        // Leaving the block then destroys the store before the runtime opens the same target.
        if (HasFatalFailure()) return;
    }
    start.db = target_;
    start.plugin = VELLORAN_PLUGIN_PATH;
    // The same pinned day that fill dates its records from, so their distance from today does not
    // depend on the clock.
    start.host.today = TourToday();
    start.host.pivotYear = 2025;
    auto started = bbs::session::Runtime::start(start);
    ASSERT_TRUE(started) << "the runtime did not start: " << started.message();
    runtime_ = started.take();
    // The session is built on the runtime's scheduler, so the runtime has to exist first.
    session_ = std::make_unique<bbs::session::Session>(runtime_->scheduler(), out_);
    const bbs::Status attached = session_->start();
    ASSERT_TRUE(attached) << attached.message;
}

void Tour::fill(bbs::store::Store& into) {
    bbs::demo::DemoOptions demo;
    demo.users = 40;
    demo.credits = 60;
    demo.log = 200;
    demo.mail = 40;
    demo.today = TourToday();
    bbs::Status filled = bbs::demo::fillDemo(into, demo);
    ASSERT_TRUE(filled.ok()) << filled.message;

    const HostDate today = TourToday();
    bbs::store::UserRow quill;
    quill.first = "Quill";
    quill.last = "Zedd";
    quill.handle = "QuillZ";
    quill.fields["City"] = std::string("Tarn");
    quill.fields["State"] = std::string("OR");
    quill.fields["Country"] = std::string("USA");
    quill.fields["DayTime"] = std::int64_t{60};
    quill.fields["DayByte"] = std::int64_t{500000};
    quill.fields["DayTimeLeft"] = std::int64_t{30};
    quill.fields["DayByteLeft"] = std::int64_t{1000};
    // The limits test expects this as $12.50, and the 60 of DayTime as 60; change them together
    // with the tests.
    quill.fields["Balance"] = std::int64_t{1250};
    quill.fields["expiration"] = std::int64_t{*bbs::values::makeDate({2026, 1, 31})};
    quill.fields["LocalNet"] = std::string("quill");
    quill.fields["Title"] = std::string("Dr.");
    const auto quillId = into.insertUser(quill);
    ASSERT_TRUE(quillId) << quillId.message();
    known.userId = *quillId;
    ASSERT_TRUE(into.setPassword(known.userId, "secret").ok());
    ASSERT_TRUE(into.addFlag(known.userId, "sysop").ok());

    // Inserted before the letters, which need her id as their sender. She shares the last name
    // that toListing searches for.
    bbs::store::UserRow ada;
    ada.first = "Ada";
    ada.last = "Zedd";
    ada.handle = "AdaZ";
    const auto adaId = into.insertUser(ada);
    ASSERT_TRUE(adaId) << adaId.message();
    known.otherUserId = *adaId;

    // The one credit fill gives Quill. Tests pick row 0 of the credit list and then read
    // known.creditId, so the two must stay the same record.
    bbs::store::CreditRow credit;
    credit.userId = known.userId;
    credit.amount = 1999;
    credit.date = today - 60;
    credit.card = "VISA";
    credit.number = "4111";
    credit.approval = "OK123";
    credit.item = "Gold membership";
    credit.holder = "Quill Zedd";
    credit.address = "1 Main St";
    const auto creditId = into.insertCredit(credit);
    ASSERT_TRUE(creditId) << creditId.message();
    known.creditId = *creditId;

    for (int i = 0; i < 2; ++i) {
        bbs::store::LogRow log;
        log.userId = known.userId;
        log.date = today - 120 + 30 * i;
        log.code = 1;  // logged in
        const auto id = into.insertLog(log);
        ASSERT_TRUE(id) << id.message();
        known.logIds[i] = *id;
    }
    for (int i = 0; i < 2; ++i) {
        bbs::store::MailRow mail;
        mail.userId = known.userId;
        mail.fromId = known.otherUserId;
        // Index 0 is the older letter: sent at today - 2880 and received at today - 2875, against
        // today - 1440 and today - 1435 for index 1.
        mail.sent = today - 1440 * (2 - i);
        mail.received = today - 1440 * (2 - i) + 5;
        mail.subject = i == 0 ? "First letter" : "Second letter";
        mail.body = i == 0 ? "Hello Quill,\nthe first line.\nBye." : "Another body";
        const auto id = into.insertMail(mail);
        ASSERT_TRUE(id) << id.message();
        known.mailIds[i] = *id;
    }
}

// Runs even when SetUp failed, hence the check for a runtime. Diagnostics are collected while the
// host still exists, and the session goes before the runtime whose scheduler it uses.
void Tour::TearDown() {
    if (runtime_) {
        bbs::services::Host& host = runtime_->host();
        for (PluginHandle h : host.handles())
            for (const std::string& d : host.find(h)->diagnostics) ADD_FAILURE() << "service call missed: " << d;
    }
    session_.reset();
    runtime_.reset();
}

bool Tour::run(std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) {
        if (const bbs::Status s = session_->runLine(line); !s) {
            ADD_FAILURE() << "'" << line << "': " << s.message << "\n--- output so far:\n" << out_.str();
            return false;
        }
    }
    return true;
}

// Adds no test failure, unlike run, so a test can expect a refusal and compare its words.
std::string Tour::attempt(const std::string& line) { return session_->runLine(line).message; }

bbs::services::Instance& Tour::inst() { return *session_->instance(); }
bbs::dialogs::Dialog& Tour::screen() { return *inst().dialog; }
// Gives 0 when no screen is up, where screen() needs an instance with a dialog.
int Tour::screenNumber() {
    bbs::services::Instance* i = session_->instance();
    return i && i->screenUp() ? i->dialog->number() : 0;
}
std::string Tour::text(int id) {
    const std::string* t = screen().text(id);
    return t ? *t : "(no control " + std::to_string(id) + ")";
}
// A missing control and a list without rows both give an empty result.
std::vector<std::string> Tour::rows(int id) {
    std::vector<std::string> out;
    const bbs::dialogs::LiveControl* c = screen().find(id);
    if (!c) return out;
    for (std::size_t r = 0; r < c->rows.size(); ++r) out.push_back(c->shownRow(r));
    return out;
}

// The field name must exist in the table, as its definition is dereferenced. A failed read or a
// value that is not an integer gives -999999.
std::int64_t Tour::number(const bbs::store::TableDef& t, std::int64_t id, const char* field) {
    auto v = db().readField(t, id, *t.field(field));
    return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -999999;
}

std::string Tour::textField(const bbs::store::TableDef& t, std::int64_t id, const char* field) {
    auto v = db().readField(t, id, *t.field(field));
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "(none)";
}

// Integers become decimal text, so a Balance of 1250 reads "1250". A field that cannot be read is
// left out of the map.
std::map<std::string, std::string> Tour::record(const bbs::store::TableDef& t, std::int64_t id) {
    std::map<std::string, std::string> out;
    for (const bbs::store::FieldDef& f : t.fields) {
        auto v = db().readField(t, id, f);
        if (!v) continue;
        out[f.name] = std::holds_alternative<std::int64_t>(*v) ? std::to_string(std::get<std::int64_t>(*v))
                                                               : std::get<std::string>(*v);
    }
    return out;
}

std::string Tour::asAnotherProgram(const std::string& sql) {
    // The database name is what follows the last slash of the target.
    if (bbs::testing::onPostgres()) return bbs::testing::clusterCommand(sql, target_.substr(target_.rfind('/') + 1));
    std::string error;
    auto other = bbs::testing::opened(bbs::store::testing::openAsAnotherProgram(target_), error);
    if (!other) return error;
    const auto done = other->exec(sql);
    return done ? "" : done.message;
}

// Has to start on screen 1; a test that calls it again must return there first.
bool Tour::toListing() {
    return run({"expect-screen 1", "check 136", "press \"Execute\"", "expect-screen 2", "type 12 zedd",
                "press \"Search\"", "expect-screen 3"});
}

}  // namespace integration
