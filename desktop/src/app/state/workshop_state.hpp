#pragma once
/// State of the workshop screen beyond the shared members: the work-order form's vehicle and
/// flag (its texts are in `App.work_order_form`), the forms' generation and the stock refill.

#include <cstdint>
#include <optional>

#include "app/message/workshop.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

/// The write key of a form's save: one at a time, its button waits for the answer.
[[nodiscard]] constexpr const char* workshop_save_key(WorkshopForm f) {
    switch (f) {
        case WorkshopForm::WorkOrder: return "work-orders.save";
        case WorkshopForm::MaintenancePlan: return "maintenance-plans.save";
        case WorkshopForm::Part: return "parts.save";
        case WorkshopForm::CheckList: return "check-list.save";
    }
    return "workshop.save";
}

struct WorkshopScreenState {
    /// Work-order form: the vehicle concerned, by id, and "Immobilise le véhicule au planning".
    std::optional<Uuid> work_order_vehicle;
    bool work_order_immobilizes = true;

    /// Counts the forms filled or emptied: a save's reply adopts its id only into the form it
    /// was sent from.
    std::uint64_t generation = 0;

    /// A receipt or count was accepted for this part: the next workshop load refills the part
    /// form's stock from the reloaded part.
    std::optional<Uuid> refill_stock_for;
};

}  // namespace melvora::app
