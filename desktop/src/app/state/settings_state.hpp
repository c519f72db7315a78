#pragma once
/// The settings screen's own state beyond the fields of `App` and `ScreenState`.

#include <optional>

#include "records/staff.hpp"

namespace melvora::app {

struct SettingsScreenState {
    /// "Compte autorisé à se connecter" of the user form (its texts are `App::user_account_form`).
    bool user_account_active = true;
    /// The account the user form was filled from: an update sends back its validity, rights and
    /// driver link, which the form does not show.
    std::optional<UserDto> user_account_loaded;
    /// The welcome sheets (they hold temporary passwords) were asked for: their file is removed
    /// when the session ends.
    bool welcome_sheets_asked = false;
};

}  // namespace melvora::app
