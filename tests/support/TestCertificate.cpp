/*
 * Makes test certificates with OpenSSL: P-256 keys, version 3 certificates with random serials, a
 * week's validity and extensions fitting an authority or a TLS server, plus their PEM text. The
 * authority and its server certificate are made together on the first call that needs them. The
 * self-signed certificate is made on its own first call. Each is kept once per process in a
 * function-local static, which the language initialises only once, even across threads. Every
 * OpenSSL failure becomes a runtime_error through Require.
 */
#include "TestCertificate.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <memory>
#include <stdexcept>

#include "TempDir.h"

namespace tavelo::test {
namespace {

// Deleters, so that unique_ptr frees each OpenSSL object with its own free function on every path,
// including the exceptions Require throws.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct ExtensionFree {
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};
struct NumberFree {
    void operator()(BIGNUM* number) const { BN_free(number); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

// The names a server certificate is for: the IP address and the host name a test may connect to.
constexpr const char* kServerNames = "IP:127.0.0.1,DNS:localhost";

void Require(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("test certificate: ") + what);
    }
}

Key NewKey() {
    // EVP_EC_gen returns null on failure, which Require turns into an exception.
    Key key(EVP_EC_gen("P-256"));
    Require(key != nullptr, "key generation");
    return key;
}

void AddExtension(X509* certificate, X509V3_CTX* context, int nid, const char* value) {
    // A null extension means OpenSSL could not parse `value` for that nid; the index -1 appends it
    // after the others.
    std::unique_ptr<X509_EXTENSION, ExtensionFree> extension(
        X509V3_EXT_conf_nid(nullptr, context, nid, value));
    Require(extension != nullptr && X509_add_ext(certificate, extension.get(), -1) == 1,
            "extension");
}

enum class Role { kAuthority, kServer };

// A certificate for `subjectKey`, signed by `issuerKey` in the name of `issuer` (itself when
// null, which makes it self-signed).
Certificate MakeCertificate(EVP_PKEY* subjectKey, const char* commonName, Role role, X509* issuer,
                            EVP_PKEY* issuerKey) {
    Certificate certificate(X509_new());
    Require(certificate != nullptr, "allocation");
    X509* cert = certificate.get();
    Require(X509_set_version(cert, X509_VERSION_3) == 1, "version");

    std::unique_ptr<BIGNUM, NumberFree> serial(BN_new());
    // 64 random bits, with no fixed top or bottom bit.
    Require(serial != nullptr && BN_rand(serial.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY),
            "serial");
    Require(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert)) != nullptr, "serial");

    // Valid from an hour ago, so that clock differences do not matter, for a week.
    Require(X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr, "validity");
    Require(X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600) != nullptr, "validity");

    X509_NAME* subject = X509_get_subject_name(cert);
    Require(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                       0) == 1,
            "subject");
    // A self-signed certificate names its own subject as issuer.
    Require(X509_set_issuer_name(cert,
                                 issuer != nullptr ? X509_get_subject_name(issuer) : subject) == 1,
            "issuer");
    // The public key is set before the extensions because the "hash" subject key identifier is
    // derived from it.
    Require(X509_set_pubkey(cert, subjectKey) == 1, "public key");

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context's issuer is the certificate itself when it is self-signed, so the authority key
    // identifier refers to its own key.
    X509V3_set_ctx(&context, issuer != nullptr ? issuer : cert, cert, nullptr, nullptr, 0);
    AddExtension(cert, &context, NID_subject_key_identifier, "hash");
    AddExtension(cert, &context, NID_authority_key_identifier, "keyid:always");
    if (role == Role::kAuthority) {
        AddExtension(cert, &context, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, &context, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert, &context, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert, &context, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert, &context, NID_ext_key_usage, "serverAuth");
        AddExtension(cert, &context, NID_subject_alt_name, kServerNames);
    }
    // Signing comes last, after every field and extension, because any later change would not be
    // covered by the signature.
    Require(X509_sign(cert, issuerKey, EVP_sha256()) > 0, "signature");
    return certificate;
}

std::string TakeBioText(BIO* bio) {
    char* data = nullptr;
    // The text is copied out before the caller frees the memory BIO, which owns it.
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string CertificatePem(X509* certificate) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    Require(bio != nullptr && PEM_write_bio_X509(bio.get(), certificate) == 1, "PEM");
    return TakeBioText(bio.get());
}

std::string KeyPem(EVP_PKEY* key) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    Require(bio != nullptr && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr,
                                                       nullptr) == 1,
            "PEM");
    return TakeBioText(bio.get());
}

// The authority and the server certificate it issued, made together once.
struct TestAuthority {
    std::string certificate;
    PemCredentials server;
};

const TestAuthority& Authority() {
    // The server certificate is issued with the authority's certificate as issuer and signed with
    // the authority's key. Both keys are dropped once the PEM text is made, so only the server key
    // survives, in PEM.
    static const TestAuthority authority = [] {
        Key authorityKey = NewKey();
        Certificate authorityCertificate =
            MakeCertificate(authorityKey.get(), "Tavelo Test Authority", Role::kAuthority, nullptr,
                            authorityKey.get());
        Key serverKey = NewKey();
        Certificate serverCertificate =
            MakeCertificate(serverKey.get(), "127.0.0.1", Role::kServer, authorityCertificate.get(),
                            authorityKey.get());
        return TestAuthority{CertificatePem(authorityCertificate.get()),
                             {CertificatePem(serverCertificate.get()), KeyPem(serverKey.get())}};
    }();
    return authority;
}

}  // namespace

const PemCredentials& TrustedServerCredentials() {
    return Authority().server;
}

const PemCredentials& UntrustedServerCredentials() {
    static const PemCredentials credentials = [] {
        Key key = NewKey();
        // Its own key signs it, so nothing else vouches for it.
        Certificate certificate =
            MakeCertificate(key.get(), "127.0.0.1", Role::kServer, nullptr, key.get());
        return PemCredentials{CertificatePem(certificate.get()), KeyPem(key.get())};
    }();
    return credentials;
}

std::string PublicKeyHash(const std::string& certificatePem) {
    // Reads the first certificate in the PEM text; if there is none, the result is empty.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size())), BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
    if (certificate == nullptr) {
        return {};
    }
    unsigned char* der = nullptr;
    // With a null pointer, i2d allocates the DER buffer itself, and OPENSSL_free releases it
    // below.
    const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate.get()), &der);
    if (length <= 0) {
        return {};
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const bool hashed = EVP_Digest(der, static_cast<std::size_t>(length), digest, &digestLength,
                                   EVP_sha256(), nullptr) == 1;
    OPENSSL_free(der);
    if (!hashed) {
        return {};
    }
    // Base64 needs 4 characters per 3 bytes, rounding up: a 32-byte SHA-256 digest gives 4 * 11 =
    // 44 characters.
    std::string base64(4 * ((digestLength + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest,
                    static_cast<int>(digestLength));
    return base64;
}

const std::filesystem::path& TrustTestAuthority() {
    // The directory lives until the process ends and is removed with it.
    static const TempDir directory;
    // The lambda runs only on the first call, so the file is written and SSL_CERT_FILE is set
    // once.
    static const std::filesystem::path file = [] {
        std::filesystem::path path = directory / "test-authority.pem";
        WriteFileBytes(path, Authority().certificate);
        setenv("SSL_CERT_FILE", path.c_str(), 1);
        return path;
    }();
    return file;
}

}  // namespace tavelo::test
