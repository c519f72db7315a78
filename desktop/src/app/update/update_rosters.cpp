// Rosters and agent services.
#include "app/state/app.hpp"
#include "app/message/rosters.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

Task update_rosters(App& app, Message m) {
    return m.visit<RostersMessage>(
        Arms{
            [&](RostersLoaded& x) {
                if (x.key.network != app.selected_network) return Task::none();
                app.loading = false;
                if (!x.result) return Task::none();
                app.rosters = std::move(x.result->first);
                app.duty_summaries = std::move(x.result->second);
                return Task::none();
            },
            [&](CrewPatternsLoaded& x) {
                if (x.key.network != app.selected_network) return Task::none();
                store(app, x.result, app.crew_board, OnError::Report);
                return Task::none();
            },
            no_arm,
        });
}

}  // namespace melvora::app
