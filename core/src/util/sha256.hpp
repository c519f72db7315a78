#pragma once
/// SHA-256 of bytes fed piece by piece.

#include <string>
#include <string_view>

namespace melvora {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void feed(std::string_view bytes);
    /// The digest in lower-case hexadecimal; ends the computation.
    [[nodiscard]] std::string hex();

private:
    void* state_;
};

}  // namespace melvora
