#pragma once
/// A reading failure: the message and the place where it was detected.

#include <cstddef>
#include <string>

#include "util/result.hpp"

namespace melvora::json {

/// One failure of the reader; `to_string` gives "{message} at line {l} column {c}".
struct Error {
    std::string message;
    std::size_t line = 0;  ///< 0 when no place is known
    std::size_t column = 0;

    std::string to_string() const;
    friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = melvora::Result<T, Error>;

}  // namespace melvora::json
