// UTF-8 and UTF-16 read into code points and written back from them, and UTF-16 units
// spelled as bytes.
#pragma once

#include <string>
#include <string_view>

namespace tavelo {

constexpr char32_t kReplacementChar = 0xFFFD;

// Every ill-formed sequence (each maximal bad subpart, surrogates and overlong forms
// included) becomes one U+FFFD; decoding never fails.
std::u32string DecodeUtf8(std::string_view bytes);
std::u32string DecodeUtf16(std::u16string_view units);

// Code points that are not Unicode scalar values are written as U+FFFD.
std::string EncodeUtf8(std::u32string_view codePoints);
std::u16string EncodeUtf16(std::u32string_view codePoints);

// UTF-16 code units spelled one by one in the UTF-8 way (CESU-8): a unit below 0x80 is its
// own byte, any other unit two or three bytes of 0x80 or more, a surrogate (paired or not)
// its own three bytes. Any run of units goes to bytes and back unchanged, and the bytes can be
// scanned for ASCII marks, which never occur inside a longer sequence.
std::string EncodeCesu8(std::u16string_view units);
// Each byte that does not begin a whole sequence of one to three bytes becomes U+FFFD.
std::u16string DecodeCesu8(std::string_view bytes);

}  // namespace tavelo
