#pragma once
/// The character tests the reader's files share.

namespace melvora::json {

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace melvora::json
