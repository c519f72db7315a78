#pragma once
/// Tasks of the settings screen: the audit log, the change of one's own password and the
/// drivers' app settings. Each sends one request and ends with exactly one message.

#include <string>

#include "app/tasks/session_tasks.hpp"

namespace melvora::app {

/// GET "api/audit?days=30", with "&search=" and the percent-encoded filter when the filter
/// trimmed of white space is not empty; answers `AuditLoaded`.
[[nodiscard]] Task task_audit_log(Client c, std::string filter);

/// POST "api/auth/password" with {"currentPassword","newPassword"}; answers `TaskDone` with
/// "Mot de passe mis à jour". The texts are checked by the caller and wiped once sent.
[[nodiscard]] Task task_change_password(Client c, std::string current, std::string next);

/// PUT "api/driver-accounts/settings" with the whole settings; answers `TaskDone` with
/// "Réglages appli conducteur enregistrés".
[[nodiscard]] Task task_save_driver_app_settings(Client c, DriverAppSettings settings);

/// Overwrites a secret text in place, then empties it.
void wipe_secret(std::string& text);

}  // namespace melvora::app
