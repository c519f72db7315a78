#pragma once
/// State of the workshop screen beyond the shared members: the work-order form's vehicle and
/// flag (its texts are in `App.work_order_form`), the forms' generations and the stock refill.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/message/workshop.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

struct WorkshopScreenState {
    /// Work-order form: the vehicle concerned, by id, and "Immobilise le véhicule au planning".
    std::optional<Uuid> work_order_vehicle;
    bool work_order_immobilizes = true;

    /// Counts the fills of each form, by `WorkshopForm`: a save's reply adopts its id only into
    /// the form it was sent from, still holding what it was filled with.
    std::array<std::uint64_t, 4> generations{};
    std::uint64_t& generation(WorkshopForm form) { return generations[static_cast<std::size_t>(form)]; }

    /// A receipt or count was accepted for this part: the next workshop load refills the part
    /// form's stock from the reloaded part.
    std::optional<Uuid> refill_stock_for;
};

}  // namespace melvora::app
