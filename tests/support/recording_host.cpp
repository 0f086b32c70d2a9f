/*
 * Stands in for the program that hosts the plugin, so that a test can drive the plugin and check
 * each service call it made. The test calls the plugin's entry points through RecordingHost, the
 * plugin calls back into the C functions at the end, and these reach the current host through
 * gHost, log a line with name and arguments, and then read or change its state. A host must
 * therefore be alive whenever plugin code runs. Queries and commands are only noted down; the test
 * answers them itself with deliver, from bytes laid out by RecordBuilder and ResultBlock. TraceIs
 * then compares the log with the expected lines.
 */
#include "tests/support/recording_host.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "host/host_services.h"
#include "plugin/entry_points.h"

namespace {

// The C services ignore the plugin handle they are given and find their host here, so one host is
// served at a time: the one constructed last.
RecordingHost* gHost = nullptr;

// A null pointer is written as a bare null and a string in quotes, so a trace tells null from an
// empty text and from the word "null". Quotes inside the text are not escaped.
std::string Quote(const char* text) {
    return text ? "\"" + std::string(text) + "\"" : "null";
}

// Arguments are joined by commas without blanks, and expected traces must match that exactly: a
// name with 12 and a quoted Una gives HostSetItemText(12,"Una").
std::string Line(const char* name, std::initializer_list<std::string> args = {}) {
    std::string s = name;
    s += "(";
    bool first = true;
    for (const std::string& a : args) {
        if (!first) s += ",";
        s += a;
        first = false;
    }
    return s + ")";
}

std::string Num(long v) { return std::to_string(v); }

void CopyOut(const std::string& value, char* buffer, uint32_t size) {
    // Without this return, size - 1 would wrap round to a huge number and the copy would overrun
    // the buffer.
    if (size == 0) return;
    // One byte is kept for the terminator: "abcdef" into a size of 5 becomes "abcd" and a zero.
    size_t n = value.size() < size - 1 ? value.size() : size - 1;
    memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
}

// Days from 1900-01-01 to the civil date (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d) {
    // The year is counted from March, so that a leap day is the last day of its year and shifts no
    // other month. January 1900 thus belongs to year 1899.
    y -= m <= 2;
    // Eras are blocks of 400 years, or 146097 days. The y - 399 makes the division round down for
    // negative years too, which keeps yoe within 0 to 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25567;  // days since 1970, moved to 1900
}

