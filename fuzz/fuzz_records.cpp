// The plug-in's record readers and list fills, driven through the recording
// test host as a host would drive them: a screen is opened, and each query it
// has outstanding is answered with records made from the input. Records are
// exactly their layout's size (a read past the end is caught), texts
// commonly fill their whole width with no NUL, counts are whatever the input
// says within the bytes delivered. Then the input's last bytes press controls.
//
// Input: a 16-byte setup (scenario, fill byte, filter fields of the instance
// record), then the bytes the deliveries are cut from.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "screens/calllog/log_layout.h"
#include "screens/credits/credit_layouts.h"
#include "screens/flags/flag_layout.h"
#include "screens/limits/user_layout.h"
#include "screens/mail/mail_layouts.h"
#include "screens/shared/states.h"
#include "screens/users/user_layouts.h"
#include "tests/support/recording_host.h"

namespace {

enum class Shape { None, Bare, List, Flags, Mail };
struct DataState {
    uint16_t state;
    Shape shape;
    size_t size;  // record size; for a mail, the size before the body
};
// The record each data state is answered with.
constexpr DataState kDataStates[] = {
    {ST_MAIL_READ_WAIT, Shape::Mail, mail_record::kBody},
    {ST_MAIL_LIST_FILL, Shape::List, mail_list_record::kSize},
    {ST_LOG_LIST_WAIT, Shape::List, log_list_record::kSize},
    {ST_LOG_LIST_FILL, Shape::List, log_list_record::kSize},
    {ST_FLAGS_FILL_WAIT, Shape::Flags, 0},
    {ST_FLAG_DELETE_WAIT, Shape::Flags, 0},
    {ST_CREDIT_LIST_WAIT, Shape::List, credit_list_record::kSize},
    {ST_CREDIT_LIST_FILL, Shape::List, credit_list_record::kSize},
    {ST_USER_LIST_WAIT, Shape::List, user_index_record::kSize},
    {ST_USER_LIST, Shape::List, user_index_record::kSize},
    {ST_FLAGS_HEADER_WAIT, Shape::Bare, user_brief_record::kSize},
    {ST_MAIL_HEADER_WAIT, Shape::Bare, user_brief_record::kSize},
    {ST_LIMITS_WAIT, Shape::Bare, user_record::kSize},
    {ST_USER_INFO_WAIT, Shape::Bare, user_record::kSize},
    {ST_CREDIT_EDIT_OPEN, Shape::Bare, credit_record::kSize},
    {ST_USER_NAME_QUERY, Shape::Bare, user_name_record::kSize},
};
// Where a scenario starts: a screen's opening state or a data state itself.
constexpr uint16_t kStarts[] = {
    ST_USER_LIST_WAIT, ST_SECURITY_OPEN,  ST_FLAG_DELETE_WAIT, ST_LIMITS_OPEN,   ST_USER_INFO_OPEN,
    ST_CREDIT_QUERY,   ST_CREDIT_LIST_WAIT, ST_CREDIT_EDIT_OPEN, ST_LOG_QUERY,   ST_LOG_LIST_WAIT,
    ST_MAIL_OPEN,      ST_MAIL_READ_OPEN, ST_USER_NAME_QUERY,  ST_FLAGS_HEADER_WAIT, ST_MAIL_HEADER_WAIT,
};

const DataState* Find(uint16_t state) {
    for (const DataState& d : kDataStates)
        if (d.state == state) return &d;
    return nullptr;
}

struct Input {
    const uint8_t* p;
    size_t left;
    uint8_t fill;
    uint8_t byte() {
        if (left == 0) return fill;
        --left;
        return *p++;
    }
    void bytes(uint8_t* out, size_t n) {
        for (size_t i = 0; i < n; ++i) out[i] = byte();
    }
};

uint32_t Le32(const uint8_t* b) {
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Lets the instance act until it waits for a press, for data, or gives up.
void Pump(RecordingHost& host) {
    for (int i = 0; i < 6; ++i) {
        if (Find(host.state())) return;
        if (host.process() != PROCESS_MORE) return;
    }
}

std::vector<uint8_t> Delivery(const DataState& d, Input& in, bool& more, uint8_t& deliveriesLeft) {
    std::vector<uint8_t> out;
    switch (d.shape) {
    case Shape::None:
        break;
    case Shape::Bare:
        out.resize(d.size);
        in.bytes(out.data(), d.size);
        more = false;
        break;
    case Shape::Mail: {
        const size_t body = in.byte() * 4u;
        out.resize(d.size + body + 1);
        in.bytes(out.data(), d.size + body);
        out.back() = 0;  // the host ends the body with a NUL
        more = false;
        break;
    }
    case Shape::Flags: {
        namespace flag = user_flag_record;
        const uint16_t count = in.byte() % 104;  // around the host's 100
        out.resize(flag::SizeFor(count));
        in.bytes(out.data() + flag::kUserId.offset, flag::kUserId.width);
        out[flag::kCount.offset] = static_cast<uint8_t>(count);
        out[flag::kCount.offset + 1] = 0;
        in.bytes(out.data() + flag::kHeaderSize, out.size() - flag::kHeaderSize);
        more = false;
        break;
    }
    case Shape::List: {
        const uint8_t c = in.byte();
        const int32_t count = c < 250 ? c % 40 : (c == 250 ? 600 : 0);
        out.resize(4 + d.size * static_cast<size_t>(count));
        for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * k));
        in.bytes(out.data() + 4, out.size() - 4);
        more = deliveriesLeft > 0 && (in.byte() & 1);
        break;
    }
    }
    if (deliveriesLeft > 0) --deliveriesLeft;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16 || size > 65536) return -1;
    const uint8_t* setup = data;
    Input in{data + 16, size - 16, static_cast<uint8_t>(setup[1] & 0x80 ? 'A' + (setup[1] & 0x1f) : 0)};

    RecordingHost host;
    host.today = 64000000;
    InstanceRecord& r = host.record();
    r.currentUserId = static_cast<int32_t>(setup[2] % 8);
    r.dateMode = static_cast<int16_t>(1 + (setup[3] & 1));
    r.fromDate = static_cast<HostDate>(Le32(setup + 4));
    r.toDate = static_cast<HostDate>(Le32(setup + 8));
    const uint8_t kinds = setup[12];
    r.logShowLoggedIn = kinds & 1;
    r.logShowUploads = (kinds >> 1) & 1;
    r.logShowDownloads = (kinds >> 2) & 1;
    r.logShowCreditEntries = (kinds >> 3) & 1;
    r.logShowNewUsers = (kinds >> 4) & 1;
    r.logShowPagedSysop = (kinds >> 5) & 1;
    r.logForUser = (kinds >> 6) & 1;
    r.creditForUser = (kinds >> 7) & 1;
    r.nameLookupThenCredits = setup[13] & 1;
    r.searchLetter = static_cast<char>('A' + setup[13] % 26);
    std::memcpy(r.itemFilter, setup + 14, 2);
    r.itemFilter[2] = '\0';

    host.setState(kStarts[setup[0] % (sizeof kStarts / sizeof kStarts[0])]);
    // A data state reached directly stands for a query already outstanding.
    size_t answered = host.queries.size();
    bool outstanding = Find(host.state()) != nullptr;
    uint8_t deliveriesLeft = 6;
    for (int step = 0; step < 12; ++step) {
        Pump(host);
        if (host.queries.size() > answered) outstanding = true;
        const DataState* d = Find(host.state());
        if (!d || !outstanding) break;
        bool more = false;
        const std::vector<uint8_t> bytes = Delivery(*d, in, more, deliveriesLeft);
        host.deliver(more ? 1 : 0, bytes);
        if (!more) {
            outstanding = false;
            answered = host.queries.size();
        }
    }
    // Presses with whatever rows the screen now has selected.
    for (int k = 0; k < 4 && in.left >= 2; ++k) {
        const uint16_t control = static_cast<uint16_t>(in.byte() | (in.byte() & 1) << 8);
        for (uint16_t id = 100; id < 300; ++id) {
            if (host.hasControl(id) && !host.control(id).rows.empty())
                host.select(id, static_cast<int>(control % (host.control(id).rows.size() + 1)) - 1);
        }
        host.press(control);
        Pump(host);
    }
    host.takeTrace();
    return 0;
}
