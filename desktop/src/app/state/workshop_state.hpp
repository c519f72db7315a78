#pragma once
/// State of the workshop screen beyond the shared members: the work-order form's vehicle and
/// flag (its texts are in `App.work_order_form`), the saves in flight and the stock refill.

#include <cstdint>
#include <optional>
#include <set>

#include "app/message/workshop.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

struct WorkshopScreenState {
    /// Work-order form: the vehicle concerned, by id, and "Immobilise le véhicule au planning".
    std::optional<Uuid> work_order_vehicle;
    bool work_order_immobilizes = true;

    /// Forms whose save is on its way; their save buttons wait.
    std::set<WorkshopForm> saving;
    [[nodiscard]] bool busy(WorkshopForm f) const { return saving.contains(f); }

    /// Counts the forms filled or emptied: a save's reply adopts its id only into the form it
    /// was sent from.
    std::uint64_t generation = 0;

    /// A receipt or count was accepted for this part: the next workshop load refills the part
    /// form's stock from the reloaded part.
    std::optional<Uuid> refill_stock_for;
};

}  // namespace melvora::app
