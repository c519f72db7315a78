#include "app/tasks/settings_tasks.hpp"
#include "app/message/results.hpp"
#include "app/message/settings.hpp"

#include <string_view>
#include <tuple>

#include "api/calls.hpp"
#include "api/endpoints/paths.hpp"
#include "app/tasks/task_log.hpp"
#include "json/codec.hpp"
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
        return std::tuple{
            json::field("currentPassword", &S::currentPassword),
            json::field("newPassword", &S::newPassword),
        };
    }
};

}  // namespace

void wipe_secret(std::string& text) {
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = '\0';
    text.clear();
}

Task task_audit_log(Client c, std::string filter) {
    std::string path = "api/audit?days=" + std::to_string(30);
    if (const std::string_view search = trim_unicode_whitespace(filter); !search.empty())
        path += "&search=" + api::percent_encode(search);
    return job("task_audit_log", [c = std::move(c), path = std::move(path)]() -> Message {
        return AuditLoaded{api::get_json<std::vector<AuditEntryDto>>(*c, path)};
    });
}

Task task_change_password(Client c, std::string current, std::string next) {
    PasswordChange body{std::move(current), std::move(next)};
    return job("task_change_password", [c = std::move(c), body = std::move(body)]() mutable -> Message {
        api::Request req =
            c->authorize(api::detail::with_body(api::detail::prepare(*c, "POST", "api/auth/password"), body));
        wipe_secret(body.currentPassword);
        wipe_secret(body.newPassword);
        auto reply = api::detail::send_checked(*c, req);
        if (req.body) wipe_secret(*req.body);
        if (!reply) return TaskDone{failure(std::move(reply).error())};
        return TaskDone{std::string("Mot de passe mis à jour")};
    });
}

Task task_save_driver_app_settings(Client c, DriverAppSettings settings) {
    return job("task_save_driver_app_settings", [c = std::move(c), settings = std::move(settings)]() -> Message {
        auto saved = api::put_json<DriverAppSettings>(*c, "api/driver-accounts/settings", settings);
        if (!saved) return TaskDone{failure(std::move(saved).error())};
        return TaskDone{std::string("Réglages appli conducteur enregistrés")};
    });
}

}  // namespace melvora::app
