// Case of ASCII letters: folding one byte, a whole text, and comparing without regard to it.
// Only the bytes 'A'-'Z' and 'a'-'z' change; every other byte stays as it is.
#pragma once

#include <string_view>

#include "text/Text.h"

namespace tavelo {

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Every byte of `text` through AsciiLower. For ASCII texts such as URL schemes and host names.
Text AsciiLowerText(std::string_view text);

// Equal, byte for byte after AsciiLower.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// `text` begins with `prefix`, byte for byte after AsciiLower.
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

}  // namespace tavelo
