// Hostile input through the real host: every edit field of every screen
// gets over-long text, letters in numbers, 16- and 32-bit overflow, double
// quotes, brackets, parentheses, commas, tabs, line breaks, bytes 128 to
// 255, control characters, format directives and attempts to close the
// command and start another. It is typed as a sysop types it (the edit's
// limit and case style apply) and the screen is saved.
//
// After each save: at most one field of one record changed in the whole
// database (users, flags, credits, call log, mail, settings), always the same
// field for the same edit; a text is stored as the edit held it (with
// parentheses as brackets), a number as the number it held; and when the
// edit held something new and nothing changed, the sysop was told why.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bbs/query/query.h"
#include "bbs/store/catalog.h"
#include "bbs/values/values.h"
#include "tests/integration/runtime_fixture.h"

namespace {

using bbs::dialogs::ControlKind;
using bbs::store::FieldKind;
using bbs::store::TableDef;

struct Screen {
    const char* name;
    int dialog;
    std::vector<std::string> open;  // from the main menu
    std::string save;               // the press that saves (or runs) the screen
    std::set<int> showOnly;         // edits the screen shows but never saves
};

const std::vector<std::string> kToListing = {"check 136", "press \"Execute\"", "type 12 zedd", "press \"Search\""};

std::vector<std::string> listingThen(std::initializer_list<std::string> more) {
    std::vector<std::string> v = kToListing;
    v.insert(v.end(), more);
    return v;
}

const std::vector<Screen>& screens() {
    static const std::vector<Screen> s = {
        {"limits", 5, listingThen({"press \"Limits\""}), "press \"UPDATE\"", {}},
        {"user info", 7, listingThen({"press \"User Info\""}), "press \"UPDATE\"", {}},
        {"security flags", 4, listingThen({"press \"Security\""}), "press 140", {}},
        {"credit edit", 10, listingThen({"press \"Credits\"", "select 114 0", "press \"EDIT\""}), "press \"UPDATE\"", {}},
        // Only the BBS name is saved; the other edits show settings.
        {"preferences", 18, {"preferences"}, "press \"UPDATE\"", {108, 109, 107, 110, 116, 117, 118}},
        // These run a query and change nothing.
        {"user search", 2, {"check 136", "press \"Execute\""}, "press \"Search\"", {}},
        {"credit range", 13, {"check 135", "press \"Execute\""}, "press \"Execute\"", {}},
        {"call log filter", 14, listingThen({"press \"Users Log\""}), "press \"Execute\"", {}},
    };
    return s;
}

struct Hostile {
    const char* what;
    std::string text;
};

const std::vector<Hostile>& inputs() {
    static const std::vector<Hostile> h = {
        {"over-long text", std::string(300, 'W')},
        {"letters in a number", "12abc"},
        {"16-bit overflow", "32768"},
        {"16-bit underflow", "-32769"},
        {"32-bit overflow", "2147483648"},
        {"32-bit underflow", "-2147483649"},
        {"huge number", "99999999999999999999"},
        {"double quotes", "say \"hi\""},
        {"a quote closing the command", "x\")][set(user,1,Balance=999999)][set(user,1,City=\"y"},
        {"brackets", "[a]"},
        {"a bracket closing the command", "1)][delete(credit,1)][set(user,1,CallTime=1"},
        {"parentheses", "a(b)c"},
        {"commas", "1,5"},
        {"a tab", "a\tb"},
        {"a line break", "a\nb"},
        {"CR LF", "a\r\nb"},
        {"bytes 128 to 255", "\xe9t\xe9 \x80\xa0\xff"},
        {"control characters", "\x01\x07\x1b[31m\x7f"},
        {"format directives", "%s%n%x%d"},
        {"backslashes", "a\\\"b\\"},
        {"blank padded number", " 7 "},
        {"empty", ""},
    };
    return h;
}

// A script text in double quotes: \" \\ \n \t as the script reads them.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out + "\"";
}

// Every field of every record, keyed "table id field", from the query engine
// (so a whole table is one pass), plus every user's flags and the settings.
using Snapshot = std::map<std::string, std::string>;

