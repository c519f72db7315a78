// Driver duties.
#include "app/state/app.hpp"
#include "app/message/duties.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

Task update_duties(App& app, Message m) {
    return m.visit<DutiesMessage>(
        Arms{
            [&](DriverDutiesLoaded& x) {
                if (x.key.network != app.selected_network || x.key.day != app.selected_date ||
                    x.key.pattern != app.duty_pattern)
                    return Task::none();
                store(app, x.result, app.duty_board, OnError::Report);
                return Task::none();
            },
            no_arm,
        });
}

}  // namespace melvora::app
