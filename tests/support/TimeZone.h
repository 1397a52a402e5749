// Sets the process's time zone (TZ) for a test, and puts the one before back at the end.
#pragma once

#include <string>

namespace tavelo::test {

class TimeZone {
public:
    // A POSIX TZ value, such as "CST-8" (UTC+8 without summer time, no zone files needed).
    explicit TimeZone(const char* tz);
    ~TimeZone();
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::string saved_;
    bool hadOne_ = false;
};

}  // namespace tavelo::test
