/*
 * After the two-byte mark, each code unit becomes two chars, its low eight bits first: 2 + 2n
 * bytes in all.
 */
#include "support/Utf16LeFile.h"

namespace tavelo::test {

std::string Utf16LeFile(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

}  // namespace tavelo::test
