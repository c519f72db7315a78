#pragma once
/// The keyboard focus that screens and dialogs take when they open: the ids their views give to
/// the fields, and the tasks the update step returns to focus them (see `Task::focus`).

#include "app/runtime/task.hpp"
#include "util/uuid.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace melvora::app::focus_ids {

inline constexpr std::string_view kPaletteSearch = "palette.search";
inline constexpr std::string_view kLoginUsername = "login.username";
inline constexpr std::string_view kLoginPassword = "login.password";
/// The form beside a record list (staff, fleet, customers, quotes, contracts, subcontractors).
inline constexpr std::string_view kRecordForm = "record.form";

}  // namespace melvora::app::focus_ids

namespace melvora::app {

/// The command palette's search field, when the palette opens.
[[nodiscard]] inline Task focus_palette_search() { return Task::focus(std::string(focus_ids::kPaletteSearch)); }

/// The login screen, when it shows: the user-name field, or the password field when the user name
/// is already filled.
[[nodiscard]] inline Task focus_login(std::string_view username) {
    const bool filled = username.find_first_not_of(" \t") != std::string_view::npos;
    return Task::focus(std::string(filled ? focus_ids::kLoginPassword : focus_ids::kLoginUsername));
}

/// A record form opened by its "Nouveau …" button (no id): its first field; an opened record: none.
[[nodiscard]] inline Task focus_new_record_form(const std::optional<Uuid>& id) {
    return id ? Task::none() : Task::focus_form(std::string(focus_ids::kRecordForm));
}

}  // namespace melvora::app
