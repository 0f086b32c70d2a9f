// The host's date and time services as a list's fill calls them, record
// after record: the texts of the days kept at hand and of the minutes of a
// day are those of the formatting rules, across day edges, before 1900 and
// in buffers of every size, with and without an instance attached.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bbs/values/values.h"
#include "host/host_services.h"
#include "tests/integration/runtime_fixture.h"

namespace integration {
namespace {

// Two days taking turns, then a third; the edges of a day; before 1900; no date.
constexpr HostDate kDay = 45000 * 1440;
const HostDate kValues[] = {kDay,          kDay + 1439, kDay + 1440,  kDay + 30, kDay + 1440 + 1439,
                            kDay + 2880,   kDay - 1,    kDay + 1439,  0,         -1,
                            -1440,         -1441,       1439,         kEmpty32,  kDay + 2 * 1440 + 720,
                            2147483647,    -2147483647, kEmpty32};
const std::uint32_t kSizes[] = {40, 20, 16, 15, 11, 10, 7, 3, 1};

// Every value in every size of buffer, through the services as handle h calls them.
void checkFormats(PluginHandle h) {
    for (std::uint32_t size : kSizes) {
        for (HostDate v : kValues) {
            SCOPED_TRACE("value " + std::to_string(v) + ", buffer of " + std::to_string(size));
            std::string want = size >= bbs::values::kFullDateSize ? bbs::values::formatDateFull(v)
                                                                    : bbs::values::formatDate(v);
            if (want.size() > size - 1) want.resize(size - 1);
            char buffer[64];
            std::memset(buffer, 'x', sizeof buffer);
            HostFormatDate(h, v, buffer, size);
            EXPECT_EQ(std::string(buffer), want);
            EXPECT_EQ(buffer[size], 'x') << "nothing written past the buffer";

            std::string time = bbs::values::formatTime(v);
            if (time.size() > size - 1) time.resize(size - 1);
            std::memset(buffer, 'x', sizeof buffer);
            HostFormatTime(h, v, buffer, size);
            EXPECT_EQ(std::string(buffer), time);
            EXPECT_EQ(buffer[size], 'x') << "nothing written past the buffer";
        }
    }
}

TEST(HostDates, ServicesFormatEveryDateAndTimeAsTheRulesDo) { checkFormats(0); }

// The same for an attached instance, whose fill takes the services' short
// path, and the text formatted last reads back to its exact value, minutes
// and all, when it is shown and read again unchanged.
TEST_F(Tour, DateServicesOfAnInstanceFormatAsTheRulesDoAndReadBack) {
    const PluginHandle h = inst().handle;
    checkFormats(h);
    for (std::uint32_t size : kSizes) {
        for (HostDate v : kValues) {
            if (v == kEmpty32) continue;
            SCOPED_TRACE("value " + std::to_string(v) + ", buffer of " + std::to_string(size));
            char buffer[64];
            HostFormatDate(h, v, buffer, size);
            if (buffer[0] == '\0') continue;  // nothing to show
            inst().dates.shown(7, buffer);
            inst().dates.read(7, buffer);
            EXPECT_EQ(inst().dates.parse(buffer, TourToday()), std::optional<HostDate>(v));
        }
    }
}

}  // namespace
}  // namespace integration
