// Settings screen: tabs, lists, audit log, password, driver-app functions.
#include <string_view>
#include <utility>

#include "app/state/app.hpp"
#include "app/message/settings.hpp"
#include "app/tasks/settings_tasks.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"
#include "text/utf8.hpp"

namespace melvora::app {

namespace {

/// The switches of the drivers' app, by the key the view sends.
constexpr std::pair<std::string_view, bool DriverAppSettings::*> kDriverAppSwitches[] = {
    {"counters", &DriverAppSettings::counters},
    {"leave_requests", &DriverAppSettings::leaveRequests},
    {"leave_balance", &DriverAppSettings::leaveBalance},
    {"exchanges", &DriverAppSettings::exchanges},
    {"availabilities", &DriverAppSettings::availabilities},
    {"incidents", &DriverAppSettings::incidents},
    {"vehicle_reports", &DriverAppSettings::vehicleReports},
    {"vehicle_checks", &DriverAppSettings::vehicleChecks},
    {"road_sheet", &DriverAppSettings::roadSheet},
    {"payroll", &DriverAppSettings::payroll},
};

/// Replaces a secret field of a form, wiping the text it held.
void set_secret(Form& form, const std::string& key, std::string text) {
    std::string& field = form.fields[key];
    wipe_secret(field);
    field = std::move(text);
}

/// A copy of the secret field; the field itself is wiped and left empty.
std::string take_secret(Form& form, const std::string& key) {
    std::string& field = form.fields[key];
    std::string out = field;
    wipe_secret(field);
    return out;
}

}  // namespace

Task update_settings(App& app, Message m) {
    return m.visit<SettingsMessage>(
        Arms{
            [&](SettingsDataLoaded& x) {
                app.loading = false;
                if (!x.result) return Task::none();
                app.establishments = std::move(x.result->establishments);
                app.vehicle_categories = std::move(x.result->vehicle_categories);
                app.user_accounts = std::move(x.result->users);
                app.driver_accounts = std::move(x.result->driver_accounts);
                app.driver_app_settings = std::move(x.result->driver_app_settings);
                return Task::none();
            },
            [&](SelectSettingsTab& x) {
                app.settings_tab = x.tab;
                // The first visit of the journal loads it; later visits show what is held.
                if (x.tab == SettingsTab::Audit && app.audit_entries.empty()) return app.update(LoadAuditLog{});
                return Task::none();
            },
            [&](AuditFilterChanged& x) {
                app.audit_filter = std::move(x.text);
                return Task::none();
            },
            [&](LoadAuditLog&) {
                if (!app.api) return Task::none();
                return task_audit_log(app.api, app.audit_filter);
            },
            [&](AuditLoaded& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                app.audit_entries = std::move(*x.result);
                return Task::none();
            },
            [&](CurrentPasswordChanged& x) {
                set_secret(app.password_form, "current", std::move(x.text));
                return Task::none();
            },
            [&](NewPasswordChanged& x) {
                set_secret(app.password_form, "new", std::move(x.text));
                return Task::none();
            },
            [&](ConfirmPasswordChanged& x) {
                set_secret(app.password_form, "confirm", std::move(x.text));
                return Task::none();
            },
            [&](ChangePassword&) {
                const std::string& next = app.password_form.get("new");
                if (next != app.password_form.get("confirm") || text::code_point_count(next) < 6) {
                    app.push_toast(ToastKind::Warning, "Les mots de passe ne correspondent pas (6 caractères minimum).");
                    return Task::none();
                }
                if (!app.api) return Task::none();
                std::string current = take_secret(app.password_form, "current");
                std::string chosen = take_secret(app.password_form, "new");
                wipe_secret(app.password_form.fields["confirm"]);
                return task_change_password(app.api, std::move(current), std::move(chosen));
            },
            [&](ToggleDriverAppFeature& x) {
                if (!app.driver_app_settings) return Task::none();
                for (const auto& [key, field] : kDriverAppSwitches) {
                    if (key == x.key) {
                        (*app.driver_app_settings).*field = x.value;
                        break;
                    }
                }
                return Task::none();
            },
            [&](SaveDriverAppSettings&) {
                if (!app.api || !app.driver_app_settings) return Task::none();
                return task_save_driver_app_settings(app.api, *app.driver_app_settings);
            },
            [&](EstablishmentsLoaded& x) {
                store(app, x.result, app.establishments, OnError::Drop, false);
                return Task::none();
            },
            [&](VehicleCategoriesLoaded& x) {
                store(app, x.result, app.vehicle_categories, OnError::Drop, false);
                return Task::none();
            },
            no_arm,
        });
}

}  // namespace melvora::app
