// Why an HTTP exchange brought no response, in the kinds a person can act on.
#pragma once

#include <curl/curl.h>

namespace tavelo {

enum class HttpFailure {
    kNone,          // a response came
    kNoConnection,  // the host's name did not resolve, or nothing took the connection
    kCertificate,   // the server's certificate is not trusted or does not fit its name
    kTimedOut,      // a phase or the whole exchange ran out of time
    kOther,         // the connection broke, the reply was too large or made no sense...
};

// The kind of libcurl's result `code` of a transfer that failed.
HttpFailure HttpFailureOf(CURLcode code);

}  // namespace tavelo
