#pragma once
/// Tasks of the settings screen: the audit log, the change of one's own password, the
/// drivers' app settings and the drivers' portal accounts with their welcome sheets. Each sends
/// one request and ends with exactly one message.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/runtime/write_job.hpp"
#include "app/tasks/session_tasks.hpp"
#include "util/secret.hpp"

namespace melvora::app {

/// GET "api/audit?days=30", with "&search=" and the percent-encoded filter when the filter
/// trimmed of white space is not empty; answers `AuditLoaded`.
[[nodiscard]] Task task_audit_log(Client c, std::string filter);

/// POST "api/auth/password" with {"currentPassword","newPassword"}; answers `TaskDone` with
/// "Mot de passe mis à jour". The texts are checked by the caller and wiped once sent.
[[nodiscard]] WriteJob task_change_password(Client c, std::string current, std::string next);

/// PUT "api/driver-accounts/settings" with the whole settings; answers `TaskDone` with
/// "Réglages appli conducteur enregistrés".
[[nodiscard]] WriteJob task_save_driver_app_settings(Client c, DriverAppSettings settings);

/// POST "api/driver-accounts" with {"driverIds":null}: the server opens an account for every
/// active driver without one; answers `DriverAccountsDone` with the issued accounts.
[[nodiscard]] WriteJob task_create_driver_accounts(Client c);

/// POST "api/driver-accounts/reset" with {"driverIds":[id]}; answers `DriverAccountsDone`.
[[nodiscard]] WriteJob task_reset_driver_accounts(Client c, Uuid driver_id);

/// POST "api/driver-accounts/sheets" with {"accounts":[...]} (the issued accounts in their
/// order); answers `WelcomeSheetsDownloaded` with the PDF under `kWelcomeSheetsName`. The
/// passwords of the body are wiped once sent.
[[nodiscard]] WriteJob task_driver_welcome_sheets(Client c, std::vector<DriverCredentialsDto> accounts);

inline constexpr std::string_view kWelcomeSheetsName = "fiches-bienvenue-conducteurs.pdf";

/// Removes the welcome sheets' file from the program's private temporary folder, when it is
/// there; the system's error text when it cannot.
[[nodiscard]] std::optional<std::string> discard_welcome_sheets();

using melvora::wipe_secret;

}  // namespace melvora::app
