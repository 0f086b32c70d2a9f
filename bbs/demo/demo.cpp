/*
 * Fills an empty store with made-up but plausible rows, all drawn from one seeded generator.
 * fillDemo first makes its checks, then loads users with their flags, then credits, log entries
 * and mail, so that every row which belongs to a user is written after that user. Each of these
 * rows calls progress, which closes and reopens the transaction at a fixed count, and the end of
 * fillDemo commits what is left. Because all helpers share the one Random, the order and number of
 * draws is part of the result: one draw more or less changes the values that follow it.
 */
#include "bbs/demo/demo.h"

#include <algorithm>
#include <vector>

#include "bbs/values/values.h"

namespace bbs::demo {
namespace {

using store::FieldValue;

// splitmix64: small, fast and the same on every platform.
class Random {
public:
    // Any seed will do, 0 included, since next() adds its constant before it mixes.
    explicit Random(std::uint64_t seed) : s_(seed) {}
    // The state only steps by an odd constant, so it passes through all 2^64 values before one
    // repeats; the shifts and multiplications then scatter the bits. The arithmetic relies on
    // unsigned wrap-around, so the types must stay unsigned.
    std::uint64_t next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1, so below(8) is 0 to 7. For n of 0 or less it returns 0 without a draw,
    // which leaves the sequence where it was.
    std::int64_t below(std::int64_t n) { return n <= 0 ? 0 : static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n)); }
    // chance(25) holds for the draws 0 to 24, which is 25 in 100. It uses up one draw whatever the
    // answer.
    bool chance(int percent) { return below(100) < percent; }
    // N comes from the array itself, so a table can grow without a count to keep in step, though a
    // new length changes what a given seed picks. An entry listed more than once is picked that
    // much more often.
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) { return items[below(N)]; }

private:
    std::uint64_t s_;
};

// Last names for every letter, and the odd ones a real user base has: lower
// case, particles, digits and a leading blank.
const char* const kLast[] = {
    "Abbott", "Alvarez", "Baker", "Brennan", "Carter", "Chen", "Dawson", "Dubois", "Edwards", "Ellis",
    "Fischer", "Fowler", "Garcia", "Grant", "Hughes", "Hall", "Ingram", "Irwin", "Jensen", "Jones",
    "Kowalski", "Kim", "Lambert", "Lopez", "Miller", "Morrison", "Nguyen", "Novak", "O'Brien", "Olsen",
    "Patel", "Price", "Quinn", "Quintero", "Reyes", "Russo", "Smith", "Smithers", "Sm", "Sato", "Taylor",
    "Thompson", "Underwood", "Uhl", "Vargas", "Vogel", "Walker", "Wong", "Xavier", "Xu", "Young",
    "Yamada", "Zimmerman", "Zhou", "van Dyke", "de la Cruz", "mcallister", "d'Angelo", "2Dudes", "4th Street",
    " Blank", "SMITH", "smith", "\xC9mile", "Ng", "S",
};
const char* const kFirst[] = {
    "Alice", "Bob", "Carol", "Dave", "Erin", "Frank", "Grace", "Heidi", "Ivan", "Judy", "Karl", "Linda",
    "Mallory", "Nina", "Oscar", "Peggy", "Quentin", "Rupert", "Sybil", "Trent", "Ursula", "Victor",
    "Walter", "Yvonne", "Zoe", "Maximilian-Alexander",
};
// Three of the ten entries are empty, so about 30 in 100 users have no middle name.
const char* const kMiddle[] = {"", "", "", "A", "B", "J", "Lee", "Marie", "Q", "Ray"};
const char* const kHandleWords[] = {"Night", "Byte", "Zero", "Modem", "Phreak", "Ghost", "Turbo", "Pixel",
                                    "Ansi", "Warez", "Echo", "Lynx", "Cyber", "Dial", "Baud", "Sysop"};
const char* const kCities[] = {"Springfield", "Portland", "Austin", "Boulder", "Toronto", "Leeds",
                               "Bremen", "Lyon", "Osaka", "Perth", "Des Moines", "St. Paul"};
const char* const kStates[] = {"OR", "TX", "CO", "ON", "IL", "MN", "IA", "", "WA"};
const char* const kCountries[] = {"USA", "USA", "USA", "Canada", "UK", "Germany", "France", "Japan", "Australia"};
// The order matters at the front: user 1 is given the first three entries as they stand, the other
// users draw from the whole table.
const char* const kFlags[] = {"sysop", "cosysop", "vip", "upload", "download", "chat", "adult", "net", "mail",
                              "files", "doors", "beta"};
