/*
 * Wraps one libcurl easy handle together with the header lists that the handle points to. The
 * lists are kept as members because libcurl reads them by pointer for as long as the handle is in
 * use. Perform installs OnBody and OnHeader with this object as their data; they fill response_ as
 * bytes arrive, and Perform then moves the result out. A move hands over the handle and its lists
 * and leaves the source with a null handle.
 */
#include "answer/CurlEasy.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "text/AsciiCase.h"

namespace tavelo {
void CurlEasy::GlobalInit() {
    static std::once_flag once;
    // call_once makes concurrent first callers wait until the set-up has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlEasy::CurlEasy() {
    GlobalInit();
    // curl_easy_init may return null; operator bool reports that, and the destructor skips the
    // cleanup.
    handle_ = curl_easy_init();
}

CurlEasy::~CurlEasy() {
    if (handle_ != nullptr) {
        curl_easy_cleanup(handle_);
    }
}

CurlEasy::CurlEasy(CurlEasy&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      requestHeaders_(std::move(other.requestHeaders_)),
      proxyHeaders_(std::move(other.proxyHeaders_)),
      response_(std::move(other.response_)),
      maxBodyBytes_(other.maxBodyBytes_) {}

CurlEasy& CurlEasy::operator=(CurlEasy&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) {
            // The old handle is cleaned up before its header lists are replaced below, because the
            // handle may still point into them.
            curl_easy_cleanup(handle_);
        }
        handle_ = std::exchange(other.handle_, nullptr);
        requestHeaders_ = std::move(other.requestHeaders_);
        proxyHeaders_ = std::move(other.proxyHeaders_);
        response_ = std::move(other.response_);
        maxBodyBytes_ = other.maxBodyBytes_;
    }
    return *this;
}

CurlEasy::List CurlEasy::MakeList(const std::vector<HeaderField>& fields, bool suppressOwnHeaders) {
    List list;
    const auto append = [&list](const std::string& line) {
        // curl_slist_append gives the head of the grown list, or null on failure, in which case
        // the line is dropped and the list stays as it was. Releasing first keeps reset from
        // freeing the nodes that grown still uses.
        if (curl_slist* grown = curl_slist_append(list.get(), line.c_str())) {
            static_cast<void>(list.release());
            list.reset(grown);
        }
    };
    for (const HeaderField& field : fields) {
        // "Name;" is libcurl's way to send a header with an empty value ("Name:" would
        // remove it).
        append(field.value.empty() ? field.name + ";" : field.name + ": " + field.value);
    }
    if (suppressOwnHeaders) {
        // Headers libcurl would add by itself; "Name:" keeps each out.
        constexpr std::array<std::string_view, 3> kOwn{"Accept", "Content-Type", "Expect"};
        // Only the headers the caller did not name are suppressed; a caller's "Content-Type:
        // application/json" is kept, while "Accept:" and "Expect:" are still added.
        for (std::string_view own : kOwn) {
            if (std::ranges::none_of(fields, [&](const HeaderField& field) {
                    return EqualsIgnoringAsciiCase(field.name, own);
                })) {
                append(std::string(own) + ":");
            }
        }
    }
    return list;
}

void CurlEasy::SetRequestHeaders(const std::vector<HeaderField>& fields) {
    requestHeaders_ = MakeList(fields, true);
    Set(CURLOPT_HTTPHEADER, requestHeaders_.get());
}

void CurlEasy::SetProxyHeaders(const std::vector<HeaderField>& fields) {
    proxyHeaders_ = MakeList(fields, false);
    // Separate header lists keep the proxy's headers away from the server and the request headers
    // away from the proxy.
    Set(CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
    Set(CURLOPT_PROXYHEADER, proxyHeaders_.get());
}

const char* CurlEasy::DefaultCertificateDirectory() {
    char* directory = nullptr;
    if (curl_easy_getinfo(handle_, CURLINFO_CAPATH, &directory) != CURLE_OK) {
        return nullptr;
    }
    return directory;
}

std::size_t CurlEasy::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& easy = *static_cast<CurlEasy*>(self);
    const std::size_t bytes = size * count;
    // Counting as the bytes arrive also catches bodies that announce no length.
    if (bytes > easy.maxBodyBytes_ - easy.response_.body.size()) {
        return 0;  // anything but `bytes` aborts the transfer
    }
    easy.response_.body.append(data, bytes);
    return bytes;
}

std::size_t CurlEasy::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& easy = *static_cast<CurlEasy*>(self);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        // A new response begins (after a redirect, an interim reply or a proxy's CONNECT
        // answer): only the final one's headers are kept.
        easy.response_.headers.clear();
    } else if (line != "\r\n" && line != "\n") {
        easy.response_.headers.append(line);
    }
    return bytes;
}

CurlEasy::Response CurlEasy::Perform(std::size_t maxBodyBytes) {
    // Resetting here keeps an earlier transfer's headers, body or status out of this one.
    response_ = {};
    maxBodyBytes_ = maxBodyBytes;
    Set(CURLOPT_WRITEFUNCTION, &CurlEasy::OnBody);
    Set(CURLOPT_WRITEDATA, this);
    Set(CURLOPT_HEADERFUNCTION, &CurlEasy::OnHeader);
    Set(CURLOPT_HEADERDATA, this);
    response_.code = curl_easy_perform(handle_);
    response_.ok = response_.code == CURLE_OK;
    // A failed transfer returns no partial headers or body, so a cut-off reply never looks like a
    // response.
    if (!response_.ok) {
        response_.headers.clear();
        response_.body.clear();
    } else if (curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &response_.status) != CURLE_OK) {
        response_.status = 0;
    }
    // response_ is left moved-from until the next Perform resets it.
    return std::move(response_);
}

}  // namespace tavelo
