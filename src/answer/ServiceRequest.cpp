/*
 * Builds the HTTP arguments that every exchange with the service shares from its address and an
 * optional key. Method and data are left for the caller to set.
 */
#include "answer/ServiceRequest.h"

namespace tavelo {

HttpRequestArgs ServiceRequestArgs(const ChatServiceAddress& address, std::string_view key,
                                   std::int32_t timeoutMs) {
    Text headers =
        "Content-Type: application/json\r\nAccept: application/json\r\nUser-Agent: Tavelo";
    // An empty key sends no Authorization header at all, rather than an empty bearer.
    if (!key.empty()) {
        headers += "\r\nAuthorization: Bearer " + CutAtZero(key);
    }
    // direct follows plainHttp, so only plain http bypasses a proxy.
    return HttpRequestArgs{
        .direct = address.plainHttp,
        .headers = std::move(headers),
        .timeoutMs = timeoutMs,
        .httpsRedirectsOnly = true,
    };
}

}  // namespace tavelo