const char* const kItems[] = {"1 Month Membership", "3 Month Membership", "1 Year Membership", "100 Extra Minutes",
                              "5 MB Download Credit", "CD-ROM Shareware Disc", "Game Door Access (Gold)",
                              "Donation", "Mug", "T-Shirt (XL)", "Upgrade to Gold Level"};
const char* const kCards[] = {"VISA", "MasterCard", "Discover", "AMEX"};
const char* const kSubjects[] = {"Hello there", "Re: Upload ratios", "File request", "Welcome to the board!",
                                 "Your account", "Chat tonight?", "Re: Re: Door game scores", "Bug in the editor",
                                 "Meeting (Saturday)", "A very long subject line that runs past forty characters"};
const char* const kAttachments[] = {"NOTES.TXT", "GAME.ZIP", "C:\\UPLOADS\\README.DOC", "LOGO.GIF"};
const HostMoney kAmounts[] = {500, 1000, 1999, 2500, 4999, 9999, 29, 1250050, 19999999};
// Log codes: the six the sysop filters on, and others.
const int kLogCodes[] = {1, 1, 1, 1, 7, 8, 8, 14, 15, 17, 0, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 16, 18, 19};

// Cases 0 to 4 come up one time in eight each and the default three times in eight. Handles are
// not unique: cases 2 and 4 have only the 16 words to draw from, and the default reduces n, so
// user 100 ends in 3 just as user 3 would.
std::string handleFor(Random& r, std::int64_t n) {
    switch (r.below(8)) {
    case 0: return "";
    case 1: return std::string(r.pick(kHandleWords)) + std::to_string(n);
    case 2: return "the " + std::string(r.pick(kHandleWords));  // lower case
    case 3: return std::to_string(r.below(100)) + r.pick(kHandleWords);
    case 4: return " " + std::string(r.pick(kHandleWords));
    default: return std::string(r.pick(kHandleWords)) + r.pick(kHandleWords) + std::to_string(n % 97);
    }
}

// Takes one draw a word and puts single blanks between them; a count of 0 gives an empty string.
std::string paragraph(Random& r, int words) {
    static const char* const kWords[] = {"the", "board", "files", "upload", "modem", "download", "ratio", "sysop",
                                         "door", "game", "message", "echo", "tonight", "baud", "ANSI", "please",
                                         "thanks,", "new", "area", "time", "limit", "credit", "account."};
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i) s += ' ';
        s += r.pick(kWords);
    }
    return s;
}

// Mail bodies as mail really arrives: CR LF line ends, tabs, stray control
// characters, and runs longer than a screen line with and without blanks.
std::string mailBody(Random& r, std::int64_t n) {
    std::string body;
    // One to six parts, each of a kind drawn on its own, so a body can hold the same kind twice.
    const int paragraphs = 1 + static_cast<int>(r.below(6));
    for (int p = 0; p < paragraphs; ++p) {
        switch (r.below(6)) {
        case 0: body += "\t" + paragraph(r, 8) + "\r\n"; break;
        // An unbroken run of 90 to 149 equal letters. The letter follows the mail's number: mail 1
        // gets 'B', mail 26 gets 'A'.
        case 1: body += std::string(90 + r.below(60), static_cast<char>('A' + n % 26)) + "\r\n"; break;
        case 2: body += paragraph(r, 30 + static_cast<int>(r.below(40))) + "\r\n"; break;
        // A hex escape takes in every hex digit that follows it. Here a blank and a '[' end the
        // two escapes; a digit or a letter from a to f in their place would become part of the
        // character code.
        case 3: body += "Line with a bell\x07 and an escape \x1b[1m here.\r\n"; break;
        case 4: body += "one,two,three,four,five,six,seven,eight,nine,ten,eleven,twelve,thirteen,fourteen,fifteen\r\n"; break;
        default: body += paragraph(r, 5) + "\rjoined\n" + paragraph(r, 4) + "\r\n"; break;
        }
    }
    return body;
}

// Rounds down to midnight, with HostDate as a count of minutes. The second remainder keeps this
// right below zero, where % gives a negative result: -1 becomes 1439 and then -1440, the start of
// the day before, while 3000 gives 120 and then 2880.
HostDate dayStart(HostDate t) { return t - ((t % 1440) + 1440) % 1440; }

}  // namespace

// Only users has a minimum of 1, because the other rows draw their user from 1 to that count. The
// other sizes may be 0, and their loops then do nothing.
Status checkSizes(const DemoOptions& o) {
    if (o.users < 1) return Status::failure(bbs::Code::Invalid, "a demo has at least 1 user, the sysop");
    if (o.credits < 0 || o.log < 0 || o.mail < 0) return Status::failure(bbs::Code::Invalid, "a demo cannot hold fewer than 0 rows");
    return Status::success();
}