// The inverse of DaysFromCivil, through the same March-based years. Day 0 becomes 693901, which is
// era 4 and day 109513 of it, then year 299 of the era and day 306 of that year; mp is 10, so the
// result is January 1, and the year is 299 + 1600 + 1 = 1900.
void CivilFromDays(long z, int& y, int& m, int& d) {
    z += 719468 - 25567;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

HostDate TestDate(int year, int month, int day, int hour, int minute) {
    // Dates are minutes since the start of 1900, so 00:30 on January 2, 1900 is 1440 + 30 = 1470.
    return static_cast<HostDate>(DaysFromCivil(year, month, day) * 1440 + hour * 60 + minute);
}

RecordingHost::RecordingHost() {
    // This must come before the entry points below, since any service they call goes through
    // gHost.
    gHost = this;
    today = TestDate(2026, 12, 22, 9, 30);
    LIBMAIN(kModuleInstance, 0, 0, "");
    PLUGTYPE(kHandle, 0);
    // Lines logged while the plugin was starting up are dropped, so a test's trace begins with its
    // own first step.
    trace_.clear();
}

RecordingHost::~RecordingHost() {
    // If a newer host has taken over, destroying this one must not unhook it.
    if (gHost == this) gHost = nullptr;
}

int16_t RecordingHost::process() { return PLUGPROCESS(kHandle); }
int16_t RecordingHost::press(uint16_t control) { return PLUGDIALOG(kHandle, control); }
int16_t RecordingHost::deliver(int16_t more, const std::vector<uint8_t>& data) {
    // A copy of exactly the delivered size, so reading past it is caught by tools.
    std::vector<uint8_t> copy(data);
    // The plugin gets no length, only the pointer. Empty data is passed as an explicit null,
    // because data() of an empty vector may or may not be null.
    return PLUGDATA(kHandle, more, copy.empty() ? nullptr : copy.data());
}
int16_t RecordingHost::destroy() { return PLUGDESTROY(kHandle); }

std::vector<std::string> RecordingHost::takeTrace() {
    std::vector<std::string> t;
    // The swap leaves the stored trace empty, so each call gives just the lines logged since the
    // one before.
    t.swap(trace_);
    return t;
}

InstanceRecord& RecordingHost::record() {
    // A block that is missing or too short is grown with zeros, so a test can fill in the record
    // before the plugin has allocated it. The reference points into data_ itself, so don't keep it
    // across an allocation or a free.
    if (data_.size() < sizeof(InstanceRecord)) data_.resize(sizeof(InstanceRecord), 0);
    return *reinterpret_cast<InstanceRecord*>(data_.data());
}

void RecordingHost::onSetPluginName(const char* name) { record(Line("HostSetPluginName", {Quote(name)})); }
uint16_t RecordingHost::onGetState() {
    // State reads are logged only on request; the state is returned either way.
    if (traceStateReads) record(Line("HostGetState"));
    return state_;
}
void RecordingHost::onSetState(uint16_t s) {
    record(Line("HostSetState", {Num(s)}));
    state_ = s;
}
int16_t RecordingHost::onAllocData(uint32_t size) {
    record(Line("HostAllocData", {Num(size)}));
    // Old contents are replaced and every byte is set to allocFill, so a test that picks a
    // non-zero fill can notice fields the plugin leaves unset.
    data_.assign(size, allocFill);
    return 1;
}
int16_t RecordingHost::onFreeData() {
    record(Line("HostFreeData"));
    data_.clear();
    locked_ = false;
    return 0;
}
void* RecordingHost::onLockData() {
    record(Line("HostLockData"));
    // This is a flag and not a count: one unlock ends any number of locks.
    locked_ = true;
    return data_.data();
}
void RecordingHost::onUnlockData() {
    record(Line("HostUnlockData"));
    locked_ = false;
}
int16_t RecordingHost::onLoadDialog(const char* name, uint16_t module) {
    const uint16_t number = DialogNumber(name);
    std::string line = Line("HostLoadDialog", {Num(number)});
    // A wrong module instance doesn't make the load fail; the extra words make the line differ
    // from the expected trace.
    if (module != kModuleInstance) line += " with a wrong module instance " + Num(module);
    record(line);
    // A load the test wants to fail leaves the previous dialog and its controls as they were.
    if (failingDialogs.count(number)) return 0;
    dialog_ = number;
    shown_ = false;
    // Controls start afresh with each dialog, so texts, rows and selections set before the load
    // are lost; the plugin has to fill them in afterwards.
    controls_.clear();
    return 1;
}
void RecordingHost::onShowDialog() {
    record(Line("HostShowDialog"));
    shown_ = true;
}

::testing::AssertionResult TraceIs(const std::vector<std::string>& actual,
                                   const std::vector<std::string>& expected) {
    // The common part is compared first, so a missing call in the middle is reported at the place
    // where the traces part and not just as a different length.
    const size_t n = actual.size() < expected.size() ? actual.size() : expected.size();
    for (size_t i = 0; i < n; ++i) {
        if (actual[i] != expected[i]) {
            return ::testing::AssertionFailure() << "line " << i + 1 << " differs:\n  expected: "
                                                 << expected[i] << "\n  actual:   " << actual[i];
        }
    }
    if (actual.size() != expected.size()) {
        std::ostringstream s;
        s << "trace has " << actual.size() << " lines, expected " << expected.size() << ";";
        // With 3 actual and 5 expected lines n is 3, so expected[3], the fourth line, is named as
        // the first one missing.
        if (actual.size() > n) s << " first extra line: " << actual[n];
        else s << " first missing line: " << expected[n];
        return ::testing::AssertionFailure() << s.str();
    }
    return ::testing::AssertionSuccess();
}

// The field's width chooses the writer, and a value too big for it keeps only its low bytes: 300
// in a one-byte field is stored as 44. An unknown width fails the test but writes nothing, and the
// chain goes on.
RecordBuilder& RecordBuilder::number(RecordField field, int32_t v) {
    switch (field.width) {
    case kInt8Width: return u8(field.offset, static_cast<uint8_t>(v));
    case kInt16Width: return i16(field.offset, static_cast<int16_t>(v));
    case kInt32Width: return i32(field.offset, v);
    default: ADD_FAILURE() << "a number field of " << field.width << " bytes"; return *this;
    }
}
RecordBuilder& RecordBuilder::i32(size_t offset, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    // The lowest byte goes first whatever the machine's own order: 1500 is stored as DC 05 00 00.
    // Here and in the other writers at() throws when the field reaches past the end of the record.
    for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<uint8_t>(u >> (8 * i));
    return *this;
}
RecordBuilder& RecordBuilder::i16(size_t offset, int16_t v) {
    uint16_t u = static_cast<uint16_t>(v);
    bytes_.at(offset) = static_cast<uint8_t>(u);
    bytes_.at(offset + 1) = static_cast<uint8_t>(u >> 8);
    return *this;
}
RecordBuilder& RecordBuilder::u8(size_t offset, uint8_t v) {
    bytes_.at(offset) = v;
    return *this;
}
RecordBuilder& RecordBuilder::text(size_t offset, size_t width, const std::string& s) {
    // The rest of the field is filled with zeros. A text as long as the field or longer is cut to
    // the width and gets no terminator.
    for (size_t i = 0; i < width; ++i) bytes_.at(offset + i) = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
    return *this;
}
RecordBuilder& RecordBuilder::fill(size_t offset, size_t width, uint8_t byte) {
    for (size_t i = 0; i < width; ++i) bytes_.at(offset + i) = byte;
    return *this;
}

// The block is a four-byte count, lowest byte first, followed by the records end to end without
// padding. Two records of 10 bytes give 24 bytes starting 02 00 00 00; no records give four zeros.
std::vector<uint8_t> ResultBlock(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> out(4, 0);
    uint32_t n = static_cast<uint32_t>(records.size());
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(n >> (8 * i));
    for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// ---------------------------------------------------------------- the C services
extern "C" {

void HostSetPluginName(PluginHandle, const char* name) { gHost->onSetPluginName(name); }
uint16_t HostGetState(PluginHandle) { return gHost->onGetState(); }
void HostSetState(PluginHandle, uint16_t state) { gHost->onSetState(state); }
int16_t HostAllocData(PluginHandle, uint32_t size) { return gHost->onAllocData(size); }
int16_t HostFreeData(PluginHandle) { return gHost->onFreeData(); }
void* HostLockData(PluginHandle) { return gHost->onLockData(); }
void HostUnlockData(PluginHandle) { gHost->onUnlockData(); }
int16_t HostLoadDialog(PluginHandle, const char* name, uint16_t module) { return gHost->onLoadDialog(name, module); }
void HostShowDialog(PluginHandle) { gHost->onShowDialog(); }

void HostSetItemText(PluginHandle, uint16_t id, const char* text) {
    gHost->record(Line("HostSetItemText", {Num(id), Quote(text)}));
    // Null is stored as an empty text; only the trace keeps the difference.
    gHost->control(id).text = text ? text : "";
}
void HostGetItemText(PluginHandle, uint16_t id, char* buffer, uint32_t size) {
    gHost->record(Line("HostGetItemText", {Num(id), Num(size)}));
    CopyOut(gHost->control(id).text, buffer, size);
}
int16_t HostGetItemTextLength(PluginHandle, uint16_t id) {
    gHost->record(Line("HostGetItemTextLength", {Num(id)}));
    return static_cast<int16_t>(gHost->control(id).text.size());
}
void HostLimitItemText(PluginHandle, uint16_t id, int16_t maxChars) {
    gHost->record(Line("HostLimitItemText", {Num(id), Num(maxChars)}));
    // The limit is just remembered for the test to check. Neither setting nor reading the text
    // cuts it to this length.
    gHost->control(id).limit = maxChars;
}
void HostCheckItem(PluginHandle, uint16_t id) {
    gHost->record(Line("HostCheckItem", {Num(id)}));
    gHost->control(id).checked = true;
}
int16_t HostIsItemChecked(PluginHandle, uint16_t id) {
    gHost->record(Line("HostIsItemChecked", {Num(id)}));
    return gHost->control(id).checked ? 1 : 0;
}
void HostListAddString(PluginHandle, uint16_t id, const char* text) {
    gHost->record(Line("HostListAddString", {Num(id), Quote(text)}));
    gHost->control(id).rows.push_back(text ? text : "");
}
int16_t HostListGetSelection(PluginHandle, uint16_t id) {
    gHost->record(Line("HostListGetSelection", {Num(id)}));
    return static_cast<int16_t>(gHost->control(id).selection);
}
void HostListSetSelection(PluginHandle, uint16_t id, int16_t row) {
    gHost->record(Line("HostListSetSelection", {Num(id), Num(row)}));
    Control& c = gHost->control(id);
    // A row outside the list clears the selection: with 3 rows, 0 to 2 are kept and 3 becomes -1.
    c.selection = (row >= 0 && row < static_cast<int>(c.rows.size())) ? row : -1;
}

void HostQuery(PluginHandle, const char* table, const char* fields, const char* filter) {
    gHost->record(Line("HostQuery", {Quote(table), Quote(fields), Quote(filter)}));
    // The filter's presence is stored apart from its text, so a query without a filter differs
    // from one with an empty filter.
    gHost->queries.push_back({table ? table : "", fields ? fields : "", filter != nullptr, filter ? filter : ""});
}
void HostExecute(PluginHandle, const char* command) {
    gHost->record(Line("HostExecute", {Quote(command)}));
    gHost->executed.push_back(command ? command : "");
}

HostDate HostToday(void) {
    gHost->record(Line("HostToday"));
    return gHost->today;
}

int16_t HostParseDate(PluginHandle, HostDate* out, const char* text) {
    gHost->record(Line("HostParseDate", {Quote(text)}));
    int m = 0, d = 0, y = 0;
    char tail = 0;
    // The final %c catches anything but blanks after the year, which makes the count 4 and refuses
    // the text. On refusal the caller's date is left untouched.
    if (std::sscanf(text, " %d/%d/%d %c", &m, &d, &y, &tail) != 3 || m < 1 || m > 12 || d < 1 || d > 31) {
        return 0;
    }
    // Two-digit years turn at 50: 49 means 2049 and 50 means 1950.
    if (y < 100) y += y < 50 ? 2000 : 1900;
    *out = TestDate(y, m, d);
    return 1;
}

void HostFormatDate(PluginHandle, HostDate value, char* buffer, uint32_t size) {
    gHost->record(Line("HostFormatDate", {Num(value), Num(size)}));
    std::string text;
    if (value != kEmpty32) {
        int y, m, d;
        // Division rounds toward zero, so a time before 1900 that is not a midnight needs one day
        // less: -60 gives day -1, December 31, 1899, and not day 0.
        CivilFromDays(static_cast<long>(value) / 1440 - (value < 0 && value % 1440 ? 1 : 0), y, m, d);
        char b[32];
        std::snprintf(b, sizeof b, "%d/%d/%02d", m, d, y % 100);
        text = b;
    }
    CopyOut(text, buffer, size);
}

void HostFormatTime(PluginHandle, HostDate value, char* buffer, uint32_t size) {
    gHost->record(Line("HostFormatTime", {Num(value), Num(size)}));
    std::string text;
    if (value != kEmpty32) {
        // Adding a day before the second remainder keeps negative values in range: -60 becomes
        // 1380, shown as 23:00.
        long minutes = ((static_cast<long>(value) % 1440) + 1440) % 1440;
        char b[32];
        std::snprintf(b, sizeof b, "%ld:%02ld", minutes / 60, minutes % 60);
        text = b;
    }
    CopyOut(text, buffer, size);
}

void HostFormatMoney(PluginHandle, char* buffer, HostMoney cents) {
    gHost->record(Line("HostFormatMoney", {Num(cents)}));
    // Widened before the sign is turned, so that even the lowest 32-bit amount can be negated
    // without overflow. -1234 comes out as -$12.34.
    long long v = cents;
    const char* sign = v < 0 ? "-" : "";
    if (v < 0) v = -v;
    // The service is given no buffer size, so 32 bytes is the fixed bound that callers must
    // provide for.
    std::snprintf(buffer, 32, "%s$%lld.%02lld", sign, v / 100, v % 100);
}

void HostGetSystemName(PluginHandle, char* b, uint32_t n) {
    gHost->record(Line("HostGetSystemName", {Num(n)}));
    CopyOut(gHost->systemName, b, n);
}
void HostGetCreditCards(PluginHandle, char* b, uint32_t n) {
    gHost->record(Line("HostGetCreditCards", {Num(n)}));
    CopyOut(gHost->creditCards, b, n);
}
void HostGetSysopMailTopic(PluginHandle, char* b, uint32_t n) {
    gHost->record(Line("HostGetSysopMailTopic", {Num(n)}));
    CopyOut(gHost->sysopMailTopic, b, n);
}
void HostGetScreenDirectory(PluginHandle, char* b, uint32_t n) {
    gHost->record(Line("HostGetScreenDirectory", {Num(n)}));
    CopyOut(gHost->screenDirectory, b, n);
}
void HostGetUserDirectory(PluginHandle, char* b, uint32_t n) {
    gHost->record(Line("HostGetUserDirectory", {Num(n)}));
    CopyOut(gHost->userDirectory, b, n);
}
// Name serves both as the function and, through #Name, as the text of its trace line, while field
// is the host member returned; the two can't drift apart when a service is added.
#define NUMBER_SERVICE(Name, field)                  \
    int16_t Name(PluginHandle) {                     \
        gHost->record(Line(#Name));                  \
        return gHost->field;                         \
    }
NUMBER_SERVICE(HostGetPreviewCharge, previewCharge)
NUMBER_SERVICE(HostGetAdultAge, adultAge)
NUMBER_SERVICE(HostGetMinimumTime, minimumTime)
NUMBER_SERVICE(HostGetChargePartial, chargePartial)
NUMBER_SERVICE(HostGetStopClockUpload, stopClockUpload)
NUMBER_SERVICE(HostGetCreditUploadsNow, creditUploadsNow)
NUMBER_SERVICE(HostGetNoAttachments, noAttachments)
NUMBER_SERVICE(HostGetAllowHandles, allowHandles)
#undef NUMBER_SERVICE

}  // extern "C"
