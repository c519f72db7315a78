// Network map: travel-time rules.
#include "app/update/map/travel_times.hpp"

#include "app/state/map_state.hpp"
#include "app/tasks/map_tasks.hpp"
#include "app/update/form_text.hpp"

namespace melvora::app::map_update {

namespace {

/// The loaded rules with the fields edited in the form over them; blank takes the usual value.
TravelTimeRulesDto typed_rules(const App& app, FormReader& r) {
    TravelTimeRulesDto rules = *app.read(app.travel_time_rules);
    const TravelTimeForm& f = app.read(app.travel_time_form);
    r = FormReader(f.edited, true);
    r.choice("mode", f.mode, rules.mode);
    r.number("percent", "% du temps routier", f.percent, rules.percentOfMapTime, 110.0);
    r.number("avg_speed", "Vitesse commerciale par défaut (km/h)", f.avg_speed, rules.averageSpeedKmh, 22.0);
    r.number("max_speed", "Vitesse plafond (km/h)", f.max_speed, rules.maxSpeedKmh, 50.0);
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

/// The rules as saved: the loaded rules at once, and the copy a rules read started before is
/// laid with.
Confirm confirming_rules(const Uuid& network, const TravelTimeRulesDto& rules) {
    Confirm confirm = Confirm::patch({Message::channel_of<TravelTimeRulesLoaded>()}, [rules](App& app, const Message&) {
        if (!app.read(app.travel_time_rules)) return false;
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
    FormReader r;
    TravelTimeRulesDto rules = typed_rules(app, r);
    if (r.refuse(app, "Valeur illisible, règles non enregistrées")) return Task::none();
    Confirm confirm = confirming_rules(*app.selected_network, rules);
    const std::string record = travel_rules_record(*app.selected_network);
    return app.start_write(task_save_travel_time_rules(app.api, *app.selected_network, std::move(rules)), x.op(),
                           std::move(confirm), map_save_within(app, MapSave::TravelTimeRules).on_record(record));
}

Task recompute_travel_times(App& app, RecomputeTravelTimes& x) {
    if (!app.api || !app.selected_network || !rules_loaded(app)) return Task::none();
    FormReader r;
    TravelTimeRulesDto rules = typed_rules(app, r);
    if (r.refuse(app, "Valeur illisible, règles non enregistrées")) return Task::none();
    Confirm confirm = confirming_rules(*app.selected_network, rules);
    const bool overwrite = app.edit(app.travel_time_form).overwrite_imported_times;
    const std::string record = travel_rules_record(*app.selected_network);
    return app.start_write(task_recompute_travel_times(app.api, *app.selected_network, std::move(rules), overwrite),
                           x.op(), std::move(confirm), map_save_within(app, MapSave::TravelTimeRules).on_record(record));
}

}  // namespace melvora::app::map_update
