#pragma once
/// The new-record forms of the record screens that depend on the working day and the loaded
/// lists: the start-up form, "Nouveau …" and the form left after a delete are all these.

#include "app/state/app.hpp"

namespace melvora::app {

/// Status "Draft", the working day for the trip and the return, 08:00–09:30 and 17:00–18:30,
/// VAT "10", 50 passengers, 1 vehicle, the first listed customer.
[[nodiscard]] Form new_quote_form(const App& app);
/// The working day as start, billing "PerService", VAT "10.0", 30 days, the first listed customer.
[[nodiscard]] Form new_contract_form(const App& app);

}  // namespace melvora::app
