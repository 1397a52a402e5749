// The question in a request that reached a local stand-in of the answer service.
#pragma once

#include <string>
#include <string_view>

#include "RecordedRequest.h"

namespace tavelo::test {

// A code page 936 question as the service receives it: every byte as %XX.
std::string EncodedQuestion(std::string_view gbk);

// The value of "q" in the request's target, as it was sent (still percent-encoded).
std::string QueryQuestion(const RecordedRequest& request);

}  // namespace tavelo::test
