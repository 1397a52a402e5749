// UTF-16 code units spelled one by one in the UTF-8 way (CESU-8): a unit below 0x80 is its
// own byte, any other unit two or three bytes of 0x80 or more, a surrogate (paired or not) its
// own three bytes. Any run of units goes to bytes and back unchanged, and the bytes can be
// scanned for ASCII marks, which never occur inside a longer sequence.
#pragma once

#include <string>
#include <string_view>

namespace tavelo {

std::string EncodeCesu8(std::u16string_view units);

// Each byte that does not begin a whole sequence of one to three bytes becomes U+FFFD.
std::u16string DecodeCesu8(std::string_view bytes);

}  // namespace tavelo
