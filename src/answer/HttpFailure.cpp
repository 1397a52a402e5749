/*
 * Sorts libcurl's transfer results into the few failure kinds a person can act on; every code not
 * listed here counts as kOther.
 */
#include "answer/HttpFailure.h"

namespace tavelo {

HttpFailure HttpFailureOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return HttpFailure::kNoConnection;
        case CURLE_PEER_FAILED_VERIFICATION:
            return HttpFailure::kCertificate;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpFailure::kTimedOut;
        default:
            return HttpFailure::kOther;
    }
}

}  // namespace tavelo
