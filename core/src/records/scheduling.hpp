#pragma once
/// Records of vehicle blocks and driver duties: their trips and links, the blocks with their
/// depots, the duties with their findings and steps.
///
/// Times are signed seconds after midnight of the operating day and durations whole seconds, all
/// held as received.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// A trip inside a block or a duty, or one not placed yet.
struct BlockTripDto {
    Uuid id;
    std::string code;
    Uuid servicePatternId;
    std::string line;
    std::optional<std::string> lineColor;
    std::optional<std::string> lineTextColor;
    std::string routeName;
    std::int32_t start = 0;
    std::int32_t end = 0;
    Uuid fromStopId;
    Uuid toStopId;
    std::string fromStop;
    std::string toStop;
    std::optional<std::string> group;

    static constexpr std::string_view json_name = "BlockTripDto";
    template <class S = BlockTripDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("servicePatternId", &S::servicePatternId),
            json::field("line", &S::line),
            json::field("lineColor", &S::lineColor),
            json::field("lineTextColor", &S::lineTextColor),
            json::field("routeName", &S::routeName),
            json::field("start", &S::start),
            json::field("end", &S::end),
            json::field("fromStopId", &S::fromStopId),
            json::field("toStopId", &S::toStopId),
            json::field("fromStop", &S::fromStop),
            json::field("toStop", &S::toStop),
            json::field("group", &S::group),
        };
    }
    /// Reads the whole list of trips.
    [[nodiscard]] static json::Result<std::vector<BlockTripDto>> from_json(json::Reader& r);
    friend bool operator==(const BlockTripDto&, const BlockTripDto&) = default;
};

/// The connection from trip i to trip i + 1 of a block or duty; durations in seconds.
struct BlockLinkDto {
    std::int32_t gap = 0;
    std::int32_t deadhead = 0;
    std::int32_t layover = 0;
    std::optional<std::string> issue;
    bool forcedDepotReturn = false;

    static constexpr std::string_view json_name = "BlockLinkDto";
    template <class S = BlockLinkDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("gap", &S::gap),
            json::field("deadhead", &S::deadhead),
            json::field("layover", &S::layover),
            json::field("issue", &S::issue),
            json::field("forcedDepotReturn", &S::forcedDepotReturn),
        };
    }
    /// Reads the whole list of links.
    [[nodiscard]] static json::Result<std::vector<BlockLinkDto>> from_json(json::Reader& r);
    friend bool operator==(const BlockLinkDto&, const BlockLinkDto&) = default;
};

/// Short label of a link problem code ("Overlap" → "Chevauch.", ...); any other code as received.
std::string_view link_issue_short_label(std::string_view code);

/// One vehicle block of the block board.
struct VehicleBlockDto {
    Uuid id;
    std::string code;
    Uuid servicePatternId;
    std::string patternName;
    std::optional<Uuid> depotStopId;
    std::optional<std::string> depotName;
    std::optional<std::string> notes;
    std::vector<BlockTripDto> trips;
    std::vector<BlockLinkDto> links;
    std::int32_t pullOut = 0;
    std::int32_t pullIn = 0;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t commercialSeconds = 0;
    std::int32_t deadheadSeconds = 0;
    std::int32_t layoverSeconds = 0;
    double commercialKm = 0.0;
    double deadheadKm = 0.0;
    std::int32_t issues = 0;
    std::int32_t warnings = 0;
    std::optional<Uuid> categoryId;
    std::optional<std::int32_t> units;
    std::vector<Uuid> forcedDepotReturnAfterTripIds;

