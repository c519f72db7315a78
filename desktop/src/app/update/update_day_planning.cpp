// Network list, day plan, control station and day-planning loads.
#include <algorithm>

#include "app/state/app.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

namespace {

Task networks_loaded(App& app, NetworksLoaded& x) {
    if (!x.result) {
        app.handle_api_error(std::move(x.result).error());
        return Task::none();
    }
    app.networks = std::move(*x.result);
    auto known = [&](const Uuid& id) {
        return std::any_of(app.networks.begin(), app.networks.end(), [&](const auto& n) { return n.id == id; });
    };
    if (!app.selected_network || !known(*app.selected_network)) {
        app.selected_network.reset();
        auto last = app.settings.lastNetworks.find(app.settings.server + app.settings.username);
        if (last != app.settings.lastNetworks.end() && known(last->second)) app.selected_network = last->second;
        else if (!app.networks.empty()) app.selected_network = app.networks.front().id;
    }
    if (app.api) app.api->set_network(app.selected_network);
    return app.reload_screen();
}

}  // namespace

Task update_day_planning(App& app, DayPlanningMessage m) {
    return std::visit(
        Arms{
            [&](NetworksLoaded& x) { return networks_loaded(app, x); },
            [&](DayPlanLoaded& x) {
                if (x.key.day != app.selected_date) return Task::none();
                store(app, x.result, app.day_plan, OnError::Report);
                return Task::none();
            },
            [&](AlertsLoaded& x) {
                store(app, x.result, app.alerts, OnError::Drop);
                return Task::none();
            },
            [&](ReplacementsLoaded& x) {
                if (x.result) app.control_replacements[x.segment_id] = std::move(*x.result);
                return Task::none();
            },
            [&](AdaptedPlansLoaded& x) {
                if (x.key.network != app.selected_network) return Task::none();
                store(app, x.result, app.adapted_plans, OnError::Drop);
                return Task::none();
            },
            [&](PlanningItemsLoaded& x) {
                if (x.key.day != app.selected_date) return Task::none();
                store(app, x.result, app.actual_rows, OnError::Drop);
                return Task::none();
            },
            [&](UnavailabilitiesLoaded& x) {
                store(app, x.result, app.unavailabilities, OnError::Drop);
                return Task::none();
            },
            [&](LeaveRequestsLoaded& x) {
                store(app, x.result, app.leave_requests, OnError::Drop);
                return Task::none();
            },
            [&](DriverMessagesLoaded& x) {
                store(app, x.result, app.driver_messages, OnError::Drop);
                return Task::none();
            },
            [&](ExchangesLoaded& x) {
                store(app, x.result, app.exchanges, OnError::Drop);
                return Task::none();
            },
            [&](UnproducedLoaded& x) {
                store(app, x.result, app.unproduced_report, OnError::Drop);
                return Task::none();
            },
            [&](IncidentsLoaded& x) {
                store(app, x.result, app.incidents, OnError::Drop);
                return Task::none();
            },
            [&](SegmentChainsLoaded& x) {
                store(app, x.result, app.segment_chains, OnError::Drop);
                return Task::none();
            },
            no_arm,
        },
        m);
}

}  // namespace melvora::app
