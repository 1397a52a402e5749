// The bytes of a text file as Windows' Notepad saves a "Unicode" one: the UTF-16LE byte-order
// mark and then each unit, low byte first.
#pragma once

#include <string>
#include <string_view>

namespace tavelo::test {

std::string Utf16LeFile(std::u16string_view text);

}  // namespace tavelo::test
