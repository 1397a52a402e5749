/*
 * Builds the percent-encoded form of a code page 936 question and reads back the still-encoded q
 * value from a recorded request target.
 */
#include "AnswerQuestion.h"

namespace tavelo::test {

std::string EncodedQuestion(std::string_view gbk) {
    static const char* kHex = "0123456789ABCDEF";
    std::string encoded;
    // Every byte becomes three characters, ASCII ones too: byte 0xB2 gives %B2.
    for (unsigned char byte : gbk) {
        encoded += '%';
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 15];
    }
    return encoded;
}

std::string QueryQuestion(const RecordedRequest& request) {
    const auto start = request.target.find("&q=");
    if (start == std::string::npos) {
        return "<no q>";
    }
    // With no later '&', end is npos and the huge length makes substr take everything to the end
    // of the target.
    const auto end = request.target.find('&', start + 3);
    return request.target.substr(start + 3, end - start - 3);
}

}  // namespace tavelo::test
