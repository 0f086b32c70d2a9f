// Command texts in the host's bracketed language, and the rules that turn
// what the sysop typed into a command value.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "host/types.h"
#include "instance/instance_record.h"

enum : size_t {
    kCommandSize = 256,    // one command
    kStepTextSize = 1024,  // all commands of one save step
    kValueSize = 32,       // a number, money or date value text
};

// "(" becomes "[" and ")" becomes "]"; nothing else changes.
void ReplaceParentheses(char* text);

// Removes tab, line feed, vertical tab, form feed, carriage return and space.
void RemoveWhiteSpace(char* text);

// Typed money text to its value text in cents ("-2147483648" when empty).
// Decimals past the second are cut off. Amounts whose cents leave the signed
// 32-bit range are held at -2147483647 or 2147483647, so no typed amount ever
// reads as the empty value.
void MoneyTextToCents(const char* typed, char* value, size_t valueSize);

// Typed date text to its value text, through HostParseDate ("-2147483648" when empty).
void DateTextToValue(PluginHandle h, const char* typed, char* value, size_t valueSize);

// A value that goes into a command unquoted must not hold ( ) [ ] , or ".
bool ValueCheckUnquoted(const char* value);
// A quoted text value must not hold ".
bool ValueCheckQuoted(const char* value);

// The text of one save step: commands follow each other with nothing between.
struct CommandText {
    char text[kStepTextSize];
};

void ClearCommandText(CommandText* step);
// Appends one command; a command that would not fit whole is left out.
void AppendCommand(CommandText* step, const char* command);
// Hands the step's text to the host once, then wipes it (it may carry a
// typed password). The host's result is not looked at.
void ExecuteCommandText(PluginHandle h, CommandText* step);

// Zeroes a buffer in a way the compiler keeps.
void WipeText(char* text, size_t size);

// Hands the host "[delete(table,id)]" for one record.
void ExecuteDelete(PluginHandle h, const char* table, int32_t id);

// Hands the host "[setflag(userId,flag)]" or "[clearflag(userId,flag)]". A
// flag goes out unquoted: one that fails the value check is not sent, rather
// than sent as another command.
enum FlagChange : uint8_t { SET_FLAG, CLEAR_FLAG };
void ExecuteFlagChange(PluginHandle h, FlagChange change, int32_t userId, const char* flag);

// How a field's typed text becomes its value, and how its command writes it:
// numbers, amounts and dates as Field=value, texts as Field="text".
enum ValueKind : uint8_t {
    KIND_NUMBER16,          // typed text unquoted; empty gives -32768
    KIND_NUMBER32,          // typed text unquoted; empty gives -2147483648
    KIND_NUMBER32_PARENS,   // as KIND_NUMBER32, after ReplaceParentheses
    KIND_QUOTA16,           // remaining time: empty gives -32768 or "0" (the "0" rule)
    KIND_QUOTA32,           // remaining bytes: empty gives -2147483648 or "0"
    KIND_MONEY,             // MoneyTextToCents
    KIND_DATE,              // DateTextToValue
    KIND_TEXT,              // ReplaceParentheses, then Field="text"
    KIND_QUOTED_ASSIGNMENT, // as KIND_TEXT, written "Field= text ": the whole assignment
                            // quoted, a text that is not empty between blanks
};

// The control of no edit: a row that is not a quota names no limit.
enum : uint16_t { kNoLimit = 0 };

// One row of a save step: read this control with this read size, turn it
// into a value of this kind, and set the field of this name (as the host
// spells it). A quota row names the control of its period's limit, read
// earlier in the same step.
struct StepField {
    uint16_t control;
    uint16_t readSize;
    ValueKind kind;
    const char* name;
    uint16_t limit = kNoLimit;
};

// The table a save step's commands set, as the host names it. The settings
// are one record: their commands name no record id.
struct SaveTable {
    const char* name;
    bool byId;
};
constexpr SaveTable kSaveToUser{"user", true};
constexpr SaveTable kSaveToCredit{"credit", true};
constexpr SaveTable kSaveToSettings{"settings", false};

// A save step: its table and its rows, in the order the step builds them.
struct SaveStep {
    SaveTable table;
    const StepField* fields;
    size_t count;
};

template <size_t N>
constexpr SaveStep MakeSaveStep(SaveTable table, const StepField (&fields)[N]) {
    return {table, fields, N};
}

constexpr bool IsQuota(ValueKind kind) { return kind == KIND_QUOTA16 || kind == KIND_QUOTA32; }

// A quota's limit is looked for among this many first rows of its step.
enum : size_t { kLimitRows = 16 };

// Every quota row names a limit read before it in the step, and no other row
// names one; for a static_assert beside the step.
constexpr bool QuotasFollowTheirLimits(const SaveStep& step) {
    for (size_t i = 0; i < step.count; ++i) {
        const StepField& row = step.fields[i];
        if (!IsQuota(row.kind)) {
            if (row.limit != kNoLimit) return false;
            continue;
        }
        bool found = false;
        for (size_t j = 0; j < i && j < kLimitRows; ++j)
            found = found || (step.fields[j].control == row.limit && !IsQuota(step.fields[j].kind));
        if (!found) return false;
    }
    return true;
}

// Builds the step's text from its rows, in order: one
// "[set(table,recordId,Field=value)]" a row ("[set(settings,Field=value)]"
// for the settings). An edit whose text is still what the fill put there
// (shown, commands/shown_fields.h) writes the value delivered, exactly, or no
// command when that value cannot be written; a remaining quota counts as
// untouched only with its period's limit untouched. An edited text longer
// than the read size is read whole, so that it is saved as typed or refused
// by the host, never cut short. A value that fails the value check, or a
// command that would not fit whole, adds no command; the other rows are built
// as usual.
void BuildCommandStep(PluginHandle h, const SaveStep& step, int32_t recordId, const ShownFields* shown,
                      CommandText* text);
