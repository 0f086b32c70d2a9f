// Change history for the sysop: the journal entry each applied command
// writes (bbs/store/journal.h), the lines that list them, and undo.
//
// The executor journals every change it applies (journalChange), so the
// entry commits or rolls back with the command. `bbshost --db DB history`
// prints historyLines; the console shows the same lines from its host menu.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "bbs/script/executor.h"
#include "bbs/store/journal.h"

namespace bbs::script {

// Writes the entry for a change about to be applied, inside its
// transaction. For a delete the record, still there, is kept whole.
bbs::Status journalChange(store::Journal& journal, const Change& change);
// The entry for a field's change, whose record belongs to owner (journalChange
// reads the owner; a caller that read the record already gives it).
store::JournalEntry fieldSetEntry(const Change& change, std::int64_t owner);

// One entry as a line:
//   #12  2025-03-04 14:05:09  instance 2 (sysop)  set user 17 CallTime: 30 -> 45
// Dates and money show as the screens show them; an empty number or date as
// (empty); a password change as "password changed"; a card number as its
// last four digits; an undo ends with "(undo of #N)".
std::string historyLine(const store::JournalEntry& entry);
// The entries the filter lets through, newest first, one line each.
bbs::Result<std::vector<std::string>> historyLines(store::Store& store, const store::HistoryFilter& filter);

// A --since date: "YYYY-MM-DD" or "m/d/yyyy", as local midnight in seconds
// since 1970; nullopt when it is no date.
std::optional<std::int64_t> parseHistoryDate(const std::string& text);

// Takes back one entry: the value before is written again, a flag set or
// cleared again, a deleted record put back whole; the undo is itself a
// journalled change, made by session. Refused, with a message and nothing
// changed, when the entry does not exist, when what it changed has changed
// again since (by a later entry or otherwise), and for a password or card
// number change, whose values the journal does not keep. On success the
// message describes the undo.
bbs::Status undoEntry(store::Store& store, const store::Session& session, std::int64_t entryId);

}  // namespace bbs::script
