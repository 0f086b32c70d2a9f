// The recording test host: it provides every host service to the plug-in's
// objects linked into the test program, writes one text line per service call,
// and keeps the controls of the current screen so that a test can look at
// them, type into them and press them.
//
//   RecordingHost host;                 // LIBMAIN and PLUGTYPE already ran
//   host.setState(ST_USER_SEARCH);
//   EXPECT_EQ(host.process(), 0);
//   EXPECT_TRACE(host, {"HostLockData()", "HostUnlockData()", "HostLoadDialog(2)", ...});
//
// Line formats: Name(arg,arg) with texts in double quotes exactly as passed
// (no escaping), a null text as null, and a template number for HostLoadDialog.
// HostGetState is not written unless traceStateReads is set: the dispatch
// reads the state many times per call and those reads change nothing.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/records.h"
#include "host/types.h"
#include "instance/instance_record.h"

struct Control {
    std::string text;
    int limit = -1;                  // HostLimitItemText; -1 when never limited
    bool checked = false;
    std::vector<std::string> rows;   // list box rows in insertion order
    int selection = -1;              // list selection; -1 for none
};

struct QueryCall {
    std::string table;
    std::string fields;
    bool hasFilter = false;
    std::string filter;
};

class RecordingHost {
public:
    static constexpr PluginHandle kHandle = 0x00C0FFEE;
    static constexpr uint16_t kModuleInstance = 7;

    // Attaches one instance (LIBMAIN, PLUGTYPE) and clears the trace.
    RecordingHost();
    ~RecordingHost();
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    // ---- driving the plug-in
    int16_t process();                                   // PLUGPROCESS
    int16_t press(uint16_t control);                     // PLUGDIALOG
    int16_t deliver(int16_t more, const std::vector<uint8_t>& data);  // PLUGDATA
    int16_t destroy();                                   // PLUGDESTROY

    // ---- the trace
    std::vector<std::string> takeTrace();                // returns and clears
    void clearTrace() { trace_.clear(); }
    bool traceStateReads = false;

    // ---- instance state and record
    uint16_t state() const { return state_; }
    void setState(uint16_t s) { state_ = s; }
    InstanceRecord& record();                            // the allocated record (without locking)
    bool locked() const { return locked_; }
    uint32_t allocatedSize() const { return static_cast<uint32_t>(data_.size()); }
    // Fill byte of the next HostAllocData (0 by default; set to test a host
    // that does not zero its allocations).
    uint8_t allocFill = 0;

    // ---- screens and controls
    int dialog() const { return dialog_; }               // last template loaded; 0 when none
    bool shown() const { return shown_; }                // HostShowDialog called since the last load
    std::set<int> failingDialogs;                        // HostLoadDialog of these returns 0
    Control& control(uint16_t id) { return controls_[id]; }
    bool hasControl(uint16_t id) const { return controls_.count(id) != 0; }
    // What a person does: type a text (replacing the edit's text), tick a box, pick a row.
    void type(uint16_t id, const std::string& text) { controls_[id].text = text; }
    void check(uint16_t id, bool on = true) { controls_[id].checked = on; }
    void select(uint16_t id, int row) { controls_[id].selection = row; }

    // ---- data
    std::vector<QueryCall> queries;                      // every HostQuery, in order
    std::vector<std::string> executed;                   // every HostExecute text, in order

    // ---- host values
    HostDate today = 0;                                  // HostToday
    std::string systemName = "Velloran Test BBS";
    std::string creditCards = "VISA,MC";
    std::string sysopMailTopic = "Sysop";
    std::string screenDirectory = "/bbs/screens";
    std::string userDirectory = "/bbs/users";
    int16_t previewCharge = 10, adultAge = 18, minimumTime = 5;
    int16_t chargePartial = 0, stopClockUpload = 1, creditUploadsNow = 0, noAttachments = 0, allowHandles = 1;

    // ---- service implementations (called by the C symbols)
    void record(const std::string& line) { trace_.push_back(line); }
    void onSetPluginName(const char* name);
    uint16_t onGetState();
    void onSetState(uint16_t s);
    int16_t onAllocData(uint32_t size);
    int16_t onFreeData();
    void* onLockData();
    void onUnlockData();
    int16_t onLoadDialog(const char* name, uint16_t module);
    void onShowDialog();

private:
    std::vector<std::string> trace_;
    uint16_t state_ = 0;
    std::vector<uint8_t> data_;
    bool locked_ = false;
    int dialog_ = 0;
    bool shown_ = false;
    std::map<uint16_t, Control> controls_;
};

// Host date values as the test host makes them: minutes since 1900-01-01.
HostDate TestDate(int year, int month, int day, int hour = 0, int minute = 0);

// Compares the trace with the expected lines; a failure names the first line that differs.
::testing::AssertionResult TraceIs(const std::vector<std::string>& actual,
                                   const std::vector<std::string>& expected);
#define EXPECT_TRACE(host, ...) EXPECT_TRUE(TraceIs((host).takeTrace(), __VA_ARGS__))

// Builds a fixed-layout record byte by byte (little-endian numbers, texts
// NUL-padded to their width). A text as long as its width has no NUL. The
// fields are those of the screens' layout headers; a number is written at
// its field's width (8, 16 or 32 bits).
class RecordBuilder {
public:
    explicit RecordBuilder(size_t size) : bytes_(size, 0) {}
    RecordBuilder& number(RecordField field, int32_t v);
    RecordBuilder& text(RecordField field, const std::string& s) { return text(field.offset, field.width, s); }
    RecordBuilder& fill(RecordField field, uint8_t byte) { return fill(field.offset, field.width, byte); }
    RecordBuilder& i32(size_t offset, int32_t v);
    RecordBuilder& i16(size_t offset, int16_t v);
    RecordBuilder& u8(size_t offset, uint8_t v);
    RecordBuilder& text(size_t offset, size_t width, const std::string& s);
    RecordBuilder& fill(size_t offset, size_t width, uint8_t byte);
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    operator std::vector<uint8_t>() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A list delivery: a 32-bit count, then the records.
std::vector<uint8_t> ResultBlock(const std::vector<std::vector<uint8_t>>& records);
