// End to end: every edit a save step reads reaches the field it is named for.
// Each edit gets a value of its own, so a field name the host does not know,
// or two edits that write each other's field, show as a difference.
#include <map>

#include "bbs/values/values.h"
#include "tests/integration/runtime_fixture.h"

namespace integration {
namespace {

using bbs::store::creditTable;
using bbs::store::userTable;
using Record = std::map<std::string, std::string>;

// Gives the date as decimal text, the form in which record() holds it. The date must be a real
// one, since the result is dereferenced.
std::string dateValue(int y, int m, int d) { return std::to_string(*bbs::values::makeDate({y, m, d})); }

// What is typed and what is stored can differ: "$3.21" typed into control 230 is stored as 321.
struct Edit {
    int control;
    const char* typed;
    const char* field;
    std::string saved;  // as the record holds it
};

// The table pointer also decides which known record the test reads, so it has to be the address of
// userTable() or creditTable().
struct Screen {
    const char* name;
    std::vector<std::string> open;  // from the user listing
    const bbs::store::TableDef* table;
    std::vector<Edit> edits;
};

// Found by GoogleTest through the argument's namespace, so a failing case prints its screen's
// name.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

// Shared by the row that types it and the check that logs it in, so both use the same text.
const Edit kPassword{119, "n3wpass", "Password", "n3wpass"};

class SaveFields : public Tour, public ::testing::WithParamInterface<Screen> {};

TEST_P(SaveFields, EveryEditReachesItsOwnField) {
    const Screen& s = GetParam();
    const std::int64_t id = s.table == &userTable() ? known.userId : known.creditId;
    ASSERT_TRUE(toListing());
    // One line per call, because run takes an initializer list, which cannot be made from a
    // vector.
    for (const std::string& line : s.open) ASSERT_TRUE(run({line}));
    const Record before = record(*s.table, id);
    Record expected;
    for (const Edit& e : s.edits) {
        ASSERT_TRUE(run({"type " + std::to_string(e.control) + " " + e.typed})) << e.field;
        expected[e.field] = e.saved;
        // A value the record already holds would be missing from the differences and fail the
        // comparison at the end for the wrong reason. The stored Amount is 1999, for example, so
        // the credit row types 4.56.
        ASSERT_NE(before.at(e.field), e.saved) << e.field << ": pick a value the record does not hold";
    }
    ASSERT_TRUE(run({"press \"UPDATE\""}));
    for (const std::string& m : inst().messages) ADD_FAILURE() << "message: " << m;
    Record after = record(*s.table, id);
    Record got = changed(before, after);
    // True just for the screen that types a password. The entry leaves both maps because the
    // stored hash cannot be compared with the typed text.
    if (expected.erase("Password")) {
        // Stored as its hash: checked by what it opens.
        EXPECT_TRUE(db().checkPassword(known.userId, kPassword.typed));
        got.erase("Password");
    }
    // Equality catches a lost edit, a stray write and a swap alike: were controls 201 and 203
    // crossed, CallTime would hold 12 and DayTime 11.
    EXPECT_EQ(got, expected);
}

// Saved values differ from one another within a screen, or a swap would go unseen. The Limits row
// types the remaining quotas beside their limits: with WeekTime typed and WeekTimeLeft left empty,
// the save would write 0 there and add a field the row does not expect. State is given in capitals
// because its edit upper-cases what is typed.
INSTANTIATE_TEST_SUITE_P(
    EverySaveStep, SaveFields,
    ::testing::Values(
        Screen{"Limits",
               {"press \"Limits\"", "expect-screen 5"},
               &userTable(),
               {{201, "11", "CallTime", "11"},       {203, "12", "DayTime", "12"},
                {209, "13", "WeekTime", "13"},       {207, "14", "MonthTime", "14"},
                {205, "15", "PermTime", "15"},       {211, "16", "DayTimeLeft", "16"},
                {215, "17", "WeekTimeLeft", "17"},   {213, "18", "MonthTimeLeft", "18"},
                {200, "1001", "CallByte", "1001"},   {202, "1002", "DayByte", "1002"},
                {208, "1003", "WeekByte", "1003"},   {206, "1004", "MonthByte", "1004"},
                {204, "1005", "PermByte", "1005"},   {210, "1006", "DayByteLeft", "1006"},
                {214, "1007", "WeekByteLeft", "1007"}, {212, "1008", "MonthByteLeft", "1008"},
                {235, "7", "OtherMail", "7"},        {240, "loc1", "LocalNet", "loc1"},
                {241, "q@example.net", "NetID", "q@example.net"},
                {230, "$3.21", "Balance", "321"},    {231, "3/4/2029", "expiration", dateValue(2029, 3, 4)}}},
        Screen{"UserInfo",
               {"press \"User Info\"", "expect-screen 7"},
               &userTable(),
               {{153, "Prof.", "Title", "Prof."},           {155, "Acme", "Company", "Acme"},
                {156, "Chief", "Position", "Chief"},        {157, "1 Elm", "Address1", "1 Elm"},
                {158, "Flat 2", "Address2", "Flat 2"},      {159, "Oslo", "City", "Oslo"},
                {160, "OS", "State", "OS"},                 {161, "0150", "Postal", "0150"},
                {162, "Norway", "Country", "Norway"},       kPassword,
                {163, "5/6/1970", "birth", dateValue(1970, 5, 6)},
                {165, "555-0101", "PhoneHome", "555-0101"}, {166, "555-0102", "PhoneWork", "555-0102"},
                {167, "555-0103", "PhoneFax", "555-0103"},  {168, "555-0104", "PhoneBBS", "555-0104"}}},
        Screen{"CreditEdit",
               {"press \"Credits\"", "expect-screen 9", "select 114 0", "press \"EDIT\"", "expect-screen 10"},
               &creditTable(),
               {{107, "8/9/2031", "Expire", dateValue(2031, 8, 9)}, {103, "4.56", "Amount", "456"},
                {111, "2/3/2025", "Processed", dateValue(2025, 2, 3)}, {104, "AMEX", "Card", "AMEX"},
                {106, "378282246310005", "Number", "378282246310005"}, {108, "OK42", "Approval", "OK42"},
                {102, "Bronze", "Item", "Bronze"},            {105, "Q Zedd", "Holder", "Q Zedd"},
                {109, "9 Oak Lane", "Address", "9 Oak Lane"}}}),
    [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace integration
