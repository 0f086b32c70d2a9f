// End to end: no date changes century without the sysop seeing it. Each date
// field of the screens, for dates from 1937 to 2031 and the empty date: the
// screen shows the year in four digits where the edit takes them, a save
// with nothing typed keeps the date, a typed four-digit year is taken as
// typed, and a typed two-digit year is read as the field means it (a date of
// birth never lies ahead; other dates fall in the window of the 79 years
// before this year to the 20 after, with this day 15 June 2025).
#include "bbs/script/history.h"
#include "bbs/values/values.h"
#include "tests/integration/runtime_fixture.h"

namespace integration {
namespace {

using bbs::store::creditTable;
using bbs::store::userTable;

std::int64_t date(int y, int m, int d) { return *bbs::values::makeDate({y, m, d}); }

struct DateField {
    const char* field;
    const bbs::store::TableDef& (*table)();
    std::vector<std::string> open;  // from the user listing to the screen
    int control;
    bool fullYear;   // shown with a four-digit year
    bool pastOnly;   // a two-digit year never reads as a date ahead
};

const std::vector<DateField>& dateFields() {
    static const std::vector<DateField> fields = {
        {"birth", userTable, {"press \"User Info\""}, 163, true, true},
        {"expiration", userTable, {"press \"Limits\""}, 231, true, false},
        {"Expire", creditTable, {"press \"Credits\"", "select 114 0", "press \"EDIT\""}, 107, true, false},
        // The processed date's edit takes 9 characters: the short form.
        {"Processed", creditTable, {"press \"Credits\"", "select 114 0", "press \"EDIT\""}, 111, false, false},
    };
    return fields;
}

class DateFieldTour : public Tour {
protected:
    std::int64_t idOf(const DateField& f) { return &f.table() == &userTable() ? known.userId : known.creditId; }
    void store(const DateField& f, std::int64_t value) {
        ASSERT_TRUE(db().writeField(f.table(), idOf(f), *f.table().field(f.field), value).ok());
    }
    std::int64_t stored(const DateField& f) { return number(f.table(), idOf(f), f.field); }
    // From the main menu to the field's screen.
    void open(const DateField& f) {
        ASSERT_TRUE(toListing());
        for (const std::string& line : f.open) ASSERT_TRUE(run({line}));
    }
    // UPDATE, with what is typed, then back to the main menu.
    void save(const std::vector<std::string>& typing) {
        for (const std::string& line : typing) ASSERT_TRUE(run({line}));
        ASSERT_TRUE(run({"press \"UPDATE\""}));
        if (!attempt("press \"Main\"").empty()) attempt("press \"Main Menu\"");
        ASSERT_EQ(screenNumber(), 1);
    }
};

TEST_F(DateFieldTour, EveryDateFieldKeepsItsCentury) {
    struct Year {
        int year;
        int birthFromTwoDigits;  // the year "6/30/yy" gives as a date of birth
        int otherFromTwoDigits;  // ... in any other date field
    };
    const Year years[] = {
        {1937, 1937, 2037}, {1945, 1945, 2045}, {1999, 1999, 1999}, {2001, 2001, 2001}, {2031, 1931, 2031},
    };
    for (const DateField& f : dateFields()) {
        for (const Year& y : years) {
            SCOPED_TRACE(std::string(f.field) + " " + std::to_string(y.year));
            const std::int64_t value = date(y.year, 6, 30);
            store(f, value);
            char yy[8];
            std::snprintf(yy, sizeof yy, "%02d", y.year % 100);

            open(f);
            EXPECT_EQ(text(f.control), "6/30/" + (f.fullYear ? std::to_string(y.year) : std::string(yy)));
            save({});
            EXPECT_EQ(stored(f), value) << "untouched";

            // Typed: another day, so that the text is not the one shown
            // (a short-form date typed back as shown keeps its century).
            open(f);
            save({"type " + std::to_string(f.control) + " 6/29/" + std::to_string(y.year)});
            EXPECT_EQ(stored(f), date(y.year, 6, 29)) << "typed with four digits";

            open(f);
            save({"type " + std::to_string(f.control) + " 6/28/" + yy});
            EXPECT_EQ(stored(f), date(f.pastOnly ? y.birthFromTwoDigits : y.otherFromTwoDigits, 6, 28))
                << "typed with two digits";
        }
        SCOPED_TRACE(std::string(f.field) + " empty");
        store(f, kEmpty32);
        open(f);
        EXPECT_EQ(text(f.control), "");
        save({});
        EXPECT_EQ(stored(f), kEmpty32) << "untouched empty date";
        store(f, date(1999, 6, 30));
        open(f);
        save({"type " + std::to_string(f.control) + " "});
        EXPECT_EQ(stored(f), kEmpty32) << "emptied";
    }
}

TEST_F(DateFieldTour, ABirthDateTypedForTodayIsTodayAndOneDayLaterIsACenturyBack) {
    const DateField& birth = dateFields()[0];
    open(birth);
    save({"type 163 6/15/25"});
    EXPECT_EQ(stored(birth), date(2025, 6, 15));
    open(birth);
    save({"type 163 6/16/25"});
    EXPECT_EQ(stored(birth), date(1925, 6, 16));
}

TEST_F(DateFieldTour, HistoryShowsFourDigitYears) {
    const DateField& birth = dateFields()[0];
    store(birth, date(1937, 2, 10));
    open(birth);
    save({"type 163 2/11/37"});
    bbs::store::HistoryFilter all;
    const std::vector<std::string> lines = bbs::script::historyLines(db(), all).value_or({});
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("birth: 2/10/1937 -> 2/11/1937"), std::string::npos) << lines.front();
}

}  // namespace
}  // namespace integration
