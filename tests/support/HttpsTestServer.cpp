/*
 * Runs a loopback HTTP or HTTPS server for tests. For each connection the listener accepts, Serve
 * counts it, does the TLS handshake when a context exists, reads one request, records it, wakes
 * waiters and asks the current handler for a TestReply. SendReply turns that reply into a status
 * line, headers and a body framed by Content-Length, by chunks or by the close. BodyWriter can
 * pace that body byte by byte, and a byte count can cut it short. requests_, connections_ and
 * handler_ are shared with the listener's threads under mutex_.
 */
#include "HttpsTestServer.h"

#include <openssl/pem.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "TestCertificate.h"

namespace tavelo::test {
namespace {

// A status not listed here gets the phrase "Status", and its number still goes out unchanged.
const char* ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

void FreeContext(SSL_CTX* context) {
    SSL_CTX_free(context);
}

// Plain http gets a null context, which Serve takes to mean no handshake; kHttps uses the trusted
// credentials, and any other mode uses the untrusted ones.
std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> NewServerContext(HttpsTestServer::Mode mode) {
    if (mode == HttpsTestServer::Mode::kPlainHttp) {
        return {nullptr, FreeContext};
    }
    const PemCredentials& credentials = mode == HttpsTestServer::Mode::kHttps
                                            ? TrustedServerCredentials()
                                            : UntrustedServerCredentials();
    std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context(SSL_CTX_new(TLS_server_method()),
                                                         FreeContext);
    std::unique_ptr<BIO, decltype(&BIO_free)> certificateBio(
        BIO_new_mem_buf(credentials.certificate.data(),
                        static_cast<int>(credentials.certificate.size())),
        BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(
        BIO_new_mem_buf(credentials.privateKey.data(),
                        static_cast<int>(credentials.privateKey.size())),
        BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr), X509_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    // A null from the BIO or PEM reads, or a failed load, throws out of the server's constructor.
    if (context == nullptr || certificate == nullptr || key == nullptr ||
        SSL_CTX_use_certificate(context.get(), certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context.get(), key.get()) != 1) {
        throw std::runtime_error("test server: TLS set-up failed");
    }
    // TLS below version 1.2 is refused.
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    return context;
}

// Sends body bytes as the reply's framing and pacing ask.
class BodyWriter {
public:
    BodyWriter(LoopbackConnection& connection, const TestReply& reply)
        : connection_(connection), reply_(reply) {}

    // With no delay the bytes go out as one framed write; with a delay each byte waits its turn
    // and is framed alone, so a paced chunked body is made of one-byte chunks.
    bool Write(std::string_view bytes) {
        if (reply_.trickleDelay.count() <= 0) {
            return WriteFramed(bytes);
        }
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // A Pause that returns false stops the body, as does a failed write.
            if (!connection_.Pause(reply_.trickleDelay) || !WriteFramed(bytes.substr(i, 1))) {
                return false;
            }
        }
        return true;
    }

    bool Finish() {
        // Only chunked framing needs the closing zero-length chunk; the other framings have
        // nothing more to send.
        return reply_.framing != TestReply::Framing::kChunked || connection_.WriteAll("0\r\n\r\n");
    }

private:
    bool WriteFramed(std::string_view bytes) {
        if (reply_.framing != TestReply::Framing::kChunked) {
            return connection_.WriteAll(bytes);
        }
        char size[32];
        // The chunk size is written in hex: a 26-byte piece gives "1A\r\n".
        std::snprintf(size, sizeof size, "%zX\r\n", bytes.size());
        return connection_.WriteAll(size) && connection_.WriteAll(bytes) &&
               connection_.WriteAll("\r\n");
    }

    LoopbackConnection& connection_;
    const TestReply& reply_;
};

}  // namespace

TestReply TestReply::Redirect(std::string location, int status) {
    // Only status and the Location header are set; every other field keeps TestReply's defaults.
    return TestReply{.status = status, .headers = {{"Location", std::move(location)}}};
}

TestReply TestReply::Json(int status, std::string body) {
    return TestReply{.status = status,
                     .headers = {{"Content-Type", "application/json"}},
                     .body = std::move(body)};
}

HttpsTestServer::HttpsTestServer(Mode mode)
    // The environment is set before the listener's threads exist.
    : mode_((TrustTestAuthority(), mode)),
      tls_(NewServerContext(mode)),
      listener_([this](LoopbackConnection& connection) { Serve(connection); }) {}

HttpsTestServer::~HttpsTestServer() {
    // The listener is stopped first, while the handler and mutex_ that Serve uses still exist.
    listener_.Stop();
}

void HttpsTestServer::SetHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void HttpsTestServer::SetReply(TestReply reply) {
    // Every request gets a copy of the same reply.
    SetHandler([reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

std::string HttpsTestServer::Url(std::string_view path) const {
    return (mode_ == Mode::kPlainHttp ? "http://" : "https://") + HostAndPort() + std::string(path);
}

std::string HttpsTestServer::HostAndPort() const {
    return "127.0.0.1:" + std::to_string(Port());
}

std::vector<RecordedRequest> HttpsTestServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool HttpsTestServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Serve notifies after each recorded request; the predicate also covers requests that arrived
    // before the wait and spurious wakeups.
    return requestArrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

std::size_t HttpsTestServer::ConnectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

void HttpsTestServer::Serve(LoopbackConnection& connection) {
    {
        std::lock_guard lock(mutex_);
        ++connections_;
    }
    // A failed handshake ends the connection, but it stays counted in connections_.
    if (tls_ != nullptr && !connection.AcceptTls(tls_.get())) {
        return;
    }
    std::string pending;
    const std::optional<RecordedRequest> request = ReadRequest(connection, pending);
    if (!request) {
        return;
    }
    // The handler is copied under the lock and called outside it, so a slow handler does not block
    // Requests or SetHandler.
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(*request);
        handler = handler_;
    }
    requestArrived_.notify_all();
    // With no handler set, the reply is a default TestReply.
    const TestReply reply = handler ? handler(*request) : TestReply{};
    // neverAnswer holds the connection open and unanswered until it is closed.
    if (reply.neverAnswer) {
        connection.HoldUntilClosed();
        return;
    }
    SendReply(connection, reply);
}

void HttpsTestServer::SendReply(LoopbackConnection& connection, const TestReply& reply) {
    std::string head =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
    }
    // The body size is bodyStart plus body times bodyRepeat: a 10-byte start and a 4-byte body
    // repeated 3 times give 22.
    const std::size_t total = reply.bodyStart.size() + reply.body.size() * reply.bodyRepeat;
    if (reply.framing == TestReply::Framing::kContentLength) {
        head += "Content-Length: " + std::to_string(total) + "\r\n";
    } else if (reply.framing == TestReply::Framing::kChunked) {
        head += "Transfer-Encoding: chunked\r\n";
    }
    // Every reply asks for Connection: close, so each connection carries one exchange.
    head += "Connection: close\r\n\r\n";
    if (!connection.WriteAll(head)) {
        return;
    }

    BodyWriter writer(connection, reply);
    // Without a cut, left starts at the largest size_t, so the count never runs out.
    std::size_t left = reply.closeAfterBodyBytes.value_or(std::numeric_limits<std::size_t>::max());
    // Sends the part of `piece` that the cut leaves; false once nothing more goes out.
    const auto send = [&](std::string_view piece) {
        piece = piece.substr(0, std::min(left, piece.size()));
        left -= piece.size();
        // Sending stops once left reaches 0, so a cut equal to the size of bodyStart sends none of
        // the repeated body.
        return (piece.empty() || writer.Write(piece)) && left > 0;
    };
    bool going = send(reply.bodyStart);
    for (std::size_t i = 0; going && i < reply.bodyRepeat; ++i) {
        going = send(reply.body);
    }
    // With a cut the body is neither finished nor closed in order; with resetAtCut the connection
    // is also reset.
    if (reply.closeAfterBodyBytes) {
        if (reply.resetAtCut) {
            connection.Reset();
        }
        return;  // dropped without an orderly close
    }
    // Close comes only after every piece and the final chunk went out; a failed write skips it.
    if (going && writer.Finish()) {
        connection.Close();
    }
}

}  // namespace tavelo::test
