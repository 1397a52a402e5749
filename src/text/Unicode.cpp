/*
 * Converts text between UTF-8, UTF-16 and code points, and between UTF-16 units and their CESU-8
 * bytes. The decoders never stop on bad input: each bad piece becomes U+FFFD and the scan goes on.
 * The encoders swap values that are not scalar values for U+FFFD before writing. One private
 * writer, AppendUtf8Form, spells values for both EncodeUtf8 and EncodeCesu8. The CESU-8 path feeds
 * it raw UTF-16 units, surrogates included, so the writer does no checking of its own.
 */
#include "text/Unicode.h"

namespace tavelo {

namespace {

// Surrogates 0xD800 to 0xDFFF and anything past 0x10FFFF fail this test, and both encoders then
// write U+FFFD instead.
bool IsScalarValue(char32_t c) {
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

// Continuation bytes have the form 10xxxxxx, so they run from 0x80 to 0xBF.
bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The one to four bytes that spell `value` (below 0x110000) the UTF-8 way, unchecked: a
// surrogate gets its three-byte form.
void AppendUtf8Form(std::string& out, char32_t value) {
    if (value < 0x80) {
        out.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        // Example: U+00E9 gives 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out.push_back(static_cast<char>(0xC0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (value >> 18)));
        out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

}  // namespace

std::u32string DecodeUtf8(std::string_view bytes) {
    std::u32string out;
    // One slot per byte is enough, because each sequence yields at most one code point.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The range of the second byte and the length follow from the lead byte (the
        // well-formed table of Unicode 3.9); anything else is a maximal bad subpart.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        char32_t value = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
            // A lead of 0xE0 needs a second byte of at least 0xA0, which rules out overlong forms.
            // A lead of 0xED allows at most 0x9F, which rules out surrogates.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
            // A lead of 0xF0 needs at least 0x90, which rules out overlong four-byte forms. A lead
            // of 0xF4 allows at most 0x8F, which keeps values at or below 0x10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            out.push_back(kReplacementChar);
            ++i;
            continue;
        }
        std::size_t taken = 1;
        bool good = true;
        for (; taken < length; ++taken) {
            if (i + taken >= bytes.size()) {
                good = false;
                break;
            }
            const auto byte = static_cast<unsigned char>(bytes[i + taken]);
            // Only the second byte has a range that depends on the lead; later bytes need only be
            // continuation bytes.
            const bool inRange = taken == 1 ? (byte >= low && byte <= high) : IsContinuation(byte);
            if (!inRange) {
                good = false;
                break;
            }
            value = (value << 6) | (byte & 0x3F);
        }
        out.push_back(good ? value : kReplacementChar);
        // A bad sequence consumes only the bytes that were valid so far, so the byte that broke it
        // is read again as a new start. Example: E2 82 41 gives U+FFFD and then 'A'.
        i += taken;
    }
    return out;
}

std::u32string DecodeUtf16(std::u16string_view units) {
    std::u32string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            out.push_back(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // This covers a high surrogate with no low one after it and a stray low surrogate;
            // each becomes one U+FFFD.
            out.push_back(kReplacementChar);
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (const char32_t c : codePoints) {
        AppendUtf8Form(out, IsScalarValue(c) ? c : kReplacementChar);
    }
    return out;
}

std::u16string EncodeUtf16(std::u32string_view codePoints) {
    std::u16string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints) {
        if (!IsScalarValue(c)) {
            c = kReplacementChar;
        }
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // Example: 0x1F600 - 0x10000 = 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 +
            // 0x200 = 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
    }
    return out;
}

std::string EncodeCesu8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (const char16_t unit : units) {
        // Each unit is written by itself, surrogate or not, so a pair becomes two three-byte
        // sequences and DecodeCesu8 gives back the same units.
        AppendUtf8Form(out, unit);
    }
    return out;
}

std::u16string DecodeCesu8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const auto at = [&](std::size_t offset) {
            // A byte past the end reads as 0, which is not a continuation byte, so a sequence cut
            // off at the end falls to the U+FFFD branch.
            return i + offset < bytes.size() ? static_cast<unsigned char>(bytes[i + offset]) : 0;
        };
        if (lead < 0x80) {
            out.push_back(lead);
            i += 1;
        } else if (lead >= 0xC2 && lead <= 0xDF && IsContinuation(at(1))) {
            out.push_back(static_cast<char16_t>((lead & 0x1F) << 6 | (at(1) & 0x3F)));
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && IsContinuation(at(1)) && IsContinuation(at(2)) &&
                   (lead != 0xE0 || at(1) >= 0xA0)) {
            out.push_back(
                static_cast<char16_t>((lead & 0x0F) << 12 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F)));
            i += 3;
        } else {
            out.push_back(static_cast<char16_t>(kReplacementChar));
            // Only the lead byte is consumed, so the bytes after it are tried again as possible
            // starts.
            i += 1;
        }
    }
    return out;
}

}  // namespace tavelo
