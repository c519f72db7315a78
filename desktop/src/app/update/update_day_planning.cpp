// Network list, day plan, control station and day-planning loads.
#include <algorithm>

#include "app/chrome/layout_update.hpp"
#include "app/message/day_planning.hpp"
#include "app/state/app.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

Task update_day_planning(App& app, Message m) {
    return m.visit<DayPlanningMessage>(
        Arms{
            [&](NetworksLoaded& x) { return update_networks_loaded(app, std::move(x)); },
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
        });
}

}  // namespace melvora::app
