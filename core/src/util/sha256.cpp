/*
 * Computes a SHA-256 digest with the CNG library on Windows and with OpenSSL elsewhere. The
 * constructor opens a hash state, feed adds bytes to it in order, and hex finishes it and returns
 * 64 lower-case digits. state_ is an untyped pointer to the platform's own object, so the header
 * needs neither library. After hex the object must not be fed again.
 */
#include "util/sha256.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

#include <cstdio>

namespace melvora {

namespace {

std::string to_hex(const unsigned char* digest, unsigned int n) {
    std::string out;
    // Two digits and the NUL that snprintf writes.
    char buf[3];
    for (unsigned int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", digest[i]);
        out += buf;
    }
    return out;
}

#ifdef _WIN32
BCRYPT_ALG_HANDLE sha256_provider() {
    // Opened once, on first use, and shared by the hashes that follow. A failed open is remembered
    // as null.
    static BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        if (BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) h = nullptr;
        return h;
    }();
    return provider;
}
#endif

}  // namespace

#ifdef _WIN32

Sha256::Sha256() : state_(nullptr) {
    BCRYPT_HASH_HANDLE h = nullptr;
    if (BCRYPT_ALG_HANDLE alg = sha256_provider(); alg && BCryptCreateHash(alg, &h, nullptr, 0, nullptr, 0, 0) == 0)
        state_ = h;
}

Sha256::~Sha256() {
    if (state_) BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(state_));
}

void Sha256::feed(std::string_view bytes) {
    // Without a state the bytes are dropped, and hex later returns an empty string rather than a
    // digest.
    if (!state_) return;
    // The API takes a non-const pointer but only reads the input.
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(state_), data, static_cast<ULONG>(bytes.size()), 0);
}

std::string Sha256::hex() {
    unsigned char digest[32];
    if (!state_ || BCryptFinishHash(static_cast<BCRYPT_HASH_HANDLE>(state_), digest, sizeof digest, 0) != 0) return {};
    return to_hex(digest, sizeof digest);
}

#else

Sha256::Sha256() : state_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(state_), EVP_sha256(), nullptr); }

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(state_)); }

void Sha256::feed(std::string_view bytes) { EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(state_), bytes.data(), bytes.size()); }

std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // Sets n to the digest's real length, 32 for SHA-256; the buffer has room for OpenSSL's
    // largest digest.
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(state_), digest, &n);
    return to_hex(digest, n);
}

#endif

}  // namespace melvora
