// MultiReplace against a plain reading of its rules, with random texts, pairs and options:
// each pair applied in turn, matches of whole characters that begin where a character
// begins, not overlapping, replacements not scanned again, at most five pairs.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "FuzzCheck.h"
#include "text/MultiReplace.h"

namespace {

using tavelo::CharLengthAt;
using tavelo::Text;

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the characters of `text` from `at` are those of `what`, one by one: a two-byte
// character equals only the same two bytes, a one-byte character equals the same byte or,
// without matchCase, the same letter in the other case.
bool SameCharactersAt(std::string_view text, std::size_t at, std::string_view what,
                      bool matchCase) {
    std::size_t i = 0;
    while (i < what.size()) {
        if (at >= text.size()) {
            return false;
        }
        const std::size_t width = CharLengthAt(what, i);
        if (CharLengthAt(text, at) != width) {
            return false;
        }
        if (width == 2 || matchCase) {
            if (text.substr(at, width) != what.substr(i, width)) {
                return false;
            }
        } else if (FoldAscii(text[at]) != FoldAscii(what[i])) {
            return false;
        }
        at += width;
        i += width;
    }
    return true;
}

Text ReplacePair(std::string_view text, std::string_view what, std::string_view with,
                 const tavelo::ReplaceOptions& options) {
    const std::size_t begin = options.start > 1 ? static_cast<std::size_t>(options.start) - 1 : 0;
    if (what.empty() || begin >= text.size()) {
        return Text(text);
    }
    long left = options.count && *options.count >= 0 ? *options.count : -1;
    Text out(text.substr(0, begin));
    for (std::size_t at = begin; at < text.size();) {
        if (left != 0 && SameCharactersAt(text, at, what, options.matchCase)) {
            out += with;
            at += what.size();
            left -= left > 0 ? 1 : 0;
        } else {
            const std::size_t width = CharLengthAt(text, at);
            out += text.substr(at, width);
            at += width;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    tavelo::ReplaceOptions options;
    if (input.ConsumeBool()) {
        options.count = input.ConsumeIntegralInRange(-2, 4);
    }
    options.start = input.ConsumeBool() ? input.ConsumeIntegralInRange(-2, 40) : 0;
    options.matchCase = input.ConsumeBool();

    // Six pairs: the sixth must be ignored. Short search texts, so that they are found.
    std::array<Text, 12> parts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i] = tavelo::CutAtZero(input.ConsumeRandomLengthString(i % 2 == 0 ? 6 : 24));
    }
    const Text text = tavelo::CutAtZero(input.ConsumeRemainingBytesAsString());

    const Text result = tavelo::MultiReplace(text,
                                             {{parts[0], parts[1]},
                                              {parts[2], parts[3]},
                                              {parts[4], parts[5]},
                                              {parts[6], parts[7]},
                                              {parts[8], parts[9]},
                                              {parts[10], parts[11]}},
                                             options);
    Text expected = text;
    for (std::size_t pair = 0; pair < 5; ++pair) {
        expected = ReplacePair(expected, parts[2 * pair], parts[2 * pair + 1], options);
    }
    FUZZ_CHECK(result == expected);
    return 0;
}
