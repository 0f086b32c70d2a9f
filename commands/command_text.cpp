#include "commands/command_text.h"

#include <stdio.h>
#include <string.h>

#include "host/host_services.h"
#include "commands/shown_fields.h"
#include "commands/text.h"

void ReplaceParentheses(char* text) {
    for (; *text; ++text) {
        if (*text == '(') *text = '[';
        else if (*text == ')') *text = ']';
    }
}

static bool IsRemovedWhiteSpace(char c) {
    return c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32;
}

void RemoveWhiteSpace(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (!IsRemovedWhiteSpace(*in)) *out++ = *in;
    }
    *out = '\0';
}

static void WriteEmpty32(char* value, size_t valueSize) {
    snprintf(value, valueSize, "%ld", static_cast<long>(kEmpty32));
}

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The cents of the decimal number at the start of text, cut toward zero after
// the second decimal: white space other than blanks is skipped, then a sign,
// digits with a decimal point, an exponent. Reading stops at the first
// character that does not fit; no number gives 0. The reading is exact, so
// every amount the host shows reads back to itself (a reading in single
// precision would move odd amounts above 167,772.16 by a cent on each save).
// Amounts beyond the signed 32-bit range of cents are held at its ends, and
// never at -2147483648, which stands for an empty field.
static long LeadingCents(const char* text) {
    const char* p = text;
    while (*p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';

    char digits[24];           // significant digits, leading zeros dropped
    size_t count = 0;
    long scale = 0;            // value = digits * 10^scale
    bool anyDigit = false;
    auto take = [&](char c, bool fraction) {
        anyDigit = true;
        if (fraction) --scale;
        if (count == 0 && c == '0') return;
        if (count < sizeof digits) digits[count++] = c;
        else ++scale;  // beyond what we keep; such an amount is held at the range's end anyway
    };
    while (IsDigit(*p)) take(*p++, false);
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) take(*p++, true);
    }
    if (!anyDigit) return 0;
    if ((*p == 'e' || *p == 'E') &&
        (IsDigit(p[1]) || ((p[1] == '+' || p[1] == '-') && IsDigit(p[2])))) {
        ++p;
        bool negativeExponent = false;
        if (*p == '+' || *p == '-') negativeExponent = *p++ == '-';
        long exponent = 0;
        while (IsDigit(*p)) {
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        scale += negativeExponent ? -exponent : exponent;
    }

    // cents = digits * 10^(scale + 2), cut toward zero.
    long shift = scale + 2;
    long long cents = 0;
    const long long limit = 2147483647LL;
    long kept = static_cast<long>(count) + (shift < 0 ? shift : 0);
    if (count > 0 && kept > 0) {
        if (kept + (shift > 0 ? shift : 0) > 10) {
            cents = limit + 1;
        } else {
            for (long i = 0; i < kept; ++i) cents = cents * 10 + (digits[i] - '0');
            for (long i = 0; i < shift; ++i) cents *= 10;
        }
    }
    if (cents > limit) cents = limit;
    return static_cast<long>(negative ? -cents : cents);
}

void MoneyTextToCents(const char* typed, char* value, size_t valueSize) {
    char cleaned[kCommandSize];
    size_t n = 0;
    for (const char* p = typed; *p && n + 1 < sizeof cleaned; ++p) {
        if (*p != '$' && *p != ' ') cleaned[n++] = *p;
    }
    cleaned[n] = '\0';
    if (n == 0) {
        WriteEmpty32(value, valueSize);
        return;
    }
    snprintf(value, valueSize, "%ld", LeadingCents(cleaned));
}

void DateTextToValue(PluginHandle h, const char* typed, char* value, size_t valueSize) {
    if (typed[0] == '\0') {
        WriteEmpty32(value, valueSize);
        return;
    }
    HostDate date = kEmpty32;
    HostParseDate(h, &date, typed);
    snprintf(value, valueSize, "%ld", static_cast<long>(date));
}

bool ValueCheckUnquoted(const char* value) {
    return strpbrk(value, "()[],\"") == nullptr;
}

bool ValueCheckQuoted(const char* value) {
    return strchr(value, '"') == nullptr;
}

void ClearCommandText(CommandText* step) {
    step->text[0] = '\0';
}

void AppendCommand(CommandText* step, const char* command) {
    size_t used = strlen(step->text);
    size_t len = strlen(command);
    if (used + len + 1 > sizeof step->text) return;
    memcpy(step->text + used, command, len + 1);
}