// Rows already committed in an earlier slice stay when a later row fails, and the next call on
// that database then ends in the Conflict below, as it holds users.
Status fillDemo(store::Store& store, const DemoOptions& o) {
    if (Status s = checkSizes(o); !s) return s;
    const bbs::Result<std::int64_t> held = store.count(store::userTable());
    if (!held) return held.status();
    // The rows below get fixed ids counted from 1, so they need a database where those numbers are
    // free.
    if (*held != 0) return Status::failure(bbs::Code::Conflict, "the database already holds users; demo data goes into a new one");
    Random r(o.seed);
    // now keeps its time of day, for calls, log entries and mail that lead up to this minute;
    // today is its midnight, the base for offsets in whole days.
    const HostDate now = o.today == kEmpty32 ? values::today() : o.today;
    const HostDate today = dayStart(now);
    // Hashed once and shared by all users. A password hash is slow on purpose, and one for each
    // row would dominate a large fill.
    const auto hash = store::hashPassword(kDemoPassword, store.passwordCost());
    if (!hash) return Status::failure(bbs::Code::Internal, "the demo password could not be hashed");

    // Said before any row is written, not at the first credit.
    if (o.credits > 0 && !store.cardKeyStatus())
        return store.cardKeyStatus().within("the demo's credits have card numbers: ");

    auto tx = store.begin();
    if (!tx) return tx.status();
    // One loader serves all the transactions that follow one another. Before every commit comes
    // its finish(), both in progress and at the end.
    store::Store::Loader load = store.loader();
    std::int64_t sinceCommit = 0;
    auto progress = [&]() -> Status {
        // Commit in slices so a million rows do not pile up in one WAL.
        if (++sinceCommit < 50000) return Status::success();
        sinceCommit = 0;
        Status s = load.finish();
        if (s) s = tx->commit();
        if (!s) return s;
        // Opened only after the commit has succeeded, so the two transactions do not overlap. The
        // status of begin goes back to the loop, which stops there if no new transaction could be
        // had.
        tx = store.begin();
        return tx.status();
    };

    const std::int64_t users = o.users;
    std::int64_t flags = 0;
    for (std::int64_t i = 1; i <= users; ++i) {
        store::UserRow u;
        u.id = i;
        // User 1 takes fixed names and skips these draws, but the middle name and the fields are
        // drawn for the sysop too.
        u.last = i == 1 ? "Sysop" : r.pick(kLast);
        u.first = i == 1 ? "The" : r.pick(kFirst);
        u.middle = r.pick(kMiddle);
        u.handle = i == 1 ? "Sysop" : handleFor(r, i);
        u.passwordHash = *hash;
        auto& f = u.fields;
        // One value in four is the empty marker; the rest lie from lo to hi, both included, hence
        // the + 1: maybe16(10, 120) is 10 + below(111). The markers are widened to 64 bits because
        // agree reads these fields back as std::int64_t.
        auto maybe16 = [&](int lo, int hi) -> FieldValue { return r.chance(25) ? std::int64_t{kEmpty16} : lo + r.below(hi - lo + 1); };
        auto maybe32 = [&](std::int64_t lo, std::int64_t hi) -> FieldValue { return r.chance(25) ? std::int64_t{kEmpty32} : lo + r.below(hi - lo + 1); };
        f["CallTime"] = maybe16(10, 120);
        f["DayTime"] = maybe16(30, 240);
        f["WeekTime"] = maybe16(120, 900);
        f["MonthTime"] = maybe16(600, 3000);
        f["PermTime"] = maybe32(0, 100000);
        f["DayTimeLeft"] = maybe16(0, 240);
        f["WeekTimeLeft"] = maybe16(0, 900);
        f["MonthTimeLeft"] = maybe16(0, 3000);
        f["CallByte"] = maybe32(100000, 5000000);
        f["DayByte"] = maybe32(1000000, 20000000);
        f["WeekByte"] = maybe32(5000000, 100000000);
        f["MonthByte"] = maybe32(20000000, 400000000);
        // The upper end stays below 2147483647, the largest signed 32-bit value.
        f["PermByte"] = maybe32(0, 2000000000);
        f["DayByteLeft"] = maybe32(0, 20000000);
        f["WeekByteLeft"] = maybe32(0, 100000000);
        f["MonthByteLeft"] = maybe32(0, 400000000);
        // A remaining quota agrees with its period's limit, as on a running BBS:
        // empty without a limit, otherwise what is left of it (all of it when
        // nothing was drawn). The draws above stay as they were, so the rest of
        // the demo does not move.
        auto agree = [&](const char* limit, const char* left, std::int64_t empty) {
            const std::int64_t l = std::get<std::int64_t>(f[limit]);
            const std::int64_t q = std::get<std::int64_t>(f[left]);
            // With a limit of 60, a draw of 200 becomes 60, a draw of 45 stays, and an empty draw
            // becomes 60. With an empty limit each of them becomes empty.
            f[left] = l == empty ? empty : q == empty ? l : std::min(q, l);
        };
        // Each pair must pass the marker it was drawn with: the times use the 16-bit one, the
        // bytes the 32-bit one. With the wrong marker an empty limit would be taken for a number.
        agree("DayTime", "DayTimeLeft", kEmpty16);
        agree("WeekTime", "WeekTimeLeft", kEmpty16);
        agree("MonthTime", "MonthTimeLeft", kEmpty16);
        agree("DayByte", "DayByteLeft", kEmpty32);
        agree("WeekByte", "WeekByteLeft", kEmpty32);
        agree("MonthByte", "MonthByteLeft", kEmpty32);
        f["OtherMail"] = maybe32(0, 50);
        // Runs from -5000 to 2494999, so a few balances are below zero.
        f["Balance"] = r.chance(20) ? FieldValue(std::int64_t{kEmpty32}) : FieldValue(r.below(2500000) - 5000);
        f["TotalRevenue"] = r.below(900000);
        // Midnight of a day 30 to 3029 days back; the next line adds a minute within that day.
        const HostDate first = today - static_cast<HostDate>(1440 * (30 + r.below(3000)));
        f["FirstCall"] = std::int64_t{first + static_cast<HostDate>(r.below(1440))};
        f["LastCall"] = std::int64_t{now - static_cast<HostDate>(r.below(1440 * 60))};
        f["TotalCalls"] = 1 + r.below(3000);
        f["FilesUploaded"] = r.below(400);
        f["FilesDownloaded"] = r.below(2000);
        f["BytesUploaded"] = r.below(200000000);
        f["BytesDownloaded"] = r.below(900000000);
        // From 100 days ago to 699 days ahead, so some accounts have already expired; 30 in 100
        // have no expiration.
        f["expiration"] = r.chance(30) ? FieldValue(std::int64_t{kEmpty32}) : FieldValue(std::int64_t{today + static_cast<HostDate>(1440 * (r.below(800) - 100))});
        // Birth dates from 1920 on, so two-digit years alone would be ambiguous.
        const auto birth = values::makeDate({1920 + static_cast<int>(r.below(90)), 1 + static_cast<int>(r.below(12)), 1 + static_cast<int>(r.below(28)), 0, 0});
        f["birth"] = r.chance(15) ? std::int64_t{kEmpty32} : std::int64_t{*birth};
        // The second draw happens only when the first fails: half the users have no title, a
        // quarter "Mr." and a quarter "Dr.".
        f["Title"] = std::string(r.chance(50) ? "" : r.chance(50) ? "Mr." : "Dr.");
        f["Company"] = std::string(r.chance(60) ? "" : "Acme (East) Widgets, Inc.");
        f["Position"] = std::string(r.chance(60) ? "" : "Engineer");
        f["Address1"] = std::to_string(1 + r.below(9999)) + " Main Street";
        f["Address2"] = std::string(r.chance(80) ? "" : "Apt. 4B");
        f["City"] = std::string(r.pick(kCities));
        f["State"] = std::string(r.pick(kStates));
        f["Country"] = std::string(r.pick(kCountries));
        f["Postal"] = std::to_string(10000 + r.below(89999));
        f["PhoneHome"] = "555-" + std::to_string(1000 + r.below(8999));
        f["PhoneWork"] = std::string(r.chance(50) ? "" : "(555) 010-2000 x12");
        f["PhoneFax"] = std::string("");
        f["PhoneBBS"] = std::string(r.chance(70) ? "" : "555-0199");
        f["FirstCallFrom"] = std::string(r.pick(kCities));
        f["LastCallFrom"] = std::string(r.pick(kCities));
        f["LocalNet"] = std::string(r.chance(50) ? "" : "user" + std::to_string(i));
        f["NetID"] = std::string(r.chance(50) ? "" : "user" + std::to_string(i) + "@fido.example.net");
        // Loaded before its flags, so that the user they name is already there.
        if (Status s = load.user(u); !s) return s;
        const int nflags = i == 1 ? 3 : static_cast<int>(r.below(5));
        const char* given[5] = {};
        for (int k = 0; k < nflags; ++k) {
            const char* flag = i == 1 ? kFlags[k] : r.pick(kFlags);
            // A flag drawn twice is had once.
            if (std::find(given, given + k, flag) != given + k) continue;
            // The search compares pointers, which works because both ways of choosing a flag read
            // the same slots of kFlags. A repeated draw leaves its place null, and null equals no
            // flag.
            given[k] = flag;
            if (Status s = load.flag(++flags, i, flag); !s) return s;
        }
        // Called after the flags, so a slice ends between two users and does not part a user from
        // its flags.
        if (Status s = progress(); !s) return s;
    }

    for (std::int64_t i = 1; i <= o.credits; ++i) {
        store::CreditRow c;
        c.id = i;
        c.userId = 1 + r.below(users);
        // The newest credits are today's; the rest spread over about four months.
        const std::int64_t daysAgo = i > o.credits - 5 ? 0 : r.below(120);
        c.date = today - static_cast<HostDate>(1440 * daysAgo) + static_cast<HostDate>(r.below(1440));
        // Processing comes one to three days after the credit. A credit at least four days old is
        // therefore processed yesterday at the latest, not in the future.
        const bool processed = daysAgo > 3 && r.chance(60);
        c.processed = processed ? dayStart(c.date) + 1440 * static_cast<HostDate>(1 + r.below(3)) : kEmpty32;
        c.amount = r.chance(5) ? kEmpty32 : r.pick(kAmounts);
        // A processed credit always has an approval, an open one 30 times in 100. The number has
        // six digits, 100000 to 999998.
        c.approval = processed || r.chance(30) ? std::to_string(100000 + r.below(899999)) : "";
        c.item = r.pick(kItems);
        c.card = r.pick(kCards);
        // A "4" and 15 random digits make 16 in all. The smallest number added already has 15
        // digits, so no padding is needed; no check digit is worked out.
        c.number = "4" + std::to_string(100000000000000LL + r.below(899999999999999LL));
        const auto exp = values::makeDate({2024 + static_cast<int>(r.below(6)), 1 + static_cast<int>(r.below(12)), 1, 0, 0});
        c.expire = *exp;
        c.holder = std::string(r.pick(kFirst)) + " " + r.pick(kLast);
        c.address = std::to_string(1 + r.below(999)) + " Oak Lane\r\n" + r.pick(kCities) + ", " + r.pick(kStates);
        if (Status s = load.credit(c); !s) return s;
        if (Status s = progress(); !s) return s;
    }

    for (std::int64_t i = 1; i <= o.log; ++i) {
        store::LogRow l;
        l.id = i;
        l.userId = 1 + r.below(users);
        // In time order, over the last two weeks, the newest today.
        const std::int64_t span = 1440 * 14;
        // Multiplied before dividing, as the whole-number quotient would otherwise be 0 for all
        // but the last entry. Three entries get the offsets 0, 10080 and 20160, that is 14 days
        // ago, 7 days ago and now. A single entry takes the full span, which avoids dividing by 0
        // and dates it now.
        const std::int64_t offset = o.log > 1 ? span * (i - 1) / (o.log - 1) : span;
        l.date = now - static_cast<HostDate>(span - offset);
        // Kept apart because a HostDate holds whole minutes.
        l.second = static_cast<int>(r.below(60));
        // Code 1 fills 4 of the 24 places and code 8 two, so they come up one time in six and one
        // in twelve.
        l.code = r.pick(kLogCodes);
        if (Status s = load.log(l); !s) return s;
        if (Status s = progress(); !s) return s;
    }

    for (std::int64_t i = 1; i <= o.mail; ++i) {
        store::MailRow m;
        m.id = i;
        m.userId = 1 + r.below(users);
        m.fromId = 1 + r.below(users);
        m.sent = now - static_cast<HostDate>(r.below(1440 * 90));
        m.received = r.chance(40) ? kEmpty32 : m.sent + static_cast<HostDate>(r.below(1440 * 3));
        m.attach = r.chance(20) ? r.pick(kAttachments) : "";
        m.subject = r.pick(kSubjects);
        m.body = r.chance(5) ? "" : mailBody(r, i);
        if (Status s = load.mail(m); !s) return s;
        if (Status s = progress(); !s) return s;
    }
    // Closes the last slice, which is the only one when fewer than 50000 rows were counted.
    if (Status s = load.finish(); !s) return s;
    return tx->commit();
}

}  // namespace bbs::demo
