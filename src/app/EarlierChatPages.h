// The chat pages that earlier versions of the program carried, known by their SHA-256 hashes
// (src/page/earlier-pages.sha256, built in).
#pragma once

#include <string>
#include <string_view>

namespace tavelo {

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

// Whether the bytes are, byte for byte, a page that some version of the program carried
// (and so wrote as "ct7.html").
bool IsEarlierChatPage(std::string_view bytes);

}  // namespace tavelo
