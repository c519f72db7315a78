// Network map: travel-time rules.
#include "app/update/map/travel_times.hpp"

#include "app/state/map_state.hpp"
#include "app/tasks/map_tasks.hpp"
#include "app/update/form_text.hpp"

namespace melvora::app::map_update {

namespace {

/// `base` with the fields edited in `typed` over it; blank takes the usual value.
TravelTimeRulesDto typed_rules(TravelTimeRulesDto rules, const TravelTimeForm& typed, FormReader& r) {
    r = FormReader(typed.edited, true);
    r.choice("mode", typed.mode, rules.mode);
    r.number("percent", "% du temps routier", typed.percent, rules.percentOfMapTime, 110.0);
    r.number("avg_speed", "Vitesse commerciale par défaut (km/h)", typed.avg_speed, rules.averageSpeedKmh, 22.0);
    r.number("max_speed", "Vitesse plafond (km/h)", typed.max_speed, rules.maxSpeedKmh, 50.0);
    return rules;
}

/// The travel-time rules' texts from the loaded rules, over the fields the user did not edit.
void fill_travel_time_texts(App& app, const TravelTimeRulesDto& r) {
    TravelTimeForm& f = app.edit(app.travel_time_form);
    const Refill put(f.edited);
    put("mode", f.mode, r.mode);
    put("percent", f.percent, decimal_text(r.percentOfMapTime, 0));
    put("avg_speed", f.avg_speed, decimal_text(r.averageSpeedKmh, 1));
    put("max_speed", f.max_speed, decimal_text(r.maxSpeedKmh, 0));
}

/// The network's travel-time rules: their saves and recomputations wait for each other.
std::string travel_rules_record(const Uuid& network) { return "travel-time-rules:" + network.to_string(); }

/// The rules as saved: the network's rules at once, shown also while a read of them is on its way
/// (its network shown again), and the copy a rules read started before is laid with.
Confirm confirming_rules(const Uuid& network, const TravelTimeRulesDto& rules) {
    Confirm confirm = Confirm::patch({Message::channel_of<TravelTimeRulesLoaded>()}, [rules](App& app, const Message&) {
        fill_travel_time_texts(app, rules);
        app.map_screen->rules_unavailable = false;
        app.put(app.travel_time_rules, rules);
        return true;
    });
    return std::move(confirm).sending(travel_rules_record(network), rules);
}

bool rules_loaded(App& app) {
    if (app.read(app.travel_time_rules) && !app.map_screen->rules_unavailable) return true;
    app.push_toast(ToastKind::Warning,
                   "Les règles de temps de parcours n'ont pas pu être chargées : rechargez l'écran avant de les enregistrer.");
    return false;
}

/// The rules' newest copy of `network`: as loaded while it is shown, or as its last accepted write
/// left them.
const TravelTimeRulesDto* rules_base(const App& app, const Uuid& network) {
    const std::optional<TravelTimeRulesDto>* held = app.selected_network == network ? app.get(app.travel_time_rules) : nullptr;
    return app.record_base(travel_rules_record(network), held && *held ? &**held : nullptr);
}

/// A write of the rules as pressed: the fields typed, built when it goes over the rules' newest
/// copy (a save or a recomputation accepted while it waited keeps what it sent). When it goes with
/// no copy held (the write it waited for refused while another network is shown), the rules of its
/// press are the newest known. Nothing when a value does not read.
using RulesJob = std::function<WriteJob(App&, const Uuid&, TravelTimeRulesDto)>;
Task start_rules_write(App& app, const OpKey& op, RulesJob job) {
    const Uuid network = *app.selected_network;
    const TravelTimeForm typed = app.read(app.travel_time_form);
    const TravelTimeRulesDto pressed = *rules_base(app, network);
    FormReader r;
    (void)typed_rules(pressed, typed, r);
    if (r.refuse(app, "Valeur illisible, règles non enregistrées")) return Task::none();
    WriteBuild build = [network, typed, pressed, job = std::move(job)](App& a) -> std::optional<BuiltWrite> {
        const TravelTimeRulesDto* base = rules_base(a, network);
        FormReader in;
        TravelTimeRulesDto rules = typed_rules(base ? *base : pressed, typed, in);
        Confirm confirm = confirming_rules(network, rules);
        return BuiltWrite{job(a, network, std::move(rules)), std::move(confirm)};
    };
    const std::string record = travel_rules_record(network);
    return app.start_write(std::move(build), op, map_save_within(app, MapSave::TravelTimeRules).on_record(record));
}

}  // namespace

Task travel_time_rules_loaded(App& app, TravelTimeRulesLoaded& x) {
    if (!x.result) {
        // The rules shown stay, and the refusal is said; none read yet: shown as unavailable, the
        // defaults never go over the server's rules.
        if (!app.read(app.travel_time_rules)) app.map_screen->rules_unavailable = true;
        app.handle_api_error(std::move(x.result).error());
        return Task::none();
    }
    fill_travel_time_texts(app, *x.result);
    app.map_screen->rules_unavailable = false;
    app.put(app.travel_time_rules, std::move(*x.result));
    return Task::none();
}

Task travel_time_rule_field_changed(App& app, TravelTimeRuleFieldChanged& x) {
    if (x.key == "percent") app.edit(app.travel_time_form).percent = std::move(x.text);
    else if (x.key == "avg_speed") app.edit(app.travel_time_form).avg_speed = std::move(x.text);
    else if (x.key == "max_speed") app.edit(app.travel_time_form).max_speed = std::move(x.text);
    else return Task::none();
    app.edit(app.travel_time_form).edited.mark(x.key);
    return Task::none();
}

Task save_travel_time_rules(App& app, SaveTravelTimeRules& x) {
    if (!app.api || !app.selected_network || !rules_loaded(app)) return Task::none();
    // Keyed by the network shown: another network's rules go while these are out.
    x.network = app.selected_network.get();
    return start_rules_write(app, x.op(), [](App& a, const Uuid& network, TravelTimeRulesDto rules) {
        return task_save_travel_time_rules(a.api, network, std::move(rules));
    });
}

Task recompute_travel_times(App& app, RecomputeTravelTimes& x) {
    if (!app.api || !app.selected_network || !rules_loaded(app)) return Task::none();
    x.network = app.selected_network.get();
    const bool overwrite = app.read(app.travel_time_form).overwrite_imported_times;
    return start_rules_write(app, x.op(), [overwrite](App& a, const Uuid& network, TravelTimeRulesDto rules) {
        return task_recompute_travel_times(a.api, network, std::move(rules), overwrite);
    });
}

}  // namespace melvora::app::map_update
