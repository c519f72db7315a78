// Timetable graph: the offer audit, the track report and the costing.
#include "app/update/graph/loads.hpp"

#include "app/tasks/graph_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/load_helpers.hpp"

namespace melvora::app::graph_update {

// Asking and receiving are separate steps here: a loader returns a task wrapped by app.within with
// the scopes its answer belongs to, and a *_loaded handler later reports the error or stores the
// result in App. Without an api or a selected network, the loaders return Task::none() and send
// nothing.
Task run_offer_audit(App& app) {
    if (!app.api || !app.selected_network) return Task::none();
    return app.within(task_offer_audit(app.api, *app.selected_network, audit_input(app.period_year, app.selected_date)),
                      Within{}.in(Scope::Network | Scope::Year));
}

Task offer_audit_loaded(App& app, OfferAuditLoaded& x) {
    if (!x.result) {
        app.handle_api_error(std::move(x.result).error());
        return Task::none();
    }
    // r refers into x.result, so the toast has to be built before the report is moved out below.
    const OfferAuditReportDto& r = *x.result;
    app.push_toast(r.isClean ? ToastKind::Success : ToastKind::Warning,
                   "Audit 365 j : " + std::to_string(r.totalInconsistencies) + " incohérence(s) sur " +
                       std::to_string(r.totalDays) + " jours");
    app.put(app.offer_audit, std::move(*x.result));
    return Task::none();
}

// Scoped by day rather than year, because the report is requested for selected_date.
Task load_track_report(App& app) {
    if (!app.api || !app.selected_network) return Task::none();
    return app.within(task_load_track_report(app.api, *app.selected_network, app.selected_date),
                      Within{}.in(Scope::Network | Scope::Day));
}

Task track_report_loaded(App& app, TrackReportLoaded& x) {
    if (!x.result) {
        app.handle_api_error(std::move(x.result).error());
        // Returning here leaves the previously stored track report in place.
        return Task::none();
    }
    app.put(app.track_report, std::move(*x.result));
    return Task::none();
}

// Keeps the text exactly as typed, with no parsing or range check, so a half-typed number is held
// as it stands. An unknown key changes nothing.
Task costing_field_changed(App& app, CostingFieldChanged& x) {
    if (x.key == "comm_km") app.costing_comm_km = std::move(x.text);
    else if (x.key == "hlp_km") app.costing_hlp_km = std::move(x.text);
    else if (x.key == "driver_h") app.costing_driver_h = std::move(x.text);
    else if (x.key == "veh_year") app.costing_veh_year = std::move(x.text);
    else if (x.key == "tolls_day") app.costing_tolls_day = std::move(x.text);
    return Task::none();
}

Task load_costing_data(App& app) {
    if (!app.api || !app.selected_network) return Task::none();
    const Uuid net = *app.selected_network;
    std::vector<Task> loads;
    // The year's audit whatever the day; the boards of the working day whatever the year.
    loads.push_back(app.within(task_offer_audit(app.api, net, audit_input(app.period_year, app.selected_date)),
                               Within{}.in(Scope::Network | Scope::Year)));
    loads.push_back(app.within(task_load_costing_boards(app.api, net, app.selected_date), Within{}.in(GraphScreenState::kCostingBoardScopes)));
    return Task::batch(std::move(loads));
}

// Blocks and duties carry separate results: both store calls run, so a failure in one does not
// keep the other from being handled.
Task costing_boards_loaded(App& app, CostingBoardsLoaded& x) {
    GraphScreenState& g = *app.graph_screen;
    store(app, x.blocks, app.edit(g.costing_blocks), OnError::Report);
    store(app, x.duties, app.edit(g.costing_duties), OnError::Report);
    return Task::none();
}

}  // namespace melvora::app::graph_update
