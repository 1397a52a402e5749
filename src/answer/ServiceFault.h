// What went wrong in an exchange with an OpenAI-compatible service, in one line of plain
// Chinese that a person can act on.
#pragma once

#include <optional>
#include <string_view>

#include "answer/HttpRequest.h"
#include "text/Text.h"

namespace tavelo {

enum class ServiceCheckResult {
    kAnswered,
    kAddressRefused,        // not an address that questions may go to
    kNoConnection,          // no such host, nothing listening, or the connection broke
    kCertificateUntrusted,  // https with a certificate the system does not trust
    kKeyRefused,            // status 401 or 403
    kModelNotFound,         // status 404
    kTimedOut,              // a time limit of the exchange ran out
    kNotChatCompletion,     // any other status, or a reply that is not what was asked for
};

struct ServiceFault {
    ServiceCheckResult result = ServiceCheckResult::kNotChatCompletion;
    Text line;  // code page 936
};

// The fault of an address that questions may not go to (or of none at all).
ServiceFault AddressRefusedFault(std::string_view baseUrl);

// The fault of an exchange that ended with `args` (status and failure) and the response
// `body` (code page 936); nullopt when a 2xx response came. The line names what went wrong,
// then what the service's error object says, shortened, with `key` masked in it.
std::optional<ServiceFault> ExchangeFault(const HttpRequestArgs& args, std::string_view body,
                                          std::string_view key);

// `head` followed by the message of the error object in `body`, if it holds one, shortened
// and with `key` masked.
Text WithErrorMessage(std::string_view head, std::string_view body, std::string_view key);

// `text` as one line of at most `maxChars` characters (line breaks and tabs become blanks, a
// longer text ends in "…"), with every occurrence of `key` masked, so that the key never
// shows even when a service repeats it.
Text OneLine(std::string_view text, std::size_t maxChars, std::string_view key);

}  // namespace tavelo
