/*
 * Case-blind text helpers, each built on AsciiLower applied byte by byte, so only ASCII letters
 * ever fold and multibyte text is compared exactly.
 */
#include "text/AsciiCase.h"

#include <algorithm>

namespace tavelo {

Text AsciiLowerText(std::string_view text) {
    Text lower(text);
    std::ranges::transform(lower, lower.begin(), AsciiLower);
    return lower;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    // The size test comes first so a text shorter than the prefix fails at once instead of being
    // compared in part.
    return text.size() >= prefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace tavelo
