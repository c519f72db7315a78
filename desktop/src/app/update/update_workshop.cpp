// Workshop: work orders, maintenance plans, vehicle checks, parts stock.
#include "app/state/app.hpp"
#include "app/message/workshop.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

Task update_workshop(App& app, Message m) {
    return m.visit<WorkshopMessage>(
        Arms{
            [&](WorkshopLoaded& x) {
                app.loading = false;
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                app.work_orders = std::move(x.result->work_orders);
                app.workshop_lists = std::move(*x.result);
                app.workshop_lists.work_orders.clear();
                return Task::none();
            },
            [&](VehicleChecksLoaded& x) { store(app, x.result, app.vehicle_checks, OnError::Drop); return Task::none(); },
            [&](MaintenancePlansLoaded& x) {
                store(app, x.result, app.maintenance_plans, OnError::Drop);
                return Task::none();
            },
            [&](CheckListLoaded& x) { store(app, x.result, app.check_list, OnError::Drop); return Task::none(); },
            no_arm,
        });
}

}  // namespace melvora::app
