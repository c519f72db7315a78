// Login, session, live feed, client status and update offer messages.
#include "app/state/app.hpp"
#include "app/message/session.hpp"
#include "app/runtime/focus.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/tasks/session_tasks.hpp"
#include "app/message/overloaded.hpp"
#include "util/dates.hpp"
#include "version.hpp"
#include "util/secret.hpp"

namespace melvora::app {

namespace {

bool ends_session(const api::ApiError& e) {
    return e.kind == api::ApiError::SessionExpired || e.kind == api::ApiError::Maintenance ||
           e.kind == api::ApiError::UpdateRequired;
}

std::optional<std::string> operator_name_of(const std::optional<OperatorRef>& op) {
    if (!op) return std::nullopt;
    return op->name;
}

/// A test's reply is shown only while the address it tested is still the one entered; it names
/// that address, so a test of another one never makes it late.
Task start_connection_test(App& app) {
    return app.within(task_health_check(app.server_url, app.services.transport), Within{}.in(Scope::Server));
}

Task login(App& app, bool takeover) {
    // A second press or Enter while the first login runs would replace the session's client under it.
    if (app.login_in_progress) return Task::none();
    const std::string user{trim_unicode_whitespace(app.login_username)};
    if (user.empty() || app.login_password.empty()) {
        app.login_error = "Saisissez votre identifiant et votre mot de passe.";
        return Task::none();
    }
    app.login_in_progress = true;
    app.login_error.reset();
    if (takeover) app.session_conflict.reset();
    app.api = make_client(app.server_url, app.services.transport);
    return task_login(app.api, app.server_url, user, app.login_password, app.settings.deviceId, api::device_name(),
                      takeover);
}

Task login_result(App& app, LoginResult m) {
    app.login_in_progress = false;
    if (!m.result) {
        api::ApiError e = std::move(m.result).error();
        app.api.reset();
        if (e.kind == api::ApiError::SessionConflict) {
            app.session_conflict = SessionConflictInfo{e.message, e.activeDevice, e.canTakeover};
        } else {
            app.session_conflict.reset();
            app.login_error = e.fmt();
        }
        return Task::none();
    }
    LoginResponse reply = std::move(*m.result);
    const std::string user{trim_unicode_whitespace(app.login_username)};
    // Another user or another server: the screens start from their start values.
    std::pair<std::string, std::string> owner{m.address, user};
    if (app.session_owner && *app.session_owner != owner) app.reset_screens();
    app.session_owner = owner;
    app.settings.server = m.address;
    app.settings.username = user;
    app.save_settings();
    app.login_password.assign(app.login_password.size(), '\0');
    app.login_password.clear();
    app.session_conflict.reset();
    app.login_error.reset();
    app.user = std::move(reply.user);
    app.update_offer = std::move(reply.update);
    app.server_control = std::move(reply.control);
    app.operator_name = operator_name_of(reply.operator_);
    app.tick_count = 0;
    app.live_cursor = {-1, -1};
    if (app.update_is_blocking()) app.update_dialog_open = true;
    app.push_toast(ToastKind::Success, "Connecté au serveur Melvora");
    if (!app.api) return Task::none();
    std::vector<Task> batch;
    batch.push_back(task_load_networks(app.api));
    batch.push_back(task_load_map_config(app.api));
    batch.push_back(app.reload_screen());
    return Task::batch(std::move(batch));
}

Task logout(App& app) {
    Client client = std::move(app.api);
    app.api.reset();
    Task t = client ? app::task_logout(std::move(client)) : Task::none();
    app.end_session();
    app.update_offer.reset();
    app.update_dialog_open = false;
    app.networks.clear();
    app.day_plan.reset();
    app.network_map.reset();
    app.map_scene = MapScene{};
    return t;
}

Task tick(App& app) {
    app.expire_toasts();
    if (!app.api) return Task::none();
    ++app.tick_count;
    std::vector<Task> batch;
    // Polls overlap: their replies are applied in the order they were sent.
    batch.push_back(app.within(task_live_feed(app.api, std::string(screen_title(app.screen)), app.live_cursor.first,
                                              app.live_cursor.second),
                               Within{}.ordered("live")));
    if (app.tick_count % 8 == 0) batch.push_back(task_client_status(app.api));
    return Task::batch(std::move(batch));
}

Task live_loaded(App& app, LiveLoaded m) {
    if (!m.result) {
        if (ends_session(m.result.error())) app.handle_api_error(std::move(m.result).error());
        return Task::none();
    }
    if (!*m.result) return Task::none();
    LiveStateDto& state = **m.result;
    // A seq below the one held is a restarted server: its numbering is the new start.
    const std::int64_t previous = app.live_cursor.first;
    app.live_cursor = {state.seq, state.peopleVersion};
    app.live_people = std::move(state.people);
    if (previous >= 0 && !state.changes.empty()) return app.reload_screen();
    return Task::none();
}

Task status_loaded(App& app, ClientStatusLoaded m) {
    if (!m.result) {
        if (ends_session(m.result.error())) app.handle_api_error(std::move(m.result).error());
        return Task::none();
    }
    app.operator_name = operator_name_of(m.result->operator_);
    app.server_control = std::move(m.result->control);
    if (m.result->update) app.update_offer = std::move(m.result->update);
    if (app.update_is_blocking()) app.update_dialog_open = true;
    return Task::none();
}

Task update_offer_loaded(App& app, UpdateOfferLoaded m) {
    if (!m.result) {
        app.handle_api_error(std::move(m.result).error());
        return Task::none();
    }
    if (*m.result) {
        app.update_offer = std::move(**m.result);
        app.update_badge_dismissed.reset();
        app.update_dialog_open = true;
    } else {
        app.update_offer.reset();
        app.push_toast(ToastKind::Success,
                       "Vous utilisez déjà la dernière version (v" + std::string(kClientVersion) + ")");
    }
    return Task::none();
}

Task update_downloaded(App& app, UpdateDownloaded m) {
    switch (m.outcome.kind) {
        case UpdateOutcome::Kind::Installed:
            app.update_status = m.outcome.text;
            app.push_toast(ToastKind::Success, m.outcome.text);
            return Task::exit();
        case UpdateOutcome::Kind::SavedToDownloads: {
            app.update_in_progress = false;
            std::string text = "Mise à jour téléchargée dans : " + m.outcome.text;
            app.update_status = text;
            app.push_toast(ToastKind::Success, std::move(text));
            return Task::none();
        }
        case UpdateOutcome::Kind::Failed:
            app.update_in_progress = false;
            app.update_status = m.outcome.text;
            app.push_toast(ToastKind::Error, m.outcome.text);
            return Task::none();
    }
    return Task::none();
}

}  // namespace

Task update_session(App& app, Message m) {
    return m.visit<SessionMessage>(
        Arms{
            // The server and the user stay as the running login sent them.
            [&](ServerUrlChanged& x) {
                if (app.login_in_progress) return Task::none();
                app.enter_server(std::move(x.text));
                return Task::none();
            },
            [&](ServerPresetChosen& x) {
                if (app.login_in_progress) return Task::none();
                app.enter_server(std::move(x.text));
                return start_connection_test(app);
            },
            [&](UsernameChanged& x) {
                if (app.login_in_progress) return Task::none();
                app.login_username = std::move(x.text);
                return Task::none();
            },
            [&](PasswordChanged& x) {
                app.login_password = std::move(x.text);
                return Task::none();
            },
            [&](TestConnection&) { return start_connection_test(app); },
            [&](ConnectionTested& x) {
                app.put(app.connection_test, std::move(x.test));
                return Task::none();
            },
            [&](Login&) { return login(app, false); },
            [&](LoginTakeover&) { return login(app, true); },
            [&](CancelSessionConflict&) {
                app.session_conflict.reset();
                app.login_error.reset();
                return Task::none();
            },
            [&](LoginResult& x) { return login_result(app, std::move(x)); },
            [&](Logout&) { return Task::batch({logout(app), focus_login(app.login_username)}); },
            [&](Tick&) { return tick(app); },
            [&](LiveLoaded& x) { return live_loaded(app, std::move(x)); },
            [&](ClientStatusLoaded& x) { return status_loaded(app, std::move(x)); },
            [&](CheckForUpdates&) {
                if (!app.api) return Task::none();
                app.palette_open = false;
                return task_update_offer(app.api);
            },
            [&](UpdateOfferLoaded& x) { return update_offer_loaded(app, std::move(x)); },
            [&](ShowUpdateDialog&) {
                app.update_dialog_open = true;
                return Task::none();
            },
            [&](CloseUpdateDialog&) {
                if (!app.update_is_blocking()) app.update_dialog_open = false;
                return Task::none();
            },
            [&](DismissUpdateBadge&) {
                if (app.update_offer && !app.update_is_blocking()) app.update_badge_dismissed = app.update_offer->version;
                return Task::none();
            },
            [&](InstallUpdate&) {
                if (!app.api || !app.update_offer || app.update_in_progress) return Task::none();
                app.update_in_progress = true;
                app.update_status = "Téléchargement et vérification SHA-256 en cours…";
                return app.within(task_update_download(app.api, *app.update_offer), Within{}.any_session());
            },
            [&](UpdateDownloaded& x) { return update_downloaded(app, std::move(x)); },
            [&](CloseWithWaitingWrites&) {
                app.close_confirmed = true;
                return Task::exit();
            },
            [&](OpenDownloadPage&) {
                std::string base = app.server_url;
                while (!base.empty() && base.back() == '/') base.pop_back();
                if (!app.services.open_external) return Task::none();
                // Starting the browser is a process launch: on the pool, not in the update step.
                return Task::detached([open = app.services.open_external, url = base + "/telecharger"] { open(url); })
                    .on(JobQueue::cpu());
            },
            no_arm,
        });
}

}  // namespace melvora::app
