// The steps of `App` that use the update step's forms and rules: the screens' start values and
// the end of a session.

#include <algorithm>
#include <string>
#include <vector>

#include "app/state/app.hpp"
#include "app/state/settings_state.hpp"
#include "app/tasks/settings_tasks.hpp"
#include "app/update/declared_forms.hpp"
#include "app/update/record_forms.hpp"
#include "app/update/rosters/roster_rules.hpp"
#include "util/log.hpp"
#include "util/secret.hpp"

namespace melvora::app {

void App::init_screens() {
    const std::string today = format_form_date(selected_date);
    pta_form = Form{{{"coverage", "70"}}, std::nullopt};
    unavailability_form = Form{{{"kind", "Leave"}, {"start", today}, {"end", today}}, std::nullopt};
    contract_form = new_contract_form(*this);
    quote_form = new_quote_form(*this);
    work_order_form =
        Form{{{"kind", "Repair"}, {"status", "Planned"}, {"start_date", today}, {"immobilizes", "1"}}, std::nullopt};
    user_account_form = Form{{{"role", "Operator"}}, std::nullopt};
    password_form = Form{};
    adoption_date_text = today;
}

namespace {

/// The writes kept for a busy record, which the session's end leaves unsent: "Conducteur
/// « DUPONT Jean », Voiture"; empty for none.
std::string unsent_writes(App& app) {
    std::vector<std::string> names;
    for (const WaitingWrite& w : app.replies.waiting)
        if (std::find(names.begin(), names.end(), w.name) == names.end()) names.push_back(w.name);
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

void App::end_session() {
    // The reason is the text the login card shows; a logout has none.
    log(LogLevel::Info, "melvora_desktop", login_error ? "session ended: " + *login_error : "session ended");
    api.reset();
    // What only a write of this session would have sent goes with it, and says so.
    forget_unconfirmed_members(*this);
    // Writes waiting for their record are not sent: the user is told which.
    if (const std::string unsent = unsent_writes(*this); !unsent.empty())
        push_toast(ToastKind::Warning, "Non envoyé, la session a pris fin : " + unsent);
    // No reply of this session is applied any more; its writes are over, and so is a login on its way.
    close_session_replies();
    login_in_progress = false;
    user.reset();
    operator_name.reset();
    server_control.reset();
    live_people.clear();
    session_conflict.reset();
    // The next session's server may send its tiles from elsewhere.
    map_config.reset();
    map_config_known = false;
    tile_cache = {};
    // Secrets go with the session.
    wipe_secret(login_password);
    for (auto& [key, text] : password_form.fields) wipe_secret(text);
    if (auto it = user_account_form.fields.find("password"); it != user_account_form.fields.end()) {
        it->second.assign(it->second.size(), '\0');
        it->second.clear();
    }
    driver_credentials.clear();
    if (settings_screen->welcome_sheets_asked) {
        if (auto why = discard_welcome_sheets()) log(LogLevel::Warn, "melvora_desktop", "welcome sheets kept: " + *why);
    }
    pending_confirmation.reset();
}

}  // namespace melvora::app
