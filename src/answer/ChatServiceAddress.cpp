/*
 * Builds the endpoint address of a chat service from the configured base address and decides
 * whether it may be used. ServiceEndpointAddress parses the base with libcurl's URL interface and
 * accepts https for any host, or http only when IsLocalHost judges the host as written to be
 * loopback, private or link-local. It then replaces the path with the base path plus the endpoint
 * and drops query and fragment. ChatCompletionsAddress and ServiceAddressAllowed are thin wrappers
 * over it.
 */
#include "answer/ChatServiceAddress.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "answer/CurlEasy.h"
#include "text/AsciiCase.h"

namespace tavelo {
namespace {

constexpr std::string_view kCompletionsPath = "/chat/completions";

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlFree>;

// One part of a parsed address; empty when it is missing.
Text UrlPart(CURLU* url, CURLUPart part) {
    char* value = nullptr;
    // A missing part makes curl_url_get fail rather than give an empty string, so both cases come
    // back as empty text.
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) {
        return {};
    }
    Text text(value);
    curl_free(value);
    return text;
}

bool IsLocalIpv4(const std::array<std::uint8_t, 4>& a) {
    return a[0] == 127 || a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) ||
           (a[0] == 192 && a[1] == 168) || (a[0] == 169 && a[1] == 254);
}

bool IsLocalIpv6(const std::array<std::uint8_t, 16>& a) {
    // Loopback is fifteen zero bytes followed by 1, that is ::1 only.
    const bool loopback =
        std::all_of(a.begin(), a.end() - 1, [](std::uint8_t b) { return b == 0; }) && a[15] == 1;
    // A first byte of 0xFC or 0xFD, which is fc00::/7.
    const bool uniqueLocal = (a[0] & 0xFE) == 0xFC;
    // A first byte of 0xFE with the second byte in 0x80..0xBF, which is fe80::/10.
    const bool linkLocal = a[0] == 0xFE && (a[1] & 0xC0) == 0x80;
    const bool mappedIpv4 =
        std::all_of(a.begin(), a.begin() + 10, [](std::uint8_t b) { return b == 0; }) &&
        a[10] == 0xFF && a[11] == 0xFF;
    if (mappedIpv4) {
        return IsLocalIpv4({a[12], a[13], a[14], a[15]});
    }
    return loopback || uniqueLocal || linkLocal;
}

// The host as libcurl gives it: a name, an IPv4 address in dotted form, or an IPv6 address
// in brackets, perhaps with a zone after "%".
bool IsLocalHost(std::string_view host) {
    // Names are never looked up: any name other than "localhost" fails here and also fails the
    // address parse below.
    if (AsciiLowerText(host) == "localhost") {
        return true;
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        Text address(host.substr(1, host.size() - 2));
        // With no zone, find gives npos and substr keeps the whole address.
        address = address.substr(0, address.find('%'));
        std::array<std::uint8_t, 16> bytes{};
        return ::inet_pton(AF_INET6, address.c_str(), bytes.data()) == 1 && IsLocalIpv6(bytes);
    }
    std::array<std::uint8_t, 4> bytes{};
    return ::inet_pton(AF_INET, Text(host).c_str(), bytes.data()) == 1 && IsLocalIpv4(bytes);
}

}  // namespace

std::optional<ChatServiceAddress> ChatCompletionsAddress(std::string_view baseUrl) {
    return ServiceEndpointAddress(baseUrl, kCompletionsPath);
}

std::optional<ChatServiceAddress> ServiceEndpointAddress(std::string_view baseUrl,
                                                         std::string_view endpoint) {
    // The URL handle is made before any transfer, so libcurl's global set-up has to come first.
    CurlEasy::GlobalInit();
    const UrlHandle url(curl_url());
    if (url == nullptr || baseUrl.empty()) {
        return std::nullopt;
    }
    const Text base = CutAtZero(baseUrl);
    if (curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;  // not an address, or one without a scheme
    }
    const Text scheme = AsciiLowerText(UrlPart(url.get(), CURLUPART_SCHEME));
    // The scheme is compared in lower case, so "HTTPS" passes just as "https" does.
    if (scheme != "https" &&
        !(scheme == "http" && IsLocalHost(UrlPart(url.get(), CURLUPART_HOST)))) {
        return std::nullopt;
    }
    const Text basePath = UrlPart(url.get(), CURLUPART_PATH);
    std::string_view path = basePath;
    // Worked: a base path of "/v1/" becomes "/v1" and then "/v1/chat/completions" rather than
    // "/v1//chat/completions"; a bare "/" becomes "" and then "/chat/completions".
    while (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    const Text fullPath = Text(path) + Text(endpoint);
    if (curl_url_set(url.get(), CURLUPART_PATH, fullPath.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    // What follows the path in the base address would only confuse the service.
    curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0);
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    const Text whole = UrlPart(url.get(), CURLUPART_URL);
    if (whole.empty()) {
        return std::nullopt;
    }
    // plainHttp is true only when http got past the local-host check above.
    return ChatServiceAddress{whole, scheme == "http"};
}

bool ServiceAddressAllowed(std::string_view baseUrl) {
    // An empty address means the built-in service, so it is allowed without being parsed.
    return baseUrl.empty() || ChatCompletionsAddress(baseUrl).has_value();
}

}  // namespace tavelo
