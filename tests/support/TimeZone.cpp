/*
 * Saves TZ if it is set, installs the given value and calls tzset so that the C library rereads
 * it; the destructor restores or unsets it the same way.
 */
#include "TimeZone.h"

#include <cstdlib>
#include <ctime>

namespace tavelo::test {

TimeZone::TimeZone(const char* tz) {
    if (const char* current = std::getenv("TZ")) {
        saved_ = current;
        hadOne_ = true;
    }
    setenv("TZ", tz, 1);
    tzset();
}

TimeZone::~TimeZone() {
    if (hadOne_) {
        setenv("TZ", saved_.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace tavelo::test
