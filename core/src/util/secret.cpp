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
#ifdef _WIN32
    SecureZeroMemory(text.data(), text.size());
#else
    OPENSSL_cleanse(text.data(), text.size());
#endif
    text.clear();
}

}  // namespace melvora
