// Generic task results, the map configuration and the confirmation flow.
#include "app/state/app.hpp"
#include "app/message/results.hpp"
#include "app/chrome/map_tiles.hpp"
#include "app/tasks/map_tasks.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/tasks/task_log.hpp"
#include "app/update/create_forms.hpp"
#include "app/message/overloaded.hpp"

namespace melvora::app {

namespace {

/// A failed read of the map configuration: said, and the tiles keep the source this session or
/// an earlier one on the same server was given; an error that ends the session ends it.
void map_config_failed(App& app, api::ApiError error, const std::string& server) {
    if (error.kind == api::ApiError::SessionExpired || error.kind == api::ApiError::Maintenance ||
        error.kind == api::ApiError::UpdateRequired) {
        app.handle_api_error(std::move(error));
        return;
    }
    if (!app.map_config && app.map_config_read && app.map_config_read->first == server)
        app.map_config = app.map_config_read->second;
    app.push_toast(ToastKind::Warning, "Configuration de la carte non lue (" + error.fmt() + ") : " +
                                           (app.map_config ? "les fonds de carte configurés restent utilisés."
                                                           : "fonds de carte publics en attendant."));
}

}  // namespace

Task update_results(App& app, Message m) {
    return m.visit<ResultsMessage>(
        Arms{
            [&](TaskDone& x) {
                // The toast and the reload came with its outcome (`App::settle_write`).
                empty_created_form(app, m);
                if (!x.result || x.result->empty()) return Task::none();
                // The drivers'-app switches it sent are the server's once the settings reload.
                if (const ReplyContext* c = m.context(); c && c->sent) app.driver_app_switches.accepted(*c->sent, app.replies.arrived);
                return Task::none();
            },
            [&](FileExported& x) {
                if (!x.result) app.handle_api_error(std::move(x.result).error());
                else app.push_toast(ToastKind::Success, std::move(*x.result));
                return Task::none();
            },
            [&](FileDownloaded& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                return task_export_and_open(std::move(*x.result), app.services.open_external);
            },
            [&](SettingsWritten& x) {
                // The settings stay in memory: the next save writes them.
                if (x.error) app.push_toast(ToastKind::Error, "Les préférences n'ont pas pu être enregistrées : " + *x.error);
                return Task::none();
            },
            [&](MapConfigLoaded& x) {
                if (!app.api) return Task::none();
                const std::string server = app.session_owner ? app.session_owner->first : std::string();
                if (x.result) {
                    app.map_config = std::move(*x.result);
                    app.map_config_read = {server, *app.map_config};
                } else {
                    map_config_failed(app, std::move(x.result).error(), server);
                    if (!app.api) return Task::none();
                }
                app.map_config_known = true;
                return app.screen == Screen::NetworkMap ? request_visible_tiles(app) : Task::none();
            },
            [&](AskConfirm& x) {
                app.pending_confirmation = std::move(x.request);
                return Task::none();
            },
            [&](ConfirmAccepted&) {
                if (!app.pending_confirmation) return Task::none();
                Message inner = std::move(app.pending_confirmation->on_confirm).take();
                app.pending_confirmation.reset();
                return app.update(std::move(inner));
            },
            [&](ConfirmCancelled&) {
                app.pending_confirmation.reset();
                return Task::none();
            },
        });
}

}  // namespace melvora::app
