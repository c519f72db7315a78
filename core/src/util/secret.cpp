#include "util/secret.hpp"

#include <openssl/crypto.h>

namespace melvora {

void wipe_secret(std::string& text) {
    // The whole buffer: a text shortened earlier may still hold the rest of the secret.
    text.resize(text.capacity());
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

}  // namespace melvora
