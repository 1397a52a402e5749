// JSON text written out: a string as a JSON string literal.
#pragma once

#include <string>
#include <string_view>

namespace tavelo {

// `utf8` between double quotes, with the double quote, the backslash and every control
// character (below U+0020, and U+007F) escaped; every other byte is written as it is, so
// UTF-8 stays UTF-8.
std::string JsonStringLiteral(std::string_view utf8);

}  // namespace tavelo
