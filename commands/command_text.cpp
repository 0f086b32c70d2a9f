#include "commands/command_text.h"

#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host/host_services.h"
#include "plugin/text.h"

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

// The decimal number at the start of text, read as the C library reads one:
// leading white space, a sign, digits with a decimal point, an exponent.
// Only that form is taken (no "inf", "nan" or hexadecimal), and the point is
// "." whatever the host's locale says. No number gives 0.
static double LeadingDecimal(const char* text) {
    const char* p = text;
    while (*p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    char number[64];
    size_t n = 0;
    size_t pointAt = sizeof number;
    auto take = [&](char c) {
        if (n + 1 < sizeof number) number[n++] = c;
    };
    if (*p == '+' || *p == '-') take(*p++);
    size_t digits = 0;
    while (IsDigit(*p)) { take(*p++); ++digits; }
    if (*p == '.') {
        pointAt = n;
        take(*p++);
        while (IsDigit(*p)) { take(*p++); ++digits; }
    }
    if (digits == 0) return 0.0;
    if ((*p == 'e' || *p == 'E') &&
        (IsDigit(p[1]) || ((p[1] == '+' || p[1] == '-') && IsDigit(p[2])))) {
        take(*p++);
        if (*p == '+' || *p == '-') take(*p++);
        while (IsDigit(*p)) take(*p++);
    }
    number[n] = '\0';
    // strtod reads the locale's decimal point; give it that one character.
    const char* localePoint = localeconv()->decimal_point;
    if (pointAt < n && localePoint[0] != '\0' && localePoint[1] == '\0') number[pointAt] = localePoint[0];
    return strtod(number, nullptr);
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
    // Cents are reckoned in single precision, so two typed decimals give the
    // exact amount ("19.99" is 1999, not 1998).
    float cents = static_cast<float>(LeadingDecimal(cleaned) * 100.0);
    long amount;
    if (!(cents > -2147483648.0f)) amount = -2147483647L;       // also -inf
    else if (!(cents < 2147483648.0f)) amount = 2147483647L;    // also +inf
    else amount = static_cast<long>(static_cast<int32_t>(cents));
    if (amount == kEmpty32) amount = -2147483647L;
    snprintf(value, valueSize, "%ld", amount);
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

void ExecuteCommandText(PluginHandle h, const CommandText* step) {
    HostExecute(h, step->text);
}

// Turns one row's typed text into its value; false when the value fails the check.
static bool FieldValue(PluginHandle h, const StepField& field, char* typed, bool limitWasEmpty,
                       char* value, size_t valueSize) {
    const bool empty = typed[0] == '\0';
    switch (field.kind) {
    case KIND_NUMBER16:
        if (empty) { snprintf(value, valueSize, "%d", static_cast<int>(kEmpty16)); return true; }
        CopyText(value, valueSize, typed);
        return ValueCheckUnquoted(value);
    case KIND_NUMBER32_PARENS:
        ReplaceParentheses(typed);
        // fall through
    case KIND_NUMBER32:
        if (empty) { WriteEmpty32(value, valueSize); return true; }
        CopyText(value, valueSize, typed);
        return ValueCheckUnquoted(value);
    case KIND_QUOTA16:
    case KIND_QUOTA32:
        if (empty) {
            if (!limitWasEmpty) CopyText(value, valueSize, "0");
            else if (field.kind == KIND_QUOTA16) snprintf(value, valueSize, "%d", static_cast<int>(kEmpty16));
            else WriteEmpty32(value, valueSize);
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
    case KIND_TEXT_PADDED:
        ReplaceParentheses(typed);
        if (field.kind == KIND_TEXT_PADDED && !empty) {
            value[0] = '\0';
            AppendText(value, valueSize, " ");
            AppendText(value, valueSize, typed);
            AppendText(value, valueSize, " ");
        } else {
            CopyText(value, valueSize, typed);
        }
        return ValueCheckQuoted(value);
    }
    return false;
}

void BuildCommandStep(PluginHandle h, int32_t recordId, const StepField* fields, size_t count,
                      CommandText* step) {
    enum { kMaxRows = 16 };
    bool rowWasEmpty[kMaxRows] = {};
    ClearCommandText(step);
    for (size_t i = 0; i < count; ++i) {
        const StepField& field = fields[i];
        char typed[kCommandSize];
        size_t readSize = field.readSize < sizeof typed ? field.readSize : sizeof typed;
        typed[0] = '\0';
        HostGetItemText(h, field.control, typed, static_cast<uint32_t>(readSize));
        typed[sizeof typed - 1] = '\0';
        if (i < kMaxRows) rowWasEmpty[i] = typed[0] == '\0';

        bool limitWasEmpty = field.limitRow >= 0 && field.limitRow < kMaxRows && rowWasEmpty[field.limitRow];
        // Text values may be as long as the typed text, plus the padding blanks.
        char value[kCommandSize];
        if (!FieldValue(h, field, typed, limitWasEmpty, value, sizeof value)) continue;

        char command[kCommandSize + 64];
        snprintf(command, sizeof command, field.format, static_cast<long>(recordId), value);
        AppendCommand(step, command);
    }
}
