/*
 * Checks the GBK time labels shown on chat bubbles: "today" plus the clock time for a moment on
 * the current local day, otherwise the full date and time. It also checks a date line and a
 * same-day test that follow the local calendar, converting GBK results to UTF-8 for comparison.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "history/BubbleTime.h"
#include "platform/TextCodecs.h"
#include "support/TimeZone.h"

namespace tavelo {
namespace {

// Runs the test in China's time zone (UTC+8, no summer time), whatever the machine's is.
class BubbleTimeTest : public ::testing::Test {
protected:
    // Milliseconds of a UTC+8 wall-clock time.
    static std::int64_t At(int year, int month, int day, int hour, int minute, int second) {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        // timegm reads the fields as UTC whatever the TZ setting, and eight hours come off to get
        // the UTC+8 moment; 2026-12-12 00:00:00 here is 2026-12-11 16:00:00 UTC.
        return static_cast<std::int64_t>(timegm(&local)) * 1000 - 8 * 3600 * 1000;
    }

    // A POSIX TZ string, where the offset is written west-positive, so "-8" means eight hours east
    // of UTC.
    test::TimeZone timeZone_{"CST-8"};
};

struct TipCase {
    const char* name;
    std::int64_t timeMs;
    std::int64_t nowMs;
    const char* expected;  // UTF-8
};

TEST_F(BubbleTimeTest, TimeTipSaysTodayOrTheDate) {
    // The just_now row adds 999 ms and still expects :07, so the label truncates to whole seconds,
    // and a moment equal to now counts as today.
    const TipCase cases[] = {
        {"earlier_today", At(2026, 12, 12, 17, 52, 6), At(2026, 12, 12, 23, 0, 0), "今天 17:52:06"},
        {"just_now", At(2026, 12, 12, 9, 5, 7) + 999, At(2026, 12, 12, 9, 5, 7) + 999,
         "今天 09:05:07"},
        // Local midnight is 16:00 UTC: the same UTC day, yet yesterday here.
        {"a_minute_before_local_midnight", At(2026, 12, 12, 23, 59, 0), At(2026, 12, 13, 0, 0, 1),
         "2026-12-12 23:59:00"},
        {"same_clock_time_a_day_earlier", At(2026, 12, 11, 17, 52, 6), At(2026, 12, 12, 17, 52, 6),
         "2026-12-11 17:52:06"},
        {"same_day_a_year_earlier", At(2025, 12, 12, 8, 0, 0), At(2026, 12, 12, 8, 0, 0),
         "2025-12-12 08:00:00"},
    };
    for (const TipCase& c : cases) {
        EXPECT_EQ(GbkToUtf8(BubbleTimeTip(c.timeMs, c.nowMs)), c.expected) << c.name;
    }
}

TEST_F(BubbleTimeTest, DateLineAndSameDayFollowTheLocalCalendar) {
    EXPECT_EQ(GbkToUtf8(DateLine(At(2026, 12, 12, 17, 52, 6))), "2026年12月12日");
    EXPECT_EQ(GbkToUtf8(DateLine(At(2027, 1, 3, 0, 0, 0))), "2027年01月03日");
    EXPECT_TRUE(SameLocalDay(At(2026, 12, 12, 0, 0, 0), At(2026, 12, 12, 23, 59, 59)));
    EXPECT_FALSE(SameLocalDay(At(2026, 12, 12, 23, 59, 59), At(2026, 12, 13, 0, 0, 0)));
    EXPECT_FALSE(SameLocalDay(At(2025, 12, 12, 12, 0, 0), At(2026, 12, 12, 12, 0, 0)));
    EXPECT_EQ(LocalDateTime(At(2026, 2, 3, 4, 5, 6)), "2026-02-03 04:05:06");
}

}  // namespace
}  // namespace tavelo
