#include "json/JsonStringLiteral.h"

#include "text/HexDigits.h"

namespace tavelo {

std::string JsonStringLiteral(std::string_view utf8) {
    std::string literal;
    // Two bytes for the quotes; escapes may still grow the string.
    literal.reserve(utf8.size() + 2);
    literal += '"';
    for (const char c : utf8) {
        switch (c) {
            case '"':
                literal += "\\\"";
                break;
            case '\\':
                literal += "\\\\";
                break;
            case '\n':
                literal += "\\n";
                break;
            case '\r':
                literal += "\\r";
                break;
            case '\t':
                literal += "\\t";
                break;
            default: {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7F) {
                    literal += "\\u00";
                    literal += kLowerHexDigits[byte >> 4];
                    literal += kLowerHexDigits[byte & 0xF];
                } else {
                    literal += c;
                }
            }
        }
    }
    literal += '"';
    return literal;
}

}  // namespace tavelo
