#pragma once
/// Replies of the scheduling tasks: record creation, block and duty studies, the battery check,
/// the road matrix, relief places of a trip and roster proposals.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"
#include "records/crew.hpp"
#include "records/scheduling_studies.hpp"
#include "records/staff.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// The reply of a record creation: the id the server gave the record.
struct CreatedId {
    Uuid id;

    static constexpr std::string_view json_name = "CreatedId";
    static constexpr bool json_strict_array = true;
    template <class S = CreatedId>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id).required_key(),
        };
    }
    [[nodiscard]] static json::Result<CreatedId> from_json(json::Reader& r);
    friend bool operator==(const CreatedId&, const CreatedId&) = default;
};

/// The comparison of automatic block building strategies for one regime.
struct BlockCompareResultDto {
    std::int32_t trips = 0;
    std::int32_t peakVehicles = 0;
    std::vector<BlockScenarioDto> scenarios;

    static constexpr std::string_view json_name = "BlockCompareResultDto";
    template <class S = BlockCompareResultDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("trips", &S::trips),
            json::field("peakVehicles", &S::peakVehicles),
            json::field("scenarios", &S::scenarios),
        };
    }
    [[nodiscard]] static json::Result<BlockCompareResultDto> from_json(json::Reader& r);
    friend bool operator==(const BlockCompareResultDto&, const BlockCompareResultDto&) = default;
};

/// The battery simulation of a regime's blocks for one vehicle.
struct EnergyBoardDto {
    std::string vehicle;
    double rangeKm = 0.0;
    double reservePercent = 0.0;
    std::vector<BlockEnergyDto> blocks;

    static constexpr std::string_view json_name = "EnergyBoardDto";
    template <class S = EnergyBoardDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("vehicle", &S::vehicle),
            json::field("rangeKm", &S::rangeKm),
            json::field("reservePercent", &S::reservePercent),
            json::field("blocks", &S::blocks),
        };
    }
    [[nodiscard]] static json::Result<EnergyBoardDto> from_json(json::Reader& r);
    friend bool operator==(const EnergyBoardDto&, const EnergyBoardDto&) = default;
};

/// The outcome of computing the road matrix between termini and depots.
struct RoadMatrixResultDto {
    std::int32_t termini = 0;
    std::int32_t pairs = 0;
    std::int32_t requests = 0;
    std::int32_t failed = 0;
    std::string engine;
    std::string message;

    static constexpr std::string_view json_name = "RoadMatrixResultDto";
    template <class S = RoadMatrixResultDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("termini", &S::termini),
            json::field("pairs", &S::pairs),
            json::field("requests", &S::requests),
            json::field("failed", &S::failed),
            json::field("engine", &S::engine),
            json::field("message", &S::message),
        };
    }
    [[nodiscard]] static json::Result<RoadMatrixResultDto> from_json(json::Reader& r);
    friend bool operator==(const RoadMatrixResultDto&, const RoadMatrixResultDto&) = default;
};

/// The relief places offered along one trip; `current` is the `stop` number of the chosen one.
struct TripReliefDto {
    std::string trip;
    std::optional<std::int32_t> current;
    std::vector<ReliefStopDto> stops;

    static constexpr std::string_view json_name = "TripReliefDto";
    template <class S = TripReliefDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("trip", &S::trip),
            json::field("current", &S::current),
            json::field("stops", &S::stops),
        };
    }
    [[nodiscard]] static json::Result<TripReliefDto> from_json(json::Reader& r);
    friend bool operator==(const TripReliefDto&, const TripReliefDto&) = default;
};

/// The outcome of the automatic duty building.
struct DutyAutoResultDto {
    std::int32_t duties = 0;
    std::int32_t trips = 0;
    std::int32_t splitDuties = 0;
    std::string message;

    static constexpr std::string_view json_name = "DutyAutoResultDto";
    template <class S = DutyAutoResultDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("duties", &S::duties),
            json::field("trips", &S::trips),
            json::field("splitDuties", &S::splitDuties),
            json::field("message", &S::message),
        };
    }
    [[nodiscard]] static json::Result<DutyAutoResultDto> from_json(json::Reader& r);
    friend bool operator==(const DutyAutoResultDto&, const DutyAutoResultDto&) = default;
};

/// The comparison of automatic duty building scenarios for one regime.
struct DutyCompareResultDto {
    std::int32_t trips = 0;
    std::vector<DutyScenarioDto> scenarios;

    static constexpr std::string_view json_name = "DutyCompareResultDto";
    template <class S = DutyCompareResultDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("trips", &S::trips),
            json::field("scenarios", &S::scenarios),
        };
    }
    [[nodiscard]] static json::Result<DutyCompareResultDto> from_json(json::Reader& r);
    friend bool operator==(const DutyCompareResultDto&, const DutyCompareResultDto&) = default;
};

/// A roster grid proposed by the server, with its issue count.
struct RosterProposalDto {
    std::vector<RosterCellDto> cells;
    std::int32_t issues = 0;
    std::string summary;

    static constexpr std::string_view json_name = "RosterProposalDto";
    template <class S = RosterProposalDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("cells", &S::cells),
            json::field("issues", &S::issues),
            json::field("summary", &S::summary),
        };
    }
    [[nodiscard]] static json::Result<RosterProposalDto> from_json(json::Reader& r);
    friend bool operator==(const RosterProposalDto&, const RosterProposalDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::CreatedId)
MELVORA_JSON_EXTERN(melvora::BlockCompareResultDto)
MELVORA_JSON_EXTERN(melvora::EnergyBoardDto)
MELVORA_JSON_EXTERN(melvora::RoadMatrixResultDto)
MELVORA_JSON_EXTERN(melvora::TripReliefDto)
MELVORA_JSON_EXTERN(melvora::DutyAutoResultDto)
MELVORA_JSON_EXTERN(melvora::DutyCompareResultDto)
MELVORA_JSON_EXTERN(melvora::RosterProposalDto)
