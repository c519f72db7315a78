#pragma once
/// The "Roulements" and "Services agents" screens' own state beyond the fields of `ScreenState`.

#include <optional>
#include <string>

#include "util/uuid.hpp"

namespace melvora::app {

struct RostersScreenState {
    /// A save of the current roster is in flight: the save button waits.
    bool saving = false;
    /// A member changed while a save was in flight: that save's answer sends the roster again
    /// instead of reloading over the change.
    bool save_again = false;
    /// The creation name as typed when the creation was sent; emptied once the server took it.
    std::optional<std::string> creating_name;
    /// The trip group of the crew board last chosen, and its network: reloads keep showing it.
    std::optional<Uuid> crew_pattern;
    std::optional<Uuid> crew_network;
    /// The typed agent services are being sent: the save button waits.
    bool crew_saving = false;

    /// The trip group a crew board load of `network` asks for (none: the server's choice).
    [[nodiscard]] std::optional<Uuid> crew_pattern_of(const std::optional<Uuid>& network) const {
        return network && crew_network == network ? crew_pattern : std::nullopt;
    }
};

}  // namespace melvora::app
