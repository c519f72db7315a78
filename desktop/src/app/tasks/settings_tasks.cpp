/*
 * Builds the jobs behind the settings screen, and removes the welcome sheets' file from the
 * temporary folder. Request bodies are small local structs whose field lists drive the JSON. The
 * two jobs that send passwords serialise the body first, then wipe the struct, then send; the
 * order matters, since a wiped struct has nothing left to serialise. Issued accounts come back
 * from a creation or a reset, and the same records are later handed in again to get their printed
 * sheets.
 */
#include "app/tasks/settings_tasks.hpp"
#include "app/message/results.hpp"
#include "app/message/settings.hpp"

#include <string_view>
#include <tuple>

#include "api/calls.hpp"
#include "api/endpoints/paths.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/tasks/task_log.hpp"
#include "json/codec.hpp"
#include "platform/platform.hpp"
#include "util/dates.hpp"

namespace melvora::app {

namespace {

/// Body of the password change.
struct PasswordChange {
    std::string currentPassword;
    std::string newPassword;

    static constexpr std::string_view json_name = "PasswordChange";
    static constexpr auto json_fields() {
        using S = PasswordChange;
        return json::Fields{
            json::field("currentPassword", &S::currentPassword),
            json::field("newPassword", &S::newPassword),
        };
    }
    // Call it only after the request has been built from this body. A secret field added to the
    // struct has to be added here as well.
    void wipe_secrets() {
        wipe_secret(currentPassword);
        wipe_secret(newPassword);
    }
};

/// The drivers a creation or a reset is for; none means every active driver without an account.
struct DriverIdsInput {
    // Unset and empty are different values: unset asks for all drivers concerned, while an empty
    // vector is a list that names nobody.
    std::optional<std::vector<Uuid>> driverIds;

    static constexpr std::string_view json_name = "DriverIdsInput";
    static constexpr auto json_fields() { return json::Fields{json::field("driverIds", &DriverIdsInput::driverIds)}; }
};

/// The issued accounts the server prints one welcome sheet for.
struct WelcomeSheetsInput {
    std::vector<DriverCredentialsDto> accounts;

    static constexpr std::string_view json_name = "WelcomeSheetsInput";
    static constexpr auto json_fields() { return json::Fields{json::field("accounts", &WelcomeSheetsInput::accounts)}; }
    void wipe_secrets() { json::wipe_held_secrets(accounts); }
};

// Creation and reset differ only in path and body, so both come here and answer with the same
// message, which holds the issued accounts or the error.
WriteJob issue_driver_accounts(std::string name, Client c, std::string path, DriverIdsInput body) {
    return write_job(std::move(name), [c = std::move(c), path = std::move(path), body = std::move(body)]() -> Message {
        return DriverAccountsDone{api::post_json<std::vector<DriverCredentialsDto>>(*c, path, body)};
    });
}

}  // namespace

Task task_audit_log(Client c, std::string filter) {
    std::string path = "api/audit?days=" + std::to_string(30);
    // The search text is a view into the filter, so it is encoded into the path here, before the
    // filter goes away. A filter of "  bus " adds "&search=bus", and one made of blanks adds
    // nothing.
    if (const std::string_view search = trim_unicode_whitespace(filter); !search.empty())
        path += "&search=" + api::percent_encode(search);
    return job("task_audit_log", [c = std::move(c), path = std::move(path)]() -> Message {
        return AuditLoaded{api::get_json<std::vector<AuditEntryDto>>(*c, path)};
    });
}

WriteJob task_change_password(Client c, std::string current, std::string next) {
    PasswordChange body{std::move(current), std::move(next)};
    return write_job("task_change_password", [c = std::move(c), body = std::move(body)]() mutable -> Message {
        api::Request req =
            c->authorize(api::detail::with_body(api::detail::prepare(*c, "POST", "api/auth/password"), body));
        // The wipe comes before the send, so the struct does not hold both passwords while the
        // network is waited for.
        body.wipe_secrets();
        auto reply = api::detail::send_checked(*c, req);
        if (!reply) return TaskDone{failure(std::move(reply).error())};
        // The content of an accepted reply is not read; the acceptance alone is the success.
        return TaskDone{std::string("Mot de passe mis à jour")};
    });
}

WriteJob task_save_driver_app_settings(Client c, DriverAppSettings settings) {
    return write_job("task_save_driver_app_settings", [c = std::move(c), settings = std::move(settings)]() -> Message {
        auto saved = api::put_json<DriverAppSettings>(*c, "api/driver-accounts/settings", settings);
        if (!saved) return TaskDone{failure(std::move(saved).error())};
        // The settings the server sends back are dropped: the message says only that the save
        // worked.
        return TaskDone{std::string("Réglages appli conducteur enregistrés")};
    });
}

WriteJob task_create_driver_accounts(Client c) {
    return issue_driver_accounts("task_create_driver_accounts", std::move(c), "api/driver-accounts", DriverIdsInput{});
}

WriteJob task_reset_driver_accounts(Client c, Uuid driver_id) {
    // A list of exactly one id, so the reset stays limited to this driver and never falls into the
    // unset case.
    return issue_driver_accounts("task_reset_driver_accounts", std::move(c), "api/driver-accounts/reset",
                                 DriverIdsInput{std::vector<Uuid>{driver_id}});
}

WriteJob task_driver_welcome_sheets(Client c, std::vector<DriverCredentialsDto> accounts) {
    WelcomeSheetsInput body{std::move(accounts)};
    return write_job("task_driver_welcome_sheets", [c = std::move(c), body = std::move(body)]() mutable -> Message {
        api::Request req = c->authorize(
            api::detail::with_body(api::detail::prepare(*c, "POST", "api/driver-accounts/sheets"), body));
        body.wipe_secrets();
        auto reply = api::detail::send_checked(*c, req);
        if (!reply) return WelcomeSheetsDownloaded{failure(std::move(reply).error())};
        // An accepted status does not prove that the whole body arrived. Without this test a PDF
        // cut short would be handed over as a complete file.
        if (reply->body_error) return WelcomeSheetsDownloaded{failure(api::ApiError::unreachable(*reply->body_error))};
        return WelcomeSheetsDownloaded{DownloadedFile{
            std::string(kWelcomeSheetsName), std::vector<std::uint8_t>(reply->body.begin(), reply->body.end())}};
    });
}

// The result reads the other way round from a success flag: no value means the file is gone, a
// text says why it could not be removed.
std::optional<std::string> discard_welcome_sheets() {
    std::string why;
    const auto dir = platform::private_temp_folder(&why);
    if (!dir) return why;
    std::error_code ec;
    // With an error code, remove does not report a missing file as an error, so calling this twice
    // or before any download is fine.
    std::filesystem::remove(*dir / export_file_name(kWelcomeSheetsName), ec);
    if (ec) return ec.message();
    return std::nullopt;
}

}  // namespace melvora::app
