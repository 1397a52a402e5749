// Where the questions for an OpenAI-compatible service go, and whether they may go there.
#pragma once

#include <optional>
#include <string_view>

#include "text/Text.h"

namespace tavelo {

struct ChatServiceAddress {
    Text url;                // the whole address of the endpoint
    bool plainHttp = false;  // true for http, false for https
};

// `baseUrl` (such as "http://127.0.0.1:8080/v1") followed by "/chat/completions", as libcurl
// reads it. https may lead anywhere (the certificate is checked). Plain http may lead only to
// this machine or a private network, told by the host as written, never by looking a name
// up: "localhost", or an address literal in 127.0.0.0/8, 10.0.0.0/8, 172.16.0.0/12,
// 192.168.0.0/16, 169.254.0.0/16, ::1, fc00::/7 or fe80::/10, so that a key or a question
// cannot cross the internet in clear. Nothing for any other address, another scheme or an
// address that is not one.
std::optional<ChatServiceAddress> ChatCompletionsAddress(std::string_view baseUrl);

// As ChatCompletionsAddress, for another endpoint of the service: `baseUrl` followed by
// `path` (such as "/models").
std::optional<ChatServiceAddress> ServiceEndpointAddress(std::string_view baseUrl,
                                                         std::string_view path);

// True when questions may go to the service at `baseUrl` (see ChatCompletionsAddress); an
// empty address, the built-in service, is allowed too.
bool ServiceAddressAllowed(std::string_view baseUrl);

}  // namespace tavelo
