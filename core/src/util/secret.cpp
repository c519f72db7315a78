#include "util/secret.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <openssl/crypto.h>
#endif

namespace melvora {

void wipe_secret(std::string& text) {
    // The whole buffer: a text shortened earlier may still hold the rest of the secret.
    text.resize(text.capacity());
    wipe_secret(text.data(), text.size());
    text.clear();
}

void wipe_secret(char* data, std::size_t size) {
    if (!data || size == 0) return;
#ifdef _WIN32
    SecureZeroMemory(data, size);
#else
    OPENSSL_cleanse(data, size);
#endif
}

}  // namespace melvora