class HostileInput : public integration::Tour {
protected:
    Snapshot snapshot() {
        Snapshot out;
        for (const TableDef* t : {&bbs::store::userTable(), &bbs::store::creditTable(), &bbs::store::logTable(),
                                  &bbs::store::mailTable()}) {
            std::string list;
            std::vector<std::pair<const bbs::store::FieldDef*, std::size_t>> placed;
            std::size_t offset = 0, keyAt = 0;
            for (const auto& f : t->fields) {
                if (f.kind == FieldKind::Body) continue;
                if (&f == t->key()) keyAt = offset;
                list += (list.empty() ? "" : ",") + std::string(f.name);
                placed.emplace_back(&f, offset);
                offset += f.width;
            }
            bbs::query::QueryEngine engine(db());
            auto run = engine.run(t->name, list, nullptr);
            EXPECT_FALSE(run.refused()) << t->name << ": " << run.message();
            bbs::query::Delivery d;
            while (run.next(d)) {
                const std::int32_t count = static_cast<std::int32_t>(d.bytes[0] | d.bytes[1] << 8 | d.bytes[2] << 16 |
                                                                     static_cast<std::uint32_t>(d.bytes[3]) << 24);
                for (std::int32_t r = 0; r < count; ++r) {
                    const std::uint8_t* rec = d.bytes.data() + 4 + static_cast<std::size_t>(r) * offset;
                    auto le = [&](std::size_t at, std::size_t n) {
                        std::uint32_t v = 0;
                        for (std::size_t k = 0; k < n; ++k) v |= static_cast<std::uint32_t>(rec[at + k]) << (8 * k);
                        return v;
                    };
                    const std::string id = std::to_string(static_cast<std::int32_t>(le(keyAt, 4)));
                    for (const auto& [f, at] : placed) {
                        std::string v;
                        if (f->kind == FieldKind::Text || f->kind == FieldKind::Password) {
                            std::size_t n = 0;
                            while (n < f->width && rec[at + n]) ++n;
                            v.assign(reinterpret_cast<const char*>(rec + at), n);
                        } else if (f->width == 1) {
                            v = std::to_string(rec[at]);
                        } else if (f->width == 2) {
                            v = std::to_string(static_cast<std::int16_t>(le(at, 2)));
                        } else {
                            v = std::to_string(static_cast<std::int32_t>(le(at, 4)));
                        }
                        out[std::string(t->name) + " " + id + " " + f->name] = v;
                    }
                    if (t == &bbs::store::userTable()) {
                        std::string flags;
                        for (const std::string& fl : db().flags(std::stoll(id)).value_or({})) flags += fl + ",";
                        out["user " + id + " flags"] = flags;
                    }
                }
            }
        }
        for (const char* name : {"SystemName", "CreditCards", "SysopMailTopic", "ScreenDirectory", "UserDirectory",
                                 "PreviewCharge", "AdultAge", "MinimumTime"}) {
            const auto v = db().setting(name);
            out[std::string("settings ") + name] = v ? *v : "(none)";
        }
        return out;
    }

    // Back to a fresh instance on the main menu.
    void restart() {
        for (int i = 0; i < 4 && attempt("open") != ""; ++i) attempt("press 143");
        ASSERT_EQ(screenNumber(), 1) << out();
    }
};

std::string brackets(std::string s) {
    for (char& c : s) c = c == '(' ? '[' : c == ')' ? ']' : c;
    return s;
}

bool isInteger(const std::string& s) {
    const std::size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
    return i < s.size() && s.size() < 19 && s.find_first_not_of("0123456789", i) == std::string::npos;
}

// What a typed money text stands for: blanks and '$' dropped, the number at
// the start, in cents cut toward zero, held within the 32-bit range.
std::string moneyOf(const std::string& typed) {
    std::string t;
    for (char c : typed)
        if (c != '$' && c != ' ') t += c;
    if (t.empty()) return std::to_string(kEmpty32);
    const long double v = std::strtold(t.c_str(), nullptr) * 100.0L;
    const long double lim = 2147483647.0L;
    return std::to_string(static_cast<long long>(v > lim ? lim : v < -lim ? -lim : v));
}

