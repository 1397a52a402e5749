// Cutting given single-byte characters off both ends of a text.
#pragma once

#include <string_view>

namespace tavelo {

// `text` without the bytes of `blanks` at its start and its end. Meant for ASCII blanks, which
// never occur as the second byte of a two-byte character.
std::string_view TrimBytes(std::string_view text, std::string_view blanks);

}  // namespace tavelo