    static constexpr std::string_view json_name = "VehicleBlockDto";
    template <class S = VehicleBlockDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("servicePatternId", &S::servicePatternId),
            json::field("patternName", &S::patternName),
            json::field("depotStopId", &S::depotStopId),
            json::field("depotName", &S::depotName),
            json::field("notes", &S::notes),
            json::field("trips", &S::trips),
            json::field("links", &S::links),
            json::field("pullOut", &S::pullOut),
            json::field("pullIn", &S::pullIn),
            json::field("start", &S::start),
            json::field("end", &S::end),
            json::field("commercialSeconds", &S::commercialSeconds),
            json::field("deadheadSeconds", &S::deadheadSeconds),
            json::field("layoverSeconds", &S::layoverSeconds),
            json::field("commercialKm", &S::commercialKm),
            json::field("deadheadKm", &S::deadheadKm),
            json::field("issues", &S::issues),
            json::field("warnings", &S::warnings),
            json::field("categoryId", &S::categoryId),
            json::field("units", &S::units),
            json::field("forcedDepotReturnAfterTripIds", &S::forcedDepotReturnAfterTripIds),
        };
    }
    [[nodiscard]] static json::Result<VehicleBlockDto> from_json(json::Reader& r);
    friend bool operator==(const VehicleBlockDto&, const VehicleBlockDto&) = default;
};

/// A depot the planner may choose for a block.
struct DepotDto {
    Uuid id;
    std::string name;

    static constexpr std::string_view json_name = "DepotDto";
    template <class S = DepotDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("name", &S::name),
        };
    }
    /// Reads the whole list of depots.
    [[nodiscard]] static json::Result<std::vector<DepotDto>> from_json(json::Reader& r);
    friend bool operator==(const DepotDto&, const DepotDto&) = default;
};

/// One finding of the server's checks on a duty. Only `severity` "Error" counts as a regulatory anomaly.
struct DutyIssueDto {
    std::string severity;
    std::string message;

    static constexpr std::string_view json_name = "DutyIssueDto";
    template <class S = DutyIssueDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("severity", &S::severity),
            json::field("message", &S::message),
        };
    }
    /// Reads the whole list of findings.
    [[nodiscard]] static json::Result<std::vector<DutyIssueDto>> from_json(json::Reader& r);
    friend bool operator==(const DutyIssueDto&, const DutyIssueDto&) = default;
};

/// One line of a duty's course of the day.
struct DutyStepDto {
    std::optional<std::int32_t> time;
    std::string text;
    std::string kind;

    static constexpr std::string_view json_name = "DutyStepDto";
    template <class S = DutyStepDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("time", &S::time),
            json::field("text", &S::text),
            json::field("kind", &S::kind),
        };
    }
    /// Reads the whole list of steps.
    [[nodiscard]] static json::Result<std::vector<DutyStepDto>> from_json(json::Reader& r);
    friend bool operator==(const DutyStepDto&, const DutyStepDto&) = default;
};

/// One driver duty of the duty board.
struct DutyDto {
    Uuid id;
    std::string code;
    Uuid servicePatternId;
    std::optional<std::string> notes;
    std::vector<BlockTripDto> trips;
    std::vector<BlockLinkDto> links;
    std::int32_t signOn = 0;
    std::int32_t signOff = 0;
    std::int32_t workSeconds = 0;
    std::int32_t drivingSeconds = 0;
    std::int32_t pieces = 0;
    std::vector<DutyIssueDto> issues;
    std::vector<DutyStepDto> steps;
    bool usesRseRules = false;

    static constexpr std::string_view json_name = "DutyDto";
    template <class S = DutyDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("servicePatternId", &S::servicePatternId),
            json::field("notes", &S::notes),
            json::field("trips", &S::trips),
            json::field("links", &S::links),
            json::field("signOn", &S::signOn),
            json::field("signOff", &S::signOff),
            json::field("workSeconds", &S::workSeconds),
            json::field("drivingSeconds", &S::drivingSeconds),
            json::field("pieces", &S::pieces),
            json::field("issues", &S::issues),
            json::field("steps", &S::steps),
            json::field("usesRseRules", &S::usesRseRules),
        };
    }
    /// Reads the whole list of duties (the `duties` of the duty board).
    [[nodiscard]] static json::Result<std::vector<DutyDto>> from_json(json::Reader& r);
    friend bool operator==(const DutyDto&, const DutyDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::BlockTripDto)
MELVORA_JSON_EXTERN(melvora::BlockLinkDto)
MELVORA_JSON_EXTERN(melvora::VehicleBlockDto)
MELVORA_JSON_EXTERN(melvora::DepotDto)
MELVORA_JSON_EXTERN(melvora::DutyIssueDto)
MELVORA_JSON_EXTERN(melvora::DutyStepDto)
MELVORA_JSON_EXTERN(melvora::DutyDto)
