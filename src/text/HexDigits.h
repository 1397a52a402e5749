// The sixteen hexadecimal digits, upper and lower case, indexed by their value.
#pragma once

#include <string_view>

namespace tavelo {

constexpr std::string_view kUpperHexDigits = "0123456789ABCDEF";
constexpr std::string_view kLowerHexDigits = "0123456789abcdef";

}  // namespace tavelo
