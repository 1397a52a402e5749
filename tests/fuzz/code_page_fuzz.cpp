// The conversions at the program's edges: UTF-8 (the answer service, the page) and UTF-16
// (the windows) to and from code page 936, and the percent and Base64 encodings. Round trips
// hold wherever the character exists in code page 936; every other character becomes "?".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "answer/TextCodecs.h"
#include "platform/CodePage936.h"
#include "text/Unicode.h"

namespace {

using tavelo::Text;

// The code page 936 form of one character: one or two bytes, never nothing.
Text EncodeOne(char32_t c) {
    const Text encoded = tavelo::EncodeCodePage936(std::u32string(1, c));
    FUZZ_CHECK(encoded.size() == 1 || encoded.size() == 2);
    return encoded;
}

// What code page 936 makes of the characters: each kept when it comes back the same, else
// "?"; the text ends at the first U+0000.
std::u32string AsCodePage936Keeps(const std::u32string& characters) {
    std::u32string kept;
    for (const char32_t c : characters) {
        if (c == U'\0') {
            break;
        }
        const bool exists = tavelo::DecodeCodePage936(EncodeOne(c)) == std::u32string(1, c);
        kept.push_back(exists ? c : U'?');
    }
    return kept;
}

void CheckUnicodeToCodePage(std::string_view utf8) {
    const Text gbk = tavelo::Utf8ToGbk(utf8);
    FUZZ_CHECK(gbk.find('\0') == Text::npos);
    const std::u32string expected = AsCodePage936Keeps(tavelo::DecodeUtf8(utf8));
    FUZZ_CHECK(tavelo::GbkToUtf8(gbk) == tavelo::EncodeUtf8(expected));
    FUZZ_CHECK(tavelo::Utf16ToGbk(tavelo::EncodeUtf16(tavelo::DecodeUtf8(utf8))) == gbk);
}

void CheckCodePageToUnicode(std::string_view bytes) {
    const Text gbk = tavelo::CutAtZero(bytes);
    const std::string utf8 = tavelo::GbkToUtf8(bytes);
    FUZZ_CHECK(tavelo::EncodeUtf8(tavelo::DecodeUtf8(utf8)) == utf8);  // well-formed UTF-8
    FUZZ_CHECK(tavelo::GbkToUtf16(bytes) == tavelo::EncodeUtf16(tavelo::DecodeUtf8(utf8)));
    // Every byte that is no character of code page 936 reads as one "?"; where there is none,
    // the text comes back byte for byte.
    const std::u32string characters = tavelo::DecodeCodePage936(gbk);
    const auto questionMarks = [](const auto& text) {
        return std::count(text.begin(), text.end(), '?');
    };
    if (questionMarks(characters) == questionMarks(gbk)) {
        FUZZ_CHECK(tavelo::Utf8ToGbk(utf8) == gbk);
        FUZZ_CHECK(tavelo::Utf16ToGbk(tavelo::GbkToUtf16(gbk)) == gbk);
    }
}

int HexValue(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

void CheckUrlEncode(std::string_view bytes) {
    const Text encoded = tavelo::UrlEncode(bytes);
    FUZZ_CHECK(encoded.size() == 3 * bytes.size());
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); i += 3) {
        FUZZ_CHECK(encoded[i] == '%');
        decoded.push_back(
            static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2])));
    }
    FUZZ_CHECK(decoded == bytes);
}

void CheckBase64(std::string_view bytes) {
    static const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const Text encoded = tavelo::Base64Encode(bytes);
    FUZZ_CHECK(encoded.size() == (bytes.size() + 2) / 3 * 4);
    std::string decoded;
    unsigned bits = 0;
    int held = 0;
    for (const char c : encoded) {
        if (c == '=') {
            break;
        }
        const std::size_t value = kAlphabet.find(c);
        FUZZ_CHECK(value != std::string::npos);
        bits = (bits << 6) | static_cast<unsigned>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            decoded.push_back(static_cast<char>((bits >> held) & 0xFF));
        }
    }
    FUZZ_CHECK(decoded == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckUnicodeToCodePage(bytes);
    CheckCodePageToUnicode(bytes);
    CheckUrlEncode(bytes);
    CheckBase64(bytes);
    return 0;
}
