#pragma once
/// Request bodies of the running day: an adapted transport plan and the answer to a driver's request.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "api/request.hpp"
#include "json/codec.hpp"

namespace melvora {

/// An adapted transport plan without its identifier and network (keys of `AdaptedTransportPlanDto`).
/// `defaultReason` holds a `CancellationReason` name.
struct AdaptedTransportPlanInput {
    std::string name;
    std::string kind = "Strike";
    std::int32_t coveragePercent = 0;
    std::string defaultReason = "Strike";
    bool billableIfCancelled = false;
    bool paidIfCancelled = false;
    std::optional<std::string> notes;

    static constexpr std::string_view json_name = "AdaptedTransportPlanInput";
    template <class S = AdaptedTransportPlanInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("name", &S::name),
            json::field("kind", &S::kind),
            json::field("coveragePercent", &S::coveragePercent),
            json::field("defaultReason", &S::defaultReason),
            json::field("billableIfCancelled", &S::billableIfCancelled),
            json::field("paidIfCancelled", &S::paidIfCancelled),
            json::field("notes", &S::notes),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const AdaptedTransportPlanInput& body);
    friend bool operator==(const AdaptedTransportPlanInput&, const AdaptedTransportPlanInput&) = default;
};

/// The answer to a leave or duty-swap request.
struct DecisionInput {
    bool accept = false;
    std::optional<std::string> answer;

    static constexpr std::string_view json_name = "DecisionInput";
    template <class S = DecisionInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("accept", &S::accept),
            json::field("answer", &S::answer),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const DecisionInput& body);
    friend bool operator==(const DecisionInput&, const DecisionInput&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::AdaptedTransportPlanInput)
MELVORA_JSON_EXTERN(melvora::DecisionInput)
