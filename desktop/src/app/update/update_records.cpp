// Business records: drivers, vehicles, customers, subcontractors, segments, contracts, quotes,
// invoices.
#include "app/state/app.hpp"
#include "app/message/records.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

Task update_records(App& app, Message m) {
    return m.visit<RecordsMessage>(
        Arms{
            [&](DriversLoaded& x) { store(app, x.result, app.drivers, OnError::Drop); return Task::none(); },
            [&](VehiclesLoaded& x) { store(app, x.result, app.vehicles, OnError::Drop); return Task::none(); },
            [&](CustomersLoaded& x) { store(app, x.result, app.customers, OnError::Drop); return Task::none(); },
            [&](SegmentsLoaded& x) { store(app, x.result, app.segments, OnError::Drop); return Task::none(); },
            [&](ContractsLoaded& x) { store(app, x.result, app.contracts, OnError::Drop); return Task::none(); },
            [&](QuotesLoaded& x) { store(app, x.result, app.quotes, OnError::Drop); return Task::none(); },
            [&](InvoicesLoaded& x) { store(app, x.result, app.invoices, OnError::Drop); return Task::none(); },
            [&](SubcontractorsLoaded& x) {
                app.loading = false;
                if (!x.result) return Task::none();
                app.subcontractors = std::move(x.result->subcontractors);
                app.subcontracting_statement = std::move(x.result->statement);
                return Task::none();
            },
            no_arm,
        });
}

}  // namespace melvora::app
