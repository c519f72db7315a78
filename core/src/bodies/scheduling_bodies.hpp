#pragma once
/// Request bodies of scheduling: duties and blocks as edited, automatic building, rosters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/request.hpp"
#include "json/codec.hpp"
#include "records/staff.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// `BlockStrategy` names, as the block screens show them.
inline constexpr std::string_view kBlockStrategies[] = {"Balanced", "Economic", "Social", "MinDeadhead"};
/// `DutyStrategy` names, as the duty screens show them.
inline constexpr std::string_view kDutyStrategies[] = {"NoSplit", "Balanced", "Economic", "Social"};

/// The editable part of a driver duty (keys of `DutyDto`).
struct DutyInput {
    Uuid servicePatternId;
    std::optional<std::string> code;
    std::optional<std::string> notes;

    static constexpr std::string_view json_name = "DutyInput";
    template <class S = DutyInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("servicePatternId", &S::servicePatternId),
            json::field("code", &S::code),
            json::field("notes", &S::notes),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const DutyInput& body);
    friend bool operator==(const DutyInput&, const DutyInput&) = default;
};

/// The editable part of a vehicle block (keys of `VehicleBlockDto`); an absent list of forced
/// depot returns is left out.
struct VehicleBlockInput {
    Uuid servicePatternId;
    std::optional<std::string> code;
    std::optional<Uuid> depotStopId;
    std::optional<std::string> notes;
    std::optional<Uuid> categoryId;
    std::optional<std::int32_t> units;
    std::optional<std::vector<Uuid>> forcedDepotReturnAfterTripIds;

    static constexpr std::string_view json_name = "VehicleBlockInput";
    template <class S = VehicleBlockInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("servicePatternId", &S::servicePatternId),
            json::field("code", &S::code),
            json::field("depotStopId", &S::depotStopId),
            json::field("notes", &S::notes),
            json::field("categoryId", &S::categoryId),
            json::field("units", &S::units),
            json::field("forcedDepotReturnAfterTripIds", &S::forcedDepotReturnAfterTripIds).left_out_when_absent(),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const VehicleBlockInput& body);
    friend bool operator==(const VehicleBlockInput&, const VehicleBlockInput&) = default;
};

/// A request to build (or compare ways of building) the duties of a regime. `strategy` is a
/// `DutyStrategy` name.
struct DutyAutoInput {
    Uuid servicePatternId;
    bool allowSplit = false;
    std::optional<std::string> strategy;

    static constexpr std::string_view json_name = "DutyAutoInput";
    template <class S = DutyAutoInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("servicePatternId", &S::servicePatternId),
            json::field("allowSplit", &S::allowSplit),
            json::field("strategy", &S::strategy),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const DutyAutoInput& body);
    friend bool operator==(const DutyAutoInput&, const DutyAutoInput&) = default;
};

/// A request to build (or compare ways of building) the blocks of a regime. `strategy` is a
/// `BlockStrategy` name; an absent `lineIds` is null, unlike an empty one.
struct BlockAutoInput {
    Uuid servicePatternId;
    std::int32_t minLayoverSeconds = 0;
    std::optional<Uuid> depotStopId;
    std::optional<std::vector<Uuid>> lineIds;
    std::optional<Uuid> batteryVehicleId;
    std::optional<std::string> strategy;

    static constexpr std::string_view json_name = "BlockAutoInput";
    template <class S = BlockAutoInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("servicePatternId", &S::servicePatternId),
            json::field("minLayoverSeconds", &S::minLayoverSeconds),
            json::field("depotStopId", &S::depotStopId),
            json::field("lineIds", &S::lineIds),
            json::field("batteryVehicleId", &S::batteryVehicleId),
            json::field("strategy", &S::strategy),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const BlockAutoInput& body);
    friend bool operator==(const BlockAutoInput&, const BlockAutoInput&) = default;
};

/// A cyclic roster without its identifier and what the server computes (keys of `RosterDto`).
/// `cells` holds the grid week by week, Monday to Sunday: week w, weekday d is element w × 7 + d.
struct RosterInput {
    Uuid networkId;
    std::string name;
    Date startDate;
    std::int32_t weekCount = 0;
    std::optional<std::vector<RosterCellDto>> cells;
    std::optional<std::vector<RosterMemberDto>> members;

    static constexpr std::string_view json_name = "RosterInput";
    template <class S = RosterInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("networkId", &S::networkId),
            json::field("name", &S::name),
            json::field("startDate", &S::startDate),
            json::field("weekCount", &S::weekCount),
            json::field("cells", &S::cells),
            json::field("members", &S::members),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const RosterInput& body);
    friend bool operator==(const RosterInput&, const RosterInput&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::DutyInput)
MELVORA_JSON_EXTERN(melvora::VehicleBlockInput)
MELVORA_JSON_EXTERN(melvora::DutyAutoInput)
MELVORA_JSON_EXTERN(melvora::BlockAutoInput)
MELVORA_JSON_EXTERN(melvora::RosterInput)
