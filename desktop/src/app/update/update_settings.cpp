// Settings screen: tabs, lists, audit log, password, driver-app functions.
#include "app/state/app.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

Task update_settings(App& app, SettingsMessage m) {
    return std::visit(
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
                if (x.tab == SettingsTab::Audit && app.audit_entries.empty() && app.api)
                    return task_load_audit(app.api);
                return Task::none();
            },
            [&](AuditLoaded& x) { store(app, x.result, app.audit_entries, OnError::Drop); return Task::none(); },
            [&](EstablishmentsLoaded& x) {
                store(app, x.result, app.establishments, OnError::Drop, false);
                return Task::none();
            },
            [&](VehicleCategoriesLoaded& x) {
                store(app, x.result, app.vehicle_categories, OnError::Drop, false);
                return Task::none();
            },
            no_arm,
        },
        m);
}

}  // namespace melvora::app
