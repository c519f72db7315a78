// Timetable graph.
#include "app/state/app.hpp"
#include "app/message/graph.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

Task update_graph(App& app, Message m) {
    return m.visit<GraphMessage>(
        Arms{
            [&](LineGraphLoaded& x) {
                if (x.key.network != app.selected_network || x.key.line != app.graph_line ||
                    x.key.day != app.selected_date)
                    return Task::none();
                store(app, x.result, app.line_graph, OnError::Report);
                return Task::none();
            },
            no_arm,
        });
}

}  // namespace melvora::app
