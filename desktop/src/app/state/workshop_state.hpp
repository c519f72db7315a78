#pragma once
/// State of the workshop screen beyond the shared members: the work-order form's vehicle and
/// flag (its texts are in `App.work_order_form`).

#include <optional>

#include "util/uuid.hpp"

namespace melvora::app {

struct WorkshopScreenState {
    /// Work-order form: the vehicle concerned, by id, and "Immobilise le véhicule au planning".
    std::optional<Uuid> work_order_vehicle;
    bool work_order_immobilizes = true;
};

}  // namespace melvora::app
