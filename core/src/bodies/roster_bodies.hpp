#pragma once
/// Request bodies of the roster proposal and of the agent services typed on the crew board.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// What a roster proposal may use: the regimes of its duties and a strategy name.
struct RosterProposalInput {
    std::vector<Uuid> patternIds;
    std::optional<std::string> strategy;

    static constexpr std::string_view json_name = "RosterProposalInput";
    template <class S = RosterProposalInput>
    static constexpr auto json_fields() {
        return json::Fields{json::field("patternIds", &S::patternIds), json::field("strategy", &S::strategy)};
    }
    friend bool operator==(const RosterProposalInput&, const RosterProposalInput&) = default;
};

/// The agent service of one trip; no service removes the trip's code.
struct CrewServiceInput {
    Uuid tripId;
    std::optional<std::string> service;

    static constexpr std::string_view json_name = "CrewServiceInput";
    template <class S = CrewServiceInput>
    static constexpr auto json_fields() {
        return json::Fields{json::field("tripId", &S::tripId), json::field("service", &S::service)};
    }
    friend bool operator==(const CrewServiceInput&, const CrewServiceInput&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::RosterProposalInput)
MELVORA_JSON_EXTERN(melvora::CrewServiceInput)
