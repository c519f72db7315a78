// Settings screen: tabs, lists, establishments, vehicle categories, user accounts, audit log,
// password, driver-app functions and the drivers' portal accounts.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "app/chrome/form_fields.hpp"
#include "app/state/app.hpp"
#include "app/state/records_state.hpp"
#include "app/state/settings_state.hpp"
#include "app/message/settings.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/tasks/settings_tasks.hpp"
#include "app/update/declared_forms.hpp"
#include "app/update/form_text.hpp"
#include "app/update/load_helpers.hpp"
#include "app/message/overloaded.hpp"
#include "app/update/record_writes.hpp"
#include "app/update/selection.hpp"
#include "app/update/unanswered_create.hpp"
#include "text/trip_times.hpp"
#include "text/utf8.hpp"
#include "util/dates.hpp"
#include "util/secret.hpp"

namespace melvora::app {

namespace {

/// The switches of the drivers' app, by the key the view sends.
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

template <class T>
const T* find_listed(const std::vector<T>& list, const std::optional<Uuid>& id) {
    if (!id) return nullptr;
    auto it = std::find_if(list.begin(), list.end(), [&](const T& r) { return r.id == *id; });
    return it == list.end() ? nullptr : &*it;
}

bool settings_blank(std::string_view s) { return trim_unicode_whitespace(s).empty(); }

/// The text trimmed; none when nothing is left.
std::optional<std::string> trimmed_or_none(std::string_view s) {
    const std::string_view t = trim_unicode_whitespace(s);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

// User accounts.

/// The account form from a listed account; a reload keeps the fields the user edited, the
/// password included (it is never filled from the record).
void fill_user_form(App& app, const std::optional<Uuid>& id, FillMode mode = FillMode::Whole) {
    const UserDto* u = app.user_accounts.find(id);
    SettingsScreenState& screen = *app.settings_screen;
    if (mode == FillMode::Whole) {
        wipe_secret(app.user_account_form.fields["password"]);
        screen.user_account_active = true;
        screen.user_account_loaded.reset();
    }
    Form fresh;
    fresh.fields = {{"username", ""}, {"display_name", ""}, {"role", "Operator"}, {"password", ""}};
    fill_form(app.user_account_form, u, mode, std::move(fresh), [&](Refill put, Form& f, const UserDto& loaded) {
        put("username", f.fields["username"], loaded.username);
        put("display_name", f.fields["display_name"], loaded.displayName);
        put("role", f.fields["role"], loaded.role);
        put("active", screen.user_account_active, loaded.active);
        f.editing_id = loaded.id;
        screen.user_account_loaded = loaded;
    });
    if (mode == FillMode::Whole) app.open_form("users");
}

/// A new user account as a kind of create (unanswered_create.hpp): the accounts, the account
/// form; the server gives the id.
struct UserAccountCreate {
    using Listed = UserDto;
    static constexpr std::string_view key = "users";
    [[nodiscard]] static const RecordList<UserDto>* list(App& app, const SentCreate&) { return &app.user_accounts; }
    [[nodiscard]] static bool moved_on(App& app, const SentCreate&) { return app.user_account_form.editing_id.has_value(); }
    static void adopt(App& app, const UserDto& made, const SentCreate& c) {
        app.user_account_form.edited.settle(c.edits);
        app.user_account_form.editing_id = made.id;
        fill_user_form(app, made.id, FillMode::KeepEdits);
    }
    [[nodiscard]] static std::vector<std::string> channels() { return {Message::channel_of<SettingsDataLoaded>()}; }
    [[nodiscard]] static Task load(App& app, const SentCreate&) {
        return app.api ? app.within(task_load_settings_data(app.api), Within{}) : Task::none();
    }
};

/// How an account's kept copy is laid over a settings read started before its write.
LayCopy account_lay() { return list_lay<UserDto>(static_cast<const std::tuple<SettingsDataLoaded>*>(nullptr)); }

std::string account_record(const Uuid& id) { return "users:" + id.to_string(); }

Task save_user_account(App& app, SaveUserAccount& x) {
    const Form& f = app.user_account_form;
    // Keyed by the account of the form shown: another account's save goes while this one is out.
    x.id = f.editing_id;
    if (save_blocked(app, x.op())) return Task::none();
    if (settings_blank(f.get("username")) || settings_blank(f.get("display_name"))) {
        app.push_toast(ToastKind::Warning, "Renseignez l'identifiant de connexion et le nom affiché.");
        return Task::none();
    }
    // The account as loaded (from the list, else as it was when the form was filled): what the
    // form does not show, and the fields the user did not touch, go back as loaded.
    const UserDto* loaded = app.user_accounts.find(f.editing_id);
    const auto& snapshot = app.settings_screen->user_account_loaded;
    if (!loaded && f.editing_id && snapshot && snapshot->id == *f.editing_id) loaded = &*snapshot;
    const bool active = app.settings_screen->user_account_active;
    // The account over `base` with the fields typed at the press.
    const auto input_over = [](const UserDto* base, const Form& typed, bool active_typed) {
        UserInput in;
        if (base) {
            in.username = base->username;
            in.displayName = base->displayName;
            in.role = base->role;
            in.active = base->active;
            in.expiresOn = base->expiresOn;
            in.modules = base->modules;
            in.readOnlyModules = base->readOnlyModules;
            in.driverId = base->driverId;
        }
        FormReader r(typed.edited, base != nullptr);
        r.typed("username", typed.get("username"), in.username);
        r.typed("display_name", typed.get("display_name"), in.displayName);
        r.choice("role", typed.get("role"), in.role);
        r.choice("active", active_typed, in.active);
        return in;
    };
    // The account as accepted is the listed one at once (a create joins the list).
    const auto accepted_of = [](const UserDto* base, const UserInput& in, const std::optional<Uuid>& id) {
        UserDto accepted = base ? *base : UserDto{};
        accepted.username = in.username;
        accepted.displayName = in.displayName;
        accepted.role = in.role;
        accepted.active = in.active;
        if (id) accepted.id = *id;
        return accepted;
    };
    UserInput in = input_over(loaded, f, active);
    in.password = trimmed_or_none(f.get("password"));
    // Named before the record moves into the task.
    std::string what = named("Compte", in.username);
    UserDto accepted = accepted_of(loaded, in, f.editing_id);
    // Laid over a settings read started before it: the account as saved, a new one added.
    const auto confirm_of = [](UserDto sent) {
        Confirm confirm = Confirm::patch({Message::channel_of<SettingsDataLoaded>()}, [sent](App& a, const Message& m) {
            UserDto u = sent;
            if (const Uuid* kept = saved_id(m)) u.id = *kept;
            if (u.id.is_nil()) return false;
            a.user_accounts.confirm(u);
            if (auto& snapshot = a.settings_screen->user_account_loaded; snapshot && snapshot->id == u.id) snapshot = u;
            return true;
        });
        if (sent.id.is_nil())
            confirm.made = [sent](const Message& m) {
                RecordCopies out;
                const Uuid* kept = saved_id(m);
                if (!kept) return out;
                UserDto made = sent;
                made.id = *kept;
                out.emplace_back(account_record(made.id), RecordMade{std::move(made), {}});
                return out;
            };
        return std::move(confirm).laid_by(account_lay());
    };
    if (f.editing_id) {
        // An update as pressed, built when it goes over the account's newest copy (its list, the
        // copy its last accepted save left, else the account as the form was filled): only the
        // fields typed come from the form. The password typed goes as pressed.
        const Uuid id = *f.editing_id;
        const std::string record = "users:" + id.to_string();
        Form typed = f;
        wipe_secret(typed.fields["password"]);
        typed.fields.erase("password");
        const std::optional<UserDto> filled = loaded ? std::optional<UserDto>(*loaded) : std::nullopt;
        WriteBuild build = [=, password = in.password](App& a) -> std::optional<BuiltWrite> {
            const UserDto* base = a.record_base<UserDto>(record, a.user_accounts.find(id));
            if (!base && filled) base = &*filled;
            UserInput body = input_over(base, typed, active);
            body.password = password;
            UserDto sent = accepted_of(base, body, id);
            Confirm c = confirm_of(sent).sending(record, sent);
            return BuiltWrite{task_save_user(a.api, std::move(body), id), std::move(c)};
        };
        if (in.password) wipe_secret(*in.password);
        return app.start_write(std::move(build), x.op(),
                               Within{}.form("users").sending(f.edited.sent()).naming(std::move(what)).on_record(record));
    }
    // A new account as pressed; the account an earlier session's create made is written so. What
    // is kept of it in case the session ends holds no password.
    SentCreate create{.body = json_sent_of(in), .edits = f.edited.sent(), .what = what};
    if (auto* members = create.body.get_if<json::Value::Object>()) members->erase("password");
    CreateBuild build = [in, accepted, create, confirm_of, op = OpKey(x.op()), instance = create_form_instance<UserAccountCreate>(app)](
                            App& a, const std::optional<Uuid>& made) mutable -> std::optional<BuiltWrite> {
        if (made) {
            UserDto listed = accepted;
            listed.id = *made;
            // Kept as sent: a settings read started before it is laid with it.
            Confirm c = confirm_of(listed).sending(account_record(*made), listed);
            return BuiltWrite{task_save_user(a.api, in, made), std::move(c)};
        }
        create.listed = listed_ids(a.user_accounts);
        return kept_as_create<UserAccountCreate>(BuiltWrite{task_save_user(a.api, in, std::nullopt), confirm_of(accepted)}, op,
                                                 std::move(create), instance);
    };
    if (in.password) wipe_secret(*in.password);
    return start_create<UserAccountCreate>(app, x.op(), std::move(build),
                                           Within{}.form("users").sending(f.edited.sent()).naming(std::move(what)).on_record(
                                               "users:" + Uuid{}.to_string()));
}

}  // namespace

Task update_settings(App& app, Message m) {
    return m.visit<SettingsMessage>(
        Arms{
            [&](SettingsDataLoaded& x) {
                if (!x.result) return Task::none();
                {
                    std::optional<std::vector<Establishment>> establishments(std::move(x.result->establishments));
                    store_declared<EstablishmentDecl>(app, establishments);
                    std::optional<std::vector<VehicleCategory>> categories(std::move(x.result->vehicle_categories));
                    store_declared<VehicleCategoryDecl>(app, categories);
                }
                app.user_accounts = std::move(x.result->users);
                // A list that did not read tells nothing of a create.
                if (x.result->users_read) tell_unanswered_create<UserAccountCreate>(app);
                fill_user_form(app, app.user_account_form.editing_id, FillMode::KeepEdits);
                app.driver_accounts = std::move(x.result->driver_accounts);
                if (x.result->driver_app_settings) {
                    app.driver_app_settings = Loaded(std::move(*x.result->driver_app_settings));
                    app.driver_app_switches.loaded(app.replies.applying);
                } else {
                    app.driver_app_settings.reset();
                }
                return Task::none();
            },
            [&](SelectSettingsTab& x) {
                app.settings_tab = x.tab;
                // The first visit of the journal loads it; later visits show what is held.
                if (x.tab == SettingsTab::AuditLog && app.audit_entries.empty()) return app.update(LoadAuditLog{});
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
            [&](ChangePassword& x) {
                // The fields were taken by the change in flight.
                if (app.writing(x.op())) return Task::none();
                const std::string& next = app.password_form.get("new");
                if (next != app.password_form.get("confirm") || text::code_point_count(next) < 6) {
                    app.push_toast(ToastKind::Warning, "Les mots de passe ne correspondent pas (6 caractères minimum).");
                    return Task::none();
                }
                if (!app.api) return Task::none();
                std::string current = take_secret(app.password_form, "current");
                std::string chosen = take_secret(app.password_form, "new");
                wipe_secret(app.password_form.fields["confirm"]);
                return app.start_write(task_change_password(app.api, std::move(current), std::move(chosen)), x.op());
            },
            [&](ToggleDriverAppFeature& x) {
                if (app.driver_app_settings && driver_app_switch(x.key)) app.driver_app_switches.mark(x.key, x.value);
                return Task::none();
            },
            [&](SaveDriverAppSettings& x) {
                const std::optional<DriverAppSettings> shown = shown_driver_app_settings(app);
                if (!app.api || !shown) return Task::none();
                // Accepted, the switches as sent are the loaded settings at once.
                Confirm confirm = Confirm::patch({Message::channel_of<SettingsDataLoaded>()},
                                                 [sent = *shown](App& a, const Message&) {
                                                     if (!a.driver_app_settings) return false;
                                                     a.driver_app_settings = Loaded(sent);
                                                     return true;
                                                 });
                return app.start_write(task_save_driver_app_settings(app.api, *shown), x.op(), std::move(confirm),
                                       Within{}.sending(app.driver_app_switches.sent()).on_record("driver-app-settings"));
            },
            [&](EstablishmentsLoaded& x) {
                store_declared<EstablishmentDecl>(app, x.result);
                return Task::none();
            },
            [&](VehicleCategoriesLoaded& x) {
                store_declared<VehicleCategoryDecl>(app, x.result);
                return Task::none();
            },

            [&](SelectEstablishment& x) {
                if (!select_record(app, "establishments", app.establishment_form.editing_id, x.id)) return Task::none();
                fill_declared<EstablishmentDecl>(app, x.id);
                return Task::none();
            },
            [&](EstablishmentFieldChanged& x) {
                edit_declared<EstablishmentDecl>(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](SaveEstablishment&) { return save_declared<EstablishmentDecl>(app); },
            [&](DeleteEstablishment& x) {
                if (!app.api) return Task::none();
                leave_declared<EstablishmentDecl>(app, x.id);
                return delete_record(app, x.op(), "establishments", x.id, "Établissement supprimé");
            },

            [&](SelectVehicleCategory& x) {
                if (!select_record(app, "vehicle-categories", app.vehicle_category_form.editing_id, x.id)) return Task::none();
                fill_declared<VehicleCategoryDecl>(app, x.id);
                return Task::none();
            },
            [&](VehicleCategoryFieldChanged& x) {
                edit_declared<VehicleCategoryDecl>(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](SaveVehicleCategory&) { return save_declared<VehicleCategoryDecl>(app); },
            [&](DeleteVehicleCategory& x) {
                if (!app.api) return Task::none();
                leave_declared<VehicleCategoryDecl>(app, x.id);
                return delete_record(app, x.op(), "vehicle-categories", x.id, "Catégorie supprimée");
            },

            [&](SelectUserAccount& x) {
                if (!select_record(app, "users", app.user_account_form.editing_id, x.id)) return Task::none();
                fill_user_form(app, x.id);
                return Task::none();
            },
            [&](UserAccountFieldChanged& x) {
                if (x.key == "password") set_secret(app.user_account_form, x.key, std::move(x.text));
                else if (x.key == "username" || x.key == "display_name")
                    app.user_account_form.fields[x.key] = std::move(x.text);
                else return Task::none();
                app.user_account_form.edited.mark(x.key);
                return Task::none();
            },
            [&](UserAccountRoleChanged& x) {
                app.user_account_form.fields["role"] = std::move(x.text);
                app.user_account_form.edited.mark("role");
                return Task::none();
            },
            [&](SetUserAccountActive& x) {
                app.settings_screen->user_account_active = x.value;
                app.user_account_form.edited.mark("active");
                return Task::none();
            },
            [&](SaveUserAccount& x) { return save_user_account(app, x); },
            [&](DeleteUserAccount& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                fill_user_form(app, std::nullopt);
                // Accepted, the account leaves the list, and a settings read started before it; after
                // a save of the account still out.
                Confirm gone = Confirm::patch({Message::channel_of<SettingsDataLoaded>()}, [id = x.id](App& a, const Message&) {
                    a.user_accounts.erase(id);
                    return true;
                });
                gone.made = [id = x.id](const Message&) { return RecordCopies{{account_record(id), RecordGone{}}}; };
                return app.start_write(task_delete_user(app.api, x.id), x.op(),
                                       Within{}.on_record(account_record(x.id)).confirming(std::move(gone).laid_by(account_lay())));
            },

            [&](CreateDriverAccounts& x) {
                if (!app.api) return Task::none();
                // The server makes the accounts from the drivers it holds: after their saves still out.
                return app.start_write(task_create_driver_accounts(app.api), x.op(),
                                       Within{}.on_record(every_record_key<DriverDecl>()).naming("Création des comptes conducteurs"));
            },
            [&](ResetDriverAccount& x) {
                if (!app.api) return Task::none();
                // The account's new state only the server knows: its next reset waits for the list read again.
                return app.start_write(task_reset_driver_accounts(app.api, x.id), x.op(),
                                       Confirm::after_read({Message::channel_of<SettingsDataLoaded>()}),
                                       Within{}.on_record("driver-account:" + x.id.to_string()));
            },
            [&](DriverAccountsDone& x) {
                // Its outcome tells and reloads; the issued accounts replace the ones shown.
                if (!x.result) return Task::none();
                app.driver_credentials = std::move(*x.result);
                return Task::none();
            },
            [&](DownloadWelcomeSheets& x) {
                if (!app.api || app.driver_credentials.empty()) return Task::none();
                app.settings_screen->welcome_sheets_asked = true;
                return app.start_write(task_driver_welcome_sheets(app.api, app.driver_credentials), x.op());
            },
            [&](WelcomeSheetsDownloaded& x) {
                if (!x.result) return Task::none();
                // Sheets that arrive after the session ended are not written anywhere.
                if (!app.api) {
                    std::fill(x.result->bytes.begin(), x.result->bytes.end(), std::uint8_t{0});
                    return Task::none();
                }
                return task_export_and_open(std::move(*x.result), app.services.open_external);
            },
        });
}

}  // namespace melvora::app