void ExecuteCommandText(PluginHandle h, CommandText* step) {
    HostExecute(h, step->text);
    WipeText(step->text, sizeof step->text);
}

void WipeText(char* text, size_t size) {
    volatile char* p = text;
    for (size_t i = 0; i < size; ++i) p[i] = '\0';
}

void ExecuteDelete(PluginHandle h, const char* table, int32_t id) {
    char command[kCommandSize];
    snprintf(command, sizeof command, "[delete(%s,%ld)]", table, static_cast<long>(id));
    HostExecute(h, command);
}

void ExecuteFlagChange(PluginHandle h, FlagChange change, int32_t userId, const char* flag) {
    if (!ValueCheckUnquoted(flag)) return;
    char command[kCommandSize];
    snprintf(command, sizeof command, "[%s(%ld,%s)]", change == SET_FLAG ? "setflag" : "clearflag",
             static_cast<long>(userId), flag);
    HostExecute(h, command);
}

// A quoted assignment's text between blanks: the host takes them off again,
// and an empty text has none.
static void WriteBetweenBlanks(const char* text, char* value, size_t valueSize) {
    value[0] = '\0';
    if (text[0] == '\0') return;
    AppendText(value, valueSize, " ");
    AppendText(value, valueSize, text);
    AppendText(value, valueSize, " ");
}

// The value an empty number edit gives: the empty value of its width, or for
// a remaining quota "0" unless its period's limit was left empty too.
static long EmptyNumber(ValueKind kind, bool limitWasEmpty) {
    switch (kind) {
    case KIND_NUMBER16: return kEmpty16;
    case KIND_QUOTA16: return limitWasEmpty ? kEmpty16 : 0;
    case KIND_QUOTA32: return limitWasEmpty ? kEmpty32 : 0;
    default: return kEmpty32;
    }
}

// Turns one row's typed text into its value; false when the value fails the check.
static bool FieldValue(PluginHandle h, const StepField& field, char* typed, bool limitWasEmpty,
                       char* value, size_t valueSize) {
    switch (field.kind) {
    case KIND_NUMBER16:
    case KIND_NUMBER32:
    case KIND_NUMBER32_PARENS:
    case KIND_QUOTA16:
    case KIND_QUOTA32:
        if (field.kind == KIND_NUMBER32_PARENS) ReplaceParentheses(typed);
        if (typed[0] == '\0') {
            snprintf(value, valueSize, "%ld", EmptyNumber(field.kind, limitWasEmpty));
            return true;
        }
        CopyText(value, valueSize, typed);
        return ValueCheckUnquoted(value);
    case KIND_MONEY:
        MoneyTextToCents(typed, value, valueSize);
        return true;
    case KIND_DATE:
        DateTextToValue(h, typed, value, valueSize);
        return true;
    case KIND_TEXT:
        ReplaceParentheses(typed);
        CopyText(value, valueSize, typed);
        return ValueCheckQuoted(value);
    case KIND_QUOTED_ASSIGNMENT:
        ReplaceParentheses(typed);
        WriteBetweenBlanks(typed, value, valueSize);
        return ValueCheckQuoted(value);
    }
    return false;
}

static bool IsTextKind(ValueKind kind) { return kind == KIND_TEXT || kind == KIND_QUOTED_ASSIGNMENT; }

// Reads the row's edit into typed (typedSize bytes): with the row's read size,
// and whole when the text may be longer (an untouched long text, or an edited
// text that the read size would cut). Sets untouched when the text is what the
// fill put there.
static void ReadRow(PluginHandle h, const StepField& field, const ShownField* shown, char* typed,
                    size_t typedSize, bool* untouched) {
    size_t readSize = field.readSize < typedSize ? field.readSize : typedSize;
    typed[0] = '\0';
    HostGetItemText(h, field.control, typed, static_cast<uint32_t>(readSize));
    typed[typedSize - 1] = '\0';
    // A text that fills the read size may go on: read it whole, so that an
    // untouched long text is known as such and an edited one is not cut short.
    const bool mayGoOn = readSize > 0 && strlen(typed) + 1 >= readSize;
    const bool textKind = IsTextKind(field.kind);
    if (mayGoOn && (textKind || (shown && strlen(shown->text) + 1 >= readSize))) {
        typed[0] = '\0';
        HostGetItemText(h, field.control, typed, static_cast<uint32_t>(typedSize));
        typed[typedSize - 1] = '\0';
    }
    *untouched = shown && strcmp(typed, shown->text) == 0;
    // An edited number, amount or date is taken at its read size.
    if (!*untouched && !textKind && readSize > 0 && strlen(typed) + 1 > readSize) typed[readSize - 1] = '\0';
}

