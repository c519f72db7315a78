// Driver duties.
#include "app/state/app.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

Task update_duties(App& app, DutiesMessage m) {
    return std::visit(
        Arms{
            [&](DriverDutiesLoaded& x) {
                if (x.key.network != app.selected_network || x.key.day != app.selected_date ||
                    x.key.pattern != app.duty_pattern)
                    return Task::none();
                store(app, x.result, app.duty_board, OnError::Report);
                return Task::none();
            },
            no_arm,
        },
        m);
}

}  // namespace melvora::app
