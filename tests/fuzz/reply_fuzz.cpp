// The answer service's reply body, as it arrives: UTF-8 bytes turned into code page 936,
// read as JSON, the answer picked from its four places and made the bot's reply.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "answer/AnswerLookup.h"
#include "answer/TextCodecs.h"

namespace {

constexpr std::string_view kFallback =
    "\xCE\xD2\xB2\xBB\xD6\xAA\xB5\xC0\xC5\xB6\xA3\xA1";  // 我不知道哦！
constexpr std::string_view kEllipsis = "\xA1\xAD";       // …
constexpr std::size_t kLengthLimit = 200;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const tavelo::Text text = tavelo::Utf8ToGbk(body);
    FUZZ_CHECK(text.find('\0') == tavelo::Text::npos);

    const tavelo::Text reply = tavelo::ReplyFromServiceText(text);
    // Never empty, never a zero byte, never longer than the limit and its ellipsis.
    FUZZ_CHECK(!reply.empty());
    FUZZ_CHECK(reply.find('\0') == tavelo::Text::npos);
    FUZZ_CHECK(reply.size() <= kLengthLimit + kEllipsis.size());
    if (reply.size() > kLengthLimit) {
        FUZZ_CHECK(reply.ends_with(kEllipsis));
    }
    // Text that is not JSON at all can only give the fixed reply.
    if (text.find_first_of("{[") == tavelo::Text::npos) {
        FUZZ_CHECK(reply == kFallback);
    }
    return 0;
}
