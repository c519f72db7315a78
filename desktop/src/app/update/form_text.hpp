#pragma once
/// Reading form texts into record values and back, shared by the update groups of the
/// record-keeping screens.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

/// The record of `list` whose id is `id`, or null.
template <class T>
[[nodiscard]] const T* find_record(const std::vector<T>& list, const std::optional<Uuid>& id) {
    if (!id) return nullptr;
    auto it = std::find_if(list.begin(), list.end(), [&](const T& r) { return r.id == *id; });
    return it == list.end() ? nullptr : &*it;
}

/// The text without its surrounding Unicode white space.
[[nodiscard]] std::string trimmed(std::string_view s);
/// The trimmed text, or nothing when it is blank.
[[nodiscard]] std::optional<std::string> opt_text(std::string_view s);
/// Every "," read as "."; not trimmed, so a blank around the digits makes the text unreadable.
/// A value that is not finite does not read either.
[[nodiscard]] std::optional<double> read_decimal(std::string text);
/// The trimmed text as a signed 32-bit integer: an optional "+" or "-", then digits only.
[[nodiscard]] std::optional<std::int32_t> read_whole(std::string_view text);
/// `v` with `decimals` digits after a point.
[[nodiscard]] std::string fixed_text(double v, int decimals);
/// "05/03/2026", or empty when absent.
[[nodiscard]] std::string date_text(const std::optional<Date>& d);

}  // namespace melvora::app
