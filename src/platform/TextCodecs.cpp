/*
 * Converts text between code page 936 and UTF-8 or UTF-16 by way of a string of code points:
 * GbkToCodePoints decodes the bytes before the first zero byte, and CodePointsToGbk encodes the
 * code points before the first U+0000. Both helpers are shared by the public converters in each
 * direction. UrlEncode percent-encodes either the bytes it is given or their UTF-8 form, and
 * Base64Encode packs every three bytes into four alphabet characters with "=" padding.
 */
#include "platform/TextCodecs.h"

#include "platform/CodePage936.h"
#include "text/HexDigits.h"
#include "text/Unicode.h"

namespace tavelo {

namespace {

// Only the hyphen, the period, ASCII digits and ASCII letters pass unchanged; every other byte,
// including each byte of a two-byte character, is escaped.
bool KeptByAlnum(unsigned char byte) {
    return byte == '-' || byte == '.' || (byte >= '0' && byte <= '9') ||
           (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Code points up to the first U+0000, written in code page 936.
Text CodePointsToGbk(std::u32string codePoints) {
    // Cutting at the first U+0000 means the encoder never sees a zero, so the Text result ends
    // where the input text did.
    const auto zero = codePoints.find(U'\0');
    if (zero != std::u32string::npos) {
        codePoints.resize(zero);
    }
    return EncodeCodePage936(codePoints);
}

std::u32string GbkToCodePoints(std::string_view gbk) {
    // When there is no zero byte, find gives npos and substr(0, npos) keeps the whole view.
    return DecodeCodePage936(gbk.substr(0, gbk.find('\0')));
}

}  // namespace

Text UrlEncode(std::string_view text, const UrlEncodeOptions& options) {
    // The UTF-8 copy is held in a local so that the view taken from it on the next line stays
    // valid through the loop.
    const std::string utf8 = options.asUtf8 ? GbkToUtf8(text) : std::string();
    const std::string_view bytes = options.asUtf8 ? std::string_view(utf8) : text;
    Text out;
    // Three output characters per input byte is the most any byte can take.
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (options.keepAlnum && KeptByAlnum(byte)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // For example, byte 0xE4 gives "%", then "E" from the high nibble 14, then "4" from
            // the low nibble.
            out.push_back(kUpperHexDigits[byte >> 4]);
            out.push_back(kUpperHexDigits[byte & 0x0F]);
        }
    }
    return out;
}

Text Utf8ToGbk(std::string_view utf8) {
    return CodePointsToGbk(DecodeUtf8(utf8));
}

std::string GbkToUtf8(std::string_view gbk) {
    return EncodeUtf8(GbkToCodePoints(gbk));
}

Text Base64Encode(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Text out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each full group of three bytes gives four characters: bytes 0x4D 0x61 0x6E form 0x4D616E,
    // whose sextets 19, 22, 5 and 46 give "TWFu".
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned group = static_cast<unsigned char>(bytes[i]) << 16 |
                               static_cast<unsigned char>(bytes[i + 1]) << 8 |
                               static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(group >> 18) & 0x3F]);
        out.push_back(kAlphabet[(group >> 12) & 0x3F]);
        out.push_back(kAlphabet[(group >> 6) & 0x3F]);
        out.push_back(kAlphabet[group & 0x3F]);
    }
    // The remainder is 0, 1 or 2: one leftover byte gives two characters and "==", two give three
    // and "=". For six bytes the output is 8 characters, matching the reserve of (6 + 2) / 3 * 4.
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) {
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out.push_back(kAlphabet[(group >> 18) & 0x3F]);
        out.push_back(kAlphabet[(group >> 12) & 0x3F]);
        out.push_back(rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
        out.push_back('=');
    }
    return out;
}

std::u16string GbkToUtf16(std::string_view gbk) {
    return EncodeUtf16(GbkToCodePoints(gbk));
}

Text Utf16ToGbk(std::u16string_view utf16) {
    return CodePointsToGbk(DecodeUtf16(utf16));
}

}  // namespace tavelo
