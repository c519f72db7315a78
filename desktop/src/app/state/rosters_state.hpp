#pragma once
/// The "Roulements" and "Services agents" screens' own state beyond the fields of `ScreenState`.

#include <optional>
#include <string>

#include "util/uuid.hpp"

namespace melvora::app {

/// The writes of the current roster's grid and of the typed agent services.
inline constexpr const char* kRosterSave = "rosters.save";
inline constexpr const char* kCrewSave = "crews.save";

struct RostersScreenState {
    /// A member changed while the roster's save was in flight: that save's answer sends it again
    /// instead of reloading over the change.
    bool save_again = false;
    /// The creation name as typed when the creation was sent; emptied once the server took it.
    std::optional<std::string> creating_name;
    /// The trip group of the crew board last chosen, and its network: reloads keep showing it.
    std::optional<Uuid> crew_pattern;
    std::optional<Uuid> crew_network;

    /// The trip group a crew board load of `network` asks for (none: the server's choice).
    [[nodiscard]] std::optional<Uuid> crew_pattern_of(const std::optional<Uuid>& network) const {
        return network && crew_network == network ? crew_pattern : std::nullopt;
    }
};

}  // namespace melvora::app
