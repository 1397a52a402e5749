/*
 * Turns the outcome of an exchange (a transport failure, an HTTP status and a response body) into
 * a ServiceFault kind and one line of code page 936 Chinese. ExchangeFault looks at the failure
 * first and at the status only when there is none. WithErrorMessage appends the service's own
 * error text, found by trying the JSON paths in order, and OneLine makes any text from a service
 * into a single shortened line with the key masked. Every Chinese text is written as UTF-8 and
 * converted with Utf8ToGbk.
 */
#include "answer/ServiceFault.h"

#include <array>
#include <string>

#include "answer/TextCodecs.h"
#include "json/JsonDocument.h"
#include "text/TextSearch.h"
#include "text/TextTrim.h"

namespace tavelo {
namespace {

// How much of a service's error message follows the line's head.
constexpr std::size_t kErrorMessageChars = 60;

// Where services put the words of an error, tried in this order: OpenAI and most others,
// then services whose "error" is a text, then FastAPI's "detail" and a bare "message".
constexpr std::array<std::string_view, 4> kErrorMessagePaths = {
    "error.message",
    "error",
    "detail",
    "message",
};

Text Chinese(const char* utf8) {
    return Utf8ToGbk(utf8);
}

// For example, status 404 gives the head followed by "（HTTP 404）".
Text StatusHead(const char* utf8, std::int32_t status) {
    return Chinese(utf8) + Chinese("（HTTP ") + std::to_string(status) + Chinese("）");
}

}  // namespace

ServiceFault AddressRefusedFault(std::string_view baseUrl) {
    // An empty address gets its own request to fill one in, rather than the line about which
    // addresses may be used.
    if (baseUrl.empty()) {
        return {ServiceCheckResult::kAddressRefused, Chinese("请先填写服务地址")};
    }
    return {ServiceCheckResult::kAddressRefused,
            Chinese("服务地址不能使用：请用 https 地址，或本机、局域网内的 http 地址")};
}

std::optional<ServiceFault> ExchangeFault(const HttpRequestArgs& args, std::string_view body,
                                          std::string_view key) {
    // A transport failure wins: responseStatus is never looked at then. kOther shares
    // kNoConnection's kind but has a line of its own.
    switch (args.failure) {
        case HttpFailure::kNone:
            break;
        case HttpFailure::kNoConnection:
            return ServiceFault{ServiceCheckResult::kNoConnection,
                                Chinese("连不上服务：请检查地址和端口，以及服务是否已经启动")};
        case HttpFailure::kCertificate:
            return ServiceFault{ServiceCheckResult::kCertificateUntrusted,
                                Chinese("服务的证书不受信任")};
        case HttpFailure::kTimedOut:
            return ServiceFault{ServiceCheckResult::kTimedOut,
                                Chinese("等待超时：服务在限定时间内没有回答")};
        case HttpFailure::kOther:
            return ServiceFault{ServiceCheckResult::kNoConnection,
                                Chinese("与服务的连接中断了，没有收到完整的回答")};
    }
    const std::int32_t status = args.responseStatus;
    // Any 2xx status is no fault, whatever the body holds; the body is judged by the caller.
    if (status >= 200 && status < 300) {
        return std::nullopt;
    }
    if (status == 401 || status == 403) {
        return ServiceFault{ServiceCheckResult::kKeyRefused,
                            WithErrorMessage(StatusHead("密钥被拒绝", status), body, key)};
    }
    if (status == 404) {
        return ServiceFault{ServiceCheckResult::kModelNotFound,
                            WithErrorMessage(StatusHead("找不到模型或接口", status), body, key)};
    }
    // Every other status, including 3xx, other 4xx and 5xx, ends here as kNotChatCompletion.
    return ServiceFault{ServiceCheckResult::kNotChatCompletion,
                        WithErrorMessage(StatusHead("服务出错", status), body, key)};
}

Text WithErrorMessage(std::string_view head, std::string_view body, std::string_view key) {
    JsonDocument document;
    // A body that is not JSON, such as an HTML error page, leaves only the head.
    if (!document.Parse(body)) {
        return Text(head);
    }
    for (std::string_view path : kErrorMessagePaths) {
        // Only string values count, so "error" as an object (the OpenAI shape) is passed over
        // while "error.message" is tried first. A message that shortens to nothing lets the next
        // path try.
        if (document.TypeOf(path) == JsonType::String) {
            const Text message = OneLine(document.GetText(path), kErrorMessageChars, key);
            if (!message.empty()) {
                return Text(head) + Chinese("：") + message;
            }
        }
    }
    return Text(head);
}

Text OneLine(std::string_view text, std::size_t maxChars, std::string_view key) {
    // The key is masked before anything is cut, so the cut at maxChars can never leave part of it
    // showing.
    Text line = CutAtZero(text);
    if (!key.empty()) {
        line = ReplaceAll(line, CutAtZero(key), "***");
    }
    // Steps one character at a time with CharLengthAt, so only the first byte of each character is
    // compared against the line breaks and tab.
    for (std::size_t pos = 0; pos < line.size(); pos += CharLengthAt(line, pos)) {
        if (line[pos] == '\r' || line[pos] == '\n' || line[pos] == '\t') {
            line[pos] = ' ';
        }
    }
    // Trimming comes after the breaks became blanks, so a text that ends in a line break loses it.
    line = Text(TrimBytes(line, " "));
    std::size_t chars = 0;
    // Counts characters, not bytes: with maxChars 3, "abcd" becomes "abc…", while "abc" stays
    // whole.
    for (std::size_t pos = 0; pos < line.size(); pos += CharLengthAt(line, pos)) {
        if (++chars > maxChars) {
            return line.substr(0, pos) + Chinese("…");
        }
    }
    return line;
}

}  // namespace tavelo
