// The HTTP request to one endpoint of an OpenAI-compatible service, as every exchange with it
// is made.
#pragma once

#include <cstdint>
#include <string_view>

#include "answer/ChatServiceAddress.h"
#include "answer/HttpRequest.h"

namespace tavelo {

// A GET of JSON (set `method` and `data` for a POST) with "Authorization: Bearer" carrying
// `key` only when there is one, limited by `timeoutMs` (0: the usual limits). Plain http goes
// straight to the service, never through a proxy that would carry it further in clear, and a
// redirect may lead only to https.
HttpRequestArgs ServiceRequestArgs(const ChatServiceAddress& address, std::string_view key,
                                   std::int32_t timeoutMs);

}  // namespace tavelo
