/*
 * Moves values between host records, dialog controls and the instance record. Text passes through
 * local buffers sized for the widest field, and the edit variants also hand the value to the
 * shown-fields store, which a later save step reads. List rows go to the host's list and to
 * parallel id arrays in the record, which must stay in step.
 */
#include "screens/shared/controls.h"

#include <stdio.h>

#include "commands/shown_fields.h"
#include "host/host_services.h"

namespace {

// The widest text field of any record (a mail's attachment, a credit's
// address) and its terminator, when it fills its whole width.
enum : size_t { kRecordTextSize = 257 };

}  // namespace

void LimitEdits(PluginHandle h, const EditLimit* limits, size_t count) {
    for (size_t i = 0; i < count; ++i) HostLimitItemText(h, limits[i].control, limits[i].maxChars);
}

void SetNumber(PluginHandle h, uint16_t control, long value) {
    // A 64-bit value needs at most 20 characters and a terminator, so 24 bytes hold any long.
    char text[24];
    snprintf(text, sizeof text, "%ld", value);
    HostSetItemText(h, control, text);
}

void FormatDate(PluginHandle h, HostDate date, char* text, uint32_t size) {
    // Emptied first, so the text reads as empty if the host writes nothing; size must be at least
    // 1 for this and the final terminator.
    text[0] = '\0';
    HostFormatDate(h, date, text, size);
    text[size - 1] = '\0';
}

void FormatTime(PluginHandle h, HostDate date, char* text, uint32_t size) {
    text[0] = '\0';
    HostFormatTime(h, date, text, size);
    text[size - 1] = '\0';
}

const char* DateColumnBlanks(size_t dateLength) {
    if (dateLength == 7) return " ";
    if (dateLength < 7) return "   ";
    return "";
}

void SetDateText(PluginHandle h, uint16_t control, HostDate date) {
    // Ten characters and the terminator.
    char text[11];
    FormatDate(h, date, text, sizeof text);
    HostSetItemText(h, control, text);
}

void ShowDateEdit(PluginHandle h, ShownFields* shown, uint16_t control, HostDate date, uint32_t size) {
    char text[kLongestDateText + 1];
    // Caps the caller's size at the local buffer's 40 bytes.
    if (size > sizeof text) size = sizeof text;
    FormatDate(h, date, text, size);
    ShowValueEdit(h, shown, control, text, date);
}

void SetRecordText(PluginHandle h, uint16_t control, const uint8_t* record, RecordField field) {
    char text[kRecordTextSize];
    RecordText(record, field, text, sizeof text);
    HostSetItemText(h, control, text);
}

void ShowRecordTextEdit(PluginHandle h, ShownFields* shown, uint16_t control, const uint8_t* record,
                        RecordField field, bool writable) {
    char text[kRecordTextSize];
    RecordText(record, field, text, sizeof text);
    ShowTextEdit(h, shown, control, text, writable);
}

void RecordDisplayName(const uint8_t* record, RecordField first, RecordField middle, RecordField last, char* out,
                       size_t outSize) {
    char firstText[kNameWidth + 1];
    char middleText[kNameWidth + 1];
    char lastText[kNameWidth + 1];
    RecordText(record, first, firstText, sizeof firstText);
    RecordText(record, middle, middleText, sizeof middleText);
    RecordText(record, last, lastText, sizeof lastText);
    // For Ann B Doe this gives "Doe, Ann B"; a result longer than outSize is cut, still
    // terminated.
    snprintf(out, outSize, "%s, %s %s", lastText, firstText, middleText);
}

void RecordFirstLastName(const uint8_t* record, RecordField first, RecordField last, char* out, size_t outSize) {
    char firstText[kNameWidth + 1];
    char lastText[kNameWidth + 1];
    RecordText(record, first, firstText, sizeof firstText);
    RecordText(record, last, lastText, sizeof lastText);
    snprintf(out, outSize, "%s  %s", firstText, lastText);
}

void QueryById(PluginHandle h, const char* table, const char* fields, const char* idField, long id) {
    char filter[48];
    // An idField of "ID" with id 42 gives "ID==42"; the buffer's 47 usable characters must cover
    // the field name, the operator and the digits.
    snprintf(filter, sizeof filter, "%s==%ld", idField, id);
    HostQuery(h, table, fields, filter);
}

bool AddListRow(PluginHandle h, InstanceRecord* record, uint16_t list, const char* text, int32_t userId,
                int32_t recordId) {
    // Checked before the host gets the text, so a refused row appears in neither the list nor the
    // id arrays.
    if (!ListHasRoom(record)) return false;
    // The index before the increment: the first row after a reset to 0 stores its ids at 0, the
    // index SelectedListRow expects for it.
    const int16_t at = record->rowsAdded;
    HostListAddString(h, list, text);
    record->rowUserIds[at] = userId;
    record->rowRecordIds[at] = recordId;
    record->rowsAdded = static_cast<int16_t>(at + 1);
    return true;
}