// The delivered value of an untouched edit, as the row's command writes it.
static void DeliveredValue(const StepField& field, const ShownField& shown, char* value, size_t valueSize) {
    if (!IsTextKind(field.kind)) {
        snprintf(value, valueSize, "%ld", static_cast<long>(shown.value));
    } else if (field.kind == KIND_QUOTED_ASSIGNMENT) {
        WriteBetweenBlanks(shown.text, value, valueSize);
    } else {
        CopyText(value, valueSize, shown.text);
    }
}

// What the rows before a quota row left: whether each was empty, untouched.
struct RowsSoFar {
    bool wasEmpty[kLimitRows];
    bool untouched[kLimitRows];
};

// The row of the quota row's limit, read before it; count when there is none.
static size_t LimitRow(const SaveStep& step, size_t row) {
    const uint16_t limit = step.fields[row].limit;
    if (limit == kNoLimit) return step.count;
    for (size_t i = 0; i < row && i < kLimitRows; ++i)
        if (step.fields[i].control == limit) return i;
    return step.count;
}

// Writes the row's command into command; false when it would not fit whole.
static bool WriteSetCommand(const SaveStep& step, int32_t recordId, const StepField& field, const char* value,
                            char* command, size_t commandSize) {
    char id[16] = "";  // "17," or nothing for the settings
    if (step.table.byId) snprintf(id, sizeof id, "%ld,", static_cast<long>(recordId));
    // Field=value, Field="text", or "Field=text" with the whole assignment quoted.
    const bool text = field.kind == KIND_TEXT;
    const bool wholeQuoted = field.kind == KIND_QUOTED_ASSIGNMENT;
    const char* beforeName = wholeQuoted ? "\"" : "";
    const char* beforeValue = text ? "\"" : "";
    const char* afterValue = text || wholeQuoted ? "\"" : "";
    const int written = snprintf(command, commandSize, "[set(%s,%s%s%s=%s%s%s)]", step.table.name, id, beforeName,
                                 field.name, beforeValue, value, afterValue);
    return written >= 0 && static_cast<size_t>(written) < commandSize;
}

// Builds one row's command into command (empty when the row adds none).
static void BuildRow(PluginHandle h, const SaveStep& step, int32_t recordId, size_t row, const ShownFields* shown,
                     RowsSoFar* rows, char* typed, size_t typedSize, char* value, size_t valueSize, char* command,
                     size_t commandSize) {
    const StepField& field = step.fields[row];
    command[0] = '\0';
    const ShownField* fill = FindShownField(shown, field.control);
    bool untouched = false;
    ReadRow(h, field, fill, typed, typedSize, &untouched);
    if (row < kLimitRows) {
        rows->wasEmpty[row] = typed[0] == '\0';
        rows->untouched[row] = untouched;
    }
    const size_t limitRow = LimitRow(step, row);
    const bool hasLimit = limitRow < step.count;
    const bool limitWasEmpty = hasLimit && rows->wasEmpty[limitRow];
    if (untouched && (!hasLimit || rows->untouched[limitRow])) {
        if (!fill->writable) return;
        DeliveredValue(field, *fill, value, valueSize);
    } else if (!FieldValue(h, field, typed, limitWasEmpty, value, valueSize)) {
        return;
    }
    if (!WriteSetCommand(step, recordId, field, value, command, commandSize)) command[0] = '\0';
}

void BuildCommandStep(PluginHandle h, const SaveStep& step, int32_t recordId, const ShownFields* shown,
                      CommandText* text) {
    RowsSoFar rows = {};
    ClearCommandText(text);
    for (size_t i = 0; i < step.count; ++i) {
        char typed[kShownTextSize + 2];
        // Text values may be as long as the text read, plus the padding blanks.
        char value[kShownTextSize + 4];
        char command[sizeof value + 64];
        BuildRow(h, step, recordId, i, shown, &rows, typed, sizeof typed, value, sizeof value, command,
                 sizeof command);
        if (command[0] != '\0') AppendCommand(text, command);
        // The row may have been a typed password.
        WipeText(typed, sizeof typed);
        WipeText(value, sizeof value);
        WipeText(command, sizeof command);
    }
}
