#pragma once
/// French labels of the enumerations the server stores as English variant names. An unexpected
/// text never fails: it gets the function's fallback label.

#include <string>
#include <string_view>

namespace melvora::views {

/// Transport mode of a line ("Coach" → "Car interurbain"); ASCII case ignored; "Bus" otherwise.
[[nodiscard]] std::string_view transport_mode_label(std::string_view stored);
/// Vehicle energy ("Diesel" → "Gazole"); ASCII case ignored; "Autre" otherwise.
[[nodiscard]] std::string_view energy_label(std::string_view stored);
/// Day set of a regime ("MondayToFriday" → "Lun – Ven"); other texts get day letters ("L, C, V").
[[nodiscard]] std::string day_type_label(std::string_view stored);
/// Unavailability kind of drivers and vehicles; ASCII case ignored; "Autre" otherwise.
[[nodiscard]] std::string_view absence_kind_label(std::string_view stored);
/// Status of leave and swap requests; exact comparison; "Inconnu" otherwise.
[[nodiscard]] std::string_view request_state_label(std::string_view stored);
/// Kind of maintenance plans and work orders; ASCII case ignored; "Autre" otherwise.
[[nodiscard]] std::string_view maintenance_kind_label(std::string_view stored);

}  // namespace melvora::views