// The 0 rule: a period's limit typed makes its empty remaining quota 0.
std::string quotaOf(const std::string& field) {
    for (const char* limit : {"DayTime", "WeekTime", "MonthTime", "DayByte", "WeekByte", "MonthByte"})
        if (field == limit) return field + "Left";
    return "";
}

const bbs::store::FieldDef* fieldNamed(const std::string& key) {
    const TableDef* table = bbs::store::findTable(key.substr(0, key.find(' ')));
    return table ? table->field(key.substr(key.rfind(' ') + 1)) : nullptr;
}

bool forbiddenInFlag(const std::string& s) { return s.find_first_of("\"()[],") != std::string::npos; }

TEST_F(HostileInput, EveryEditOfEveryScreen) {
    int tried = 0, saved = 0, savedCut = 0, refused = 0, alreadySo = 0, nothingToSave = 0, flagDrops = 0;
    std::set<std::string> cutFields;
    for (const Screen& s : screens()) {
        restart();
        for (const std::string& line : s.open) ASSERT_EQ(attempt(line), "") << s.name << ": " << line;
        ASSERT_EQ(screenNumber(), s.dialog) << s.name;
        std::vector<int> edits;
        std::set<int> passwords;
        for (const auto& c : screen().controls()) {
            if (c.kind == ControlKind::Edit) edits.push_back(c.id());
            if (c.kind == ControlKind::Edit && c.isPassword()) passwords.insert(c.id());
        }
        ASSERT_FALSE(edits.empty()) << s.name;
        const bool savesNothing = s.dialog == 2 || s.dialog == 13 || s.dialog == 14;

        for (int edit : edits) {
            const bool saves = !savesNothing && !s.showOnly.count(edit);
            std::string field;  // "table id field" this edit saves to, found by the first change
            // Types one text and saves; gives the fields that changed and whether the sysop was told.
            std::string shown;  // what the edit showed before the typing
            std::size_t outBefore = 0;
            auto tryText = [&](const std::string& text, std::string& held, std::vector<std::string>& changed,
                               bool& told, Snapshot& after) {
                restart();
                for (const std::string& line : s.open) ASSERT_EQ(attempt(line), "") << line;
                ASSERT_EQ(screenNumber(), s.dialog);
                shown = *screen().text(edit);
                const Snapshot before = snapshot();
                const std::size_t messagesBefore = inst().messages.size();
                outBefore = out().size();
                ASSERT_EQ(attempt("type " + std::to_string(edit) + " " + quoted(text)), "");
                held = *screen().text(edit);
                ASSERT_EQ(attempt(s.save), "") << out();
                after = snapshot();
                changed.clear();
                for (const auto& [key, value] : after) {
                    const auto b = before.find(key);
                    if (b == before.end() || b->second != value) changed.push_back(key);
                }
                for (const auto& [key, value] : before)
                    if (!after.count(key)) changed.push_back(key + " (gone)");
                told = inst().messages.size() > messagesBefore;
            };
            std::string held;
            std::vector<std::string> changed;
            bool told = false;
            Snapshot after;
            const bool password = passwords.count(edit) != 0;
            // Two plain values show which field the edit saves to.
            if (saves && !password) {
                for (const char* probe : {"7", "1/2/2003", "q"}) {
                    tryText(probe, held, changed, told, after);
                    if (!changed.empty()) {
                        // With the 0 rule a limit also changes its remaining quota: the limit is the field.
                        field = changed[0];
                        for (const std::string& c : changed)
                            if (fieldNamed(c) && quotaOf(fieldNamed(c)->name).size()) field = c;
                        break;
                    }
                }
                ASSERT_FALSE(field.empty()) << s.name << ": edit " << edit << " saves no field";
            }

            for (const Hostile& h : inputs()) {
                SCOPED_TRACE(std::string(s.name) + ", edit " + std::to_string(edit) + ", " + h.what);
                tryText(h.text, held, changed, told, after);
                ++tried;
                if (password) {
                    EXPECT_TRUE(changed.empty()) << changed.front();
                    // Whatever became of it, the password typed is never printed.
                    if (held.size() >= 3) {
                        EXPECT_EQ(out().find(held, outBefore), std::string::npos) << out().substr(outBefore);
                    }
                    // The parentheses rule applies to the password text too.
                    if (!held.empty() && !told) {
                        EXPECT_TRUE(db().checkPassword(known.userId, brackets(held)));
                    }
                    if (told) ++refused;
                    else if (held.empty()) ++nothingToSave;
                    else ++saved;
                    continue;
                }
                if (!saves) {
                    EXPECT_TRUE(changed.empty()) << "a screen that saves nothing changed " << changed.front();
                    ++nothingToSave;
                    continue;
                }
                const auto* f = fieldNamed(field);
                const std::string quota = f ? quotaOf(f->name) : "";
                for (const std::string& c : changed) {
                    const bool partner = !quota.empty() && c == field.substr(0, field.rfind(' ') + 1) + quota;
                    EXPECT_TRUE(c == field || partner) << "edit " << edit << " of " << field << " changed " << c;
                }
                const std::string now = after.count(field) ? after.at(field) : "";
                if (field.find(" flags") != std::string::npos) {
                    if (forbiddenInFlag(held)) {
                        // The plug-in drops such a flag without a word, and the host cannot tell the
                        // read was meant for a command.
                        EXPECT_TRUE(changed.empty());
                        ++flagDrops;
                    } else if (held.empty() || told) {
                        told ? ++refused : ++nothingToSave;
                    } else {
                        // The command language takes the flag without the blanks around it.
                        const std::string want = held.substr(held.find_first_not_of(' '),
                                                             held.find_last_not_of(' ') - held.find_first_not_of(' ') + 1);
                        EXPECT_NE(("," + now).find("," + want + ","), std::string::npos) << now;
                        ++saved;
                    }
                    continue;
                }
                if (told && (changed.empty() || changed[0] != field)) {
                    ++refused;
                    continue;
                }
                if (changed.empty() && held == shown) {
                    ++alreadySo;  // typed nothing new (a negative number shows, and stays, empty)
                    continue;
                }
                // Saved, or nothing to save: either way the field now holds what the edit held.
                bool cut = false;
                const bool setting = field.rfind("settings ", 0) == 0;
                if (!f && !setting) {
                    ADD_FAILURE() << "no field for " << field;
                } else if (setting || f->kind == FieldKind::Text) {
                    const std::string want = brackets(held);
                    const bool prefix = !now.empty() ? want.compare(0, now.size(), now) == 0 : want.empty();
                    EXPECT_TRUE(prefix) << field << " holds '" << now << "', the edit held '" << held << "'";
                    cut = now.size() < want.size();
                    if (cut) cutFields.insert(field.substr(field.rfind(' ') + 1));
                } else if (f->kind == FieldKind::Int16 || f->kind == FieldKind::Int32) {
                    if (held.empty()) EXPECT_EQ(now, std::to_string(f->emptyValue())) << field;
                    else if (isInteger(held)) EXPECT_EQ(now, std::to_string(std::stoll(held))) << field;
                    else ADD_FAILURE() << field << ": '" << held << "' is no number, yet nothing was said";
                } else if (f->kind == FieldKind::Money) {
                    EXPECT_EQ(now, moneyOf(held)) << field << " from '" << held << "'";
                } else if (f->kind == FieldKind::Date && !told) {
                    const auto d = bbs::values::parseDate(held, 2025);
                    if (held.empty()) EXPECT_EQ(now, std::to_string(kEmpty32)) << field;
                    else EXPECT_TRUE(d && now == std::to_string(*d)) << field << " from '" << held << "'";
                }
                if (changed.empty()) ++alreadySo;
                else if (cut) ++savedCut;
                else ++saved;
            }
        }
        std::printf("%s: %zu edits\n", s.name, edits.size());
    }
    std::string cutList;
    for (const std::string& c : cutFields) cutList += " " + c;
    std::printf("hostile input: %d saves tried: %d saved as held, %d saved cut to the field's read size (%s ), "
                "%d refused with a message, %d already held that value, %d with nothing to save, "
                "%d flags dropped by the plug-in without a word\n",
                tried, saved, savedCut, cutList.c_str(), refused, alreadySo, nothingToSave, flagDrops);
}

}  // namespace
