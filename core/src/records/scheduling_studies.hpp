#pragma once
/// Records of the server's scheduling studies: scenarios of automatic block and duty building,
/// and the battery simulation of blocks.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// One variant of automatic vehicle-block building. `strategy` holds a `BlockStrategy` name as sent.
struct BlockScenarioDto {
    std::string strategy;
    std::string label;
    std::string description;
    std::int32_t blocks = 0;
    double deadheadKm = 0.0;
    std::int32_t deadheadMinutes = 0;
    std::int32_t averageLayoverMinutes = 0;
    std::int32_t tightLinks = 0;
    std::int32_t peakVehicles = 0;
    std::string highlight;

    static constexpr std::string_view json_name = "BlockScenarioDto";
    template <class S = BlockScenarioDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("strategy", &S::strategy),
            json::field("label", &S::label),
            json::field("description", &S::description),
            json::field("blocks", &S::blocks),
            json::field("deadheadKm", &S::deadheadKm),
            json::field("deadheadMinutes", &S::deadheadMinutes),
            json::field("averageLayoverMinutes", &S::averageLayoverMinutes),
            json::field("tightLinks", &S::tightLinks),
            json::field("peakVehicles", &S::peakVehicles),
            json::field("highlight", &S::highlight),
        };
    }
    /// Reads the whole list of scenarios.
    [[nodiscard]] static json::Result<std::vector<BlockScenarioDto>> from_json(json::Reader& r);
    friend bool operator==(const BlockScenarioDto&, const BlockScenarioDto&) = default;
};

/// One variant of automatic driver-duty building. `strategy` holds a `DutyStrategy` name as sent.
struct DutyScenarioDto {
    std::string strategy;
    std::string label;
    std::string description;
    std::int32_t duties = 0;
    std::int32_t splitDuties = 0;
    std::int32_t averageWorkSeconds = 0;
    std::int32_t averageAmplitudeSeconds = 0;
    std::int32_t maxAmplitudeSeconds = 0;
    std::int32_t drivingEfficiencyPercent = 0;
    std::int32_t reliefCount = 0;
    std::int32_t errors = 0;
    std::string highlight;

    static constexpr std::string_view json_name = "DutyScenarioDto";
    template <class S = DutyScenarioDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("strategy", &S::strategy),
            json::field("label", &S::label),
            json::field("description", &S::description),
            json::field("duties", &S::duties),
            json::field("splitDuties", &S::splitDuties),
            json::field("averageWorkSeconds", &S::averageWorkSeconds),
            json::field("averageAmplitudeSeconds", &S::averageAmplitudeSeconds),
            json::field("maxAmplitudeSeconds", &S::maxAmplitudeSeconds),
            json::field("drivingEfficiencyPercent", &S::drivingEfficiencyPercent),
            json::field("reliefCount", &S::reliefCount),
            json::field("errors", &S::errors),
            json::field("highlight", &S::highlight),
        };
    }
    /// Reads the whole list of scenarios.
    [[nodiscard]] static json::Result<std::vector<DutyScenarioDto>> from_json(json::Reader& r);
    friend bool operator==(const DutyScenarioDto&, const DutyScenarioDto&) = default;
};

/// The battery simulation of one vehicle block; percentages held unbounded.
struct BlockEnergyDto {
    Uuid blockId;
    double km = 0.0;
    double lowestPercent = 0.0;
    std::int32_t lowestAt = 0;
    std::string lowestPlace;
    double endPercent = 0.0;
    std::int32_t chargedSeconds = 0;
    bool holds = false;
    std::int32_t depotReturns = 0;

    static constexpr std::string_view json_name = "BlockEnergyDto";
    template <class S = BlockEnergyDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("blockId", &S::blockId),
            json::field("km", &S::km),
            json::field("lowestPercent", &S::lowestPercent),
            json::field("lowestAt", &S::lowestAt),
            json::field("lowestPlace", &S::lowestPlace),
            json::field("endPercent", &S::endPercent),
            json::field("chargedSeconds", &S::chargedSeconds),
            json::field("holds", &S::holds),
            json::field("depotReturns", &S::depotReturns),
        };
    }
    /// Reads the whole list of simulated blocks.
    [[nodiscard]] static json::Result<std::vector<BlockEnergyDto>> from_json(json::Reader& r);
    friend bool operator==(const BlockEnergyDto&, const BlockEnergyDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::BlockScenarioDto)
MELVORA_JSON_EXTERN(melvora::DutyScenarioDto)
MELVORA_JSON_EXTERN(melvora::BlockEnergyDto)
