/*
 * Converts between UTF-16 code units and CESU-8 bytes. Each unit, surrogates included, becomes its
 * own one- to three-byte sequence, so a character outside the BMP takes six bytes. Decoding reads
 * those forms back and gives one replacement character for each byte that starts no valid
 * sequence.
 */
#include "text/Cesu8.h"

#include "text/Unicode.h"

namespace tavelo {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::string EncodeCesu8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (const char16_t unit : units) {
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
            out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
    return out;
}

std::u16string DecodeCesu8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // Past the end this yields 0, never a continuation byte, so a cut-off sequence falls to
        // the replacement branch.
        const auto at = [&](std::size_t offset) {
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
            // Only the lead byte is consumed, so decoding picks up again at the very next byte.
            out.push_back(static_cast<char16_t>(kReplacementChar));
            i += 1;
        }
    }
    return out;
}

}  // namespace tavelo
