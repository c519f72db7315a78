#pragma once
/// CSV cells of the files the client writes: ";" separates cells in every file.

#include <string>
#include <string_view>

namespace melvora::bem {

/// The text as one CSV cell: quoted, with its quotes doubled, when it holds ";", a double quote,
/// a line feed or a carriage return; otherwise unchanged.
[[nodiscard]] std::string csv_escape_field(std::string_view text);

}  // namespace melvora::bem
