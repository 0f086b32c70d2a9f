// Small steps the screens share to fill their controls and ask for records.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "host/records.h"
#include "host/types.h"
#include "instance/instance_record.h"

struct ShownFields;

// A character limit set on an edit when its screen opens.
struct EditLimit {
    uint16_t control;
    int16_t maxChars;
};

// Sets the limits on their edits, in the order given.
void LimitEdits(PluginHandle h, const EditLimit* limits, size_t count);

template <size_t N>
void LimitEdits(PluginHandle h, const EditLimit (&limits)[N]) {
    LimitEdits(h, limits, N);
}

// Shows a number in a control, in decimal.
void SetNumber(PluginHandle h, uint16_t control, long value);

// The host's text of a date, or of its time of day, asked for in size bytes
// (at most kLongestDateText + 1) and always terminated, whatever the host wrote.
enum : uint32_t { kLongestDateText = 39 };
void FormatDate(PluginHandle h, HostDate date, char* text, uint32_t size);
void FormatTime(PluginHandle h, HostDate date, char* text, uint32_t size);

// The blanks a list row puts before a short date, so that the column after
// the date still lines up: three before a date of 6 characters or fewer,
// one before a date of 7.
const char* DateColumnBlanks(size_t dateLength);

// Shows a date in a control as the host writes it, in up to 10 characters.
void SetDateText(PluginHandle h, uint16_t control, HostDate date);

// Shows a date in an edit and remembers it for the save; the host is asked
// for its text in size bytes.
void ShowDateEdit(PluginHandle h, ShownFields* shown, uint16_t control, HostDate date, uint32_t size);

// Shows a text field of a record in a control, all of it up to its width.
void SetRecordText(PluginHandle h, uint16_t control, const uint8_t* record, RecordField field);

// Shows a text field of a record in an edit and remembers it for the save
// (ShowTextEdit in commands/shown_fields.h).
void ShowRecordTextEdit(PluginHandle h, ShownFields* shown, uint16_t control, const uint8_t* record,
                        RecordField field, bool writable = true);

// The display name of the user a record names, from its three name fields:
// last name, ", ", first name, a blank, middle name (the blank stays when
// the middle name is empty). A name field that fills its width is kept whole.
void RecordDisplayName(const uint8_t* record, RecordField first, RecordField middle, RecordField last, char* out,
                       size_t outSize);

// The name a record's first and last name fields give, as the credit editor
// and the mail reader show it: first name, two blanks, last name.
void RecordFirstLastName(const uint8_t* record, RecordField first, RecordField last, char* out, size_t outSize);

// Asks the host for the records of table whose idField equals id.
void QueryById(PluginHandle h, const char* table, const char* fields, const char* idField, long id);

// Whether AddListRow can add a row: rowsAdded is within the ids' room.
inline bool ListHasRoom(const InstanceRecord* record) {
    return record->rowsAdded >= 0 && record->rowsAdded < kRowCapacity;
}

// Adds a row to a list and keeps its user and record beside it, at
// rowsAdded. A count outside the ids' room adds nothing and returns false.
bool AddListRow(PluginHandle h, InstanceRecord* record, uint16_t list, const char* text, int32_t userId,
                int32_t recordId);
