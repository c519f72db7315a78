#pragma once
/// State of the vehicle-block and driver-duty screens beyond the shared members.

#include <optional>

#include "util/uuid.hpp"

namespace melvora::app {

struct BlocksScreenState {
    /// The regime whose blocks `block_scenarios` compares: "Appliquer" rebuilds that one.
    std::optional<Uuid> block_scenarios_regime;
    /// The regime whose duties `duty_scenarios` compares.
    std::optional<Uuid> duty_scenarios_regime;
};

}  // namespace melvora::app
