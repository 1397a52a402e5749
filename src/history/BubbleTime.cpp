/*
 * Turns millisecond instants into local calendar fields with localtime_r and formats them as the
 * clock, date and tip strings. Every public function goes through LocalTime, so all of them agree
 * on which second and day an instant falls in.
 */
#include "history/BubbleTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tavelo {

namespace {

// "今天" (today) in code page 936.
constexpr std::string_view kToday = "\xBD\xF1\xCC\xEC";
// The bytes placed after the year, month and day fields by DateLine.
constexpr std::string_view kYear = "\xC4\xEA";
constexpr std::string_view kMonth = "\xD4\xC2";
constexpr std::string_view kDay = "\xC8\xD5";

std::tm LocalTime(std::int64_t timeMs) {
    // Floor division, so that instants before the epoch fall into the second they belong to.
    std::int64_t seconds = timeMs / 1000;
    // C++ division truncates toward zero: -1 ms gives 0 with remainder -1, so seconds becomes -1,
    // the second before the epoch; -1000 ms has remainder 0 and stays at -1.
    if (timeMs % 1000 < 0) {
        --seconds;
    }
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

Text ClockTime(const std::tm& local) {
    char buffer[16];
    const int size = std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour,
                                   local.tm_min, local.tm_sec);
    return Text(buffer, static_cast<std::size_t>(size));
}

Text DateFields(const std::tm& local, std::string_view afterYear, std::string_view afterMonth,
                std::string_view afterDay) {
    char year[16];
    char month[16];
    char day[16];
    std::snprintf(year, sizeof year, "%04d", local.tm_year + 1900);
    std::snprintf(month, sizeof month, "%02d", local.tm_mon + 1);
    std::snprintf(day, sizeof day, "%02d", local.tm_mday);
    // The separators go in as given, so the same fields serve both the dashed date of
    // LocalDateTime and DateLine.
    return Text(year) + Text(afterYear) + month + Text(afterMonth) + day + Text(afterDay);
}

}  // namespace

Text BubbleTimeTip(std::int64_t timeMs, std::int64_t nowMs) {
    if (SameLocalDay(timeMs, nowMs)) {
        return Text(kToday) + " " + LocalClockTime(timeMs);
    }
    return LocalDateTime(timeMs);
}

Text LocalDateTime(std::int64_t timeMs) {
    const std::tm local = LocalTime(timeMs);
    return DateFields(local, "-", "-", " ") + ClockTime(local);
}

Text LocalClockTime(std::int64_t timeMs) {
    return ClockTime(LocalTime(timeMs));
}

Text DateLine(std::int64_t timeMs) {
    const std::tm local = LocalTime(timeMs);
    return DateFields(local, kYear, kMonth, kDay);
}

bool SameLocalDay(std::int64_t aMs, std::int64_t bMs) {
    const std::tm a = LocalTime(aMs);
    const std::tm b = LocalTime(bMs);
    // Year and day of the year must both match: 31 December and 1 January differ in tm_year as
    // well as tm_yday.
    return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace tavelo
