// Network map: map data, travel-time rules and the network's lines.
#include "app/state/app.hpp"
#include "app/message/map.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

Task update_map(App& app, Message m) {
    return m.visit<MapMessage>(
        Arms{
            [&](NetworkLoaded& x) {
                if (x.key.network != app.selected_network) return Task::none();
                store(app, x.result, app.network_map, OnError::Report);
                return Task::none();
            },
            [&](TravelTimeRulesLoaded& x) {
                if (x.key.network != app.selected_network) return Task::none();
                store(app, x.result, app.travel_time_rules, OnError::Drop);
                return Task::none();
            },
            [&](LinesLoaded& x) {
                if (x.key.network != app.selected_network) return Task::none();
                store(app, x.result, app.lines, OnError::Drop);
                if (!app.graph_line && !app.lines.empty()) {
                    app.graph_line = app.lines.front().id;
                    if (app.screen == Screen::Graph && app.api && app.selected_network)
                        return task_load_line_graph(app.api, *app.selected_network, *app.graph_line, app.selected_date);
                }
                return Task::none();
            },
            no_arm,
        });
}

}  // namespace melvora::app
