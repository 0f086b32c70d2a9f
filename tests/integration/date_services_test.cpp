// The host's date and time services as a list's fill calls them, record
// after record: the texts of the days kept at hand and of the minutes of a
// day are those of the formatting rules, across day edges, before 1900 and
// in buffers of every size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bbs/values/values.h"
#include "host/host_services.h"

namespace integration {
namespace {

TEST(HostDates, ServicesFormatEveryDateAndTimeAsTheRulesDo) {
    // Two days taking turns, then a third; the edges of a day; before 1900; no date.
    const HostDate day = 45000 * 1440;
    const HostDate values[] = {day,          day + 1439,   day + 1440,  day + 30,      day + 1440 + 1439,
                               day + 2880,   day - 1,      day + 1439,  0,             -1,
                               -1440,        -1441,        1439,        kEmpty32,      day + 2 * 1440 + 720,
                               2147483647,   -2147483647};
    const std::uint32_t sizes[] = {40, 20, 11, 10, 7, 3, 1};
    for (std::uint32_t size : sizes) {
        for (HostDate v : values) {
            SCOPED_TRACE("value " + std::to_string(v) + ", buffer of " + std::to_string(size));
            std::string want = size >= bbs::values::kFullDateSize ? bbs::values::formatDateFull(v)
                                                                    : bbs::values::formatDate(v);
            if (want.size() > size - 1) want.resize(size - 1);
            char buffer[64];
            std::memset(buffer, 'x', sizeof buffer);
            HostFormatDate(0, v, buffer, size);
            EXPECT_EQ(std::string(buffer), want);
            EXPECT_EQ(buffer[size], 'x') << "nothing written past the buffer";

            std::string time = bbs::values::formatTime(v);
            if (time.size() > size - 1) time.resize(size - 1);
            std::memset(buffer, 'x', sizeof buffer);
            HostFormatTime(0, v, buffer, size);
            EXPECT_EQ(std::string(buffer), time);
            EXPECT_EQ(buffer[size], 'x') << "nothing written past the buffer";
        }
    }
}

}  // namespace
}  // namespace integration
