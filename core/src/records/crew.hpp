#pragma once
/// Records of the crew board (trip rows, regimes, relief stops) and the report of a crew save or import.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// One trip row of the crew board with the agent service that works it.
struct CrewTripDto {
    Uuid id;
    std::string line;
    std::string direction;
    std::string code;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::string from;
    std::string to;
    std::optional<std::string> service;
    std::optional<std::string> relief;

    static constexpr std::string_view json_name = "CrewTripDto";
    template <class S = CrewTripDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("line", &S::line),
            json::field("direction", &S::direction),
            json::field("code", &S::code),
            json::field("start", &S::start),
            json::field("end", &S::end),
            json::field("from", &S::from),
            json::field("to", &S::to),
            json::field("service", &S::service),
            json::field("relief", &S::relief),
        };
    }
    /// Reads the whole list of rows.
    [[nodiscard]] static json::Result<std::vector<CrewTripDto>> from_json(json::Reader& r);
    friend bool operator==(const CrewTripDto&, const CrewTripDto&) = default;
};

/// A regime offered by the crew board; `trips` is a count.
struct CrewPatternDto {
    Uuid id;
    std::string name;
    std::int32_t trips = 0;

    static constexpr std::string_view json_name = "CrewPatternDto";
    template <class S = CrewPatternDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("name", &S::name),
            json::field("trips", &S::trips),
        };
    }
    /// Reads the whole list of regimes.
    [[nodiscard]] static json::Result<std::vector<CrewPatternDto>> from_json(json::Reader& r);
    friend bool operator==(const CrewPatternDto&, const CrewPatternDto&) = default;
};

/// A stop of a trip where a driver relief can take place, with the time the trip passes there.
struct ReliefStopDto {
    std::int32_t stop = 0;
    std::string name;
    std::int32_t time = 0;
    bool isReliefPoint = false;

    static constexpr std::string_view json_name = "ReliefStopDto";
    template <class S = ReliefStopDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("stop", &S::stop),
            json::field("name", &S::name),
            json::field("time", &S::time),
            json::field("isReliefPoint", &S::isReliefPoint),
        };
    }
    /// Reads the whole list of relief stops.
    [[nodiscard]] static json::Result<std::vector<ReliefStopDto>> from_json(json::Reader& r);
    friend bool operator==(const ReliefStopDto&, const ReliefStopDto&) = default;
};

/// The report of a crew board save or a crew sheet import.
struct CrewReportDto {
    std::int32_t assigned = 0;
    std::int32_t cleared = 0;
    std::int32_t services = 0;
    std::int32_t unmatchedCount = 0;

    static constexpr std::string_view json_name = "CrewReportDto";
    template <class S = CrewReportDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("assigned", &S::assigned),
            json::field("cleared", &S::cleared),
            json::field("services", &S::services),
            json::field("unmatchedCount", &S::unmatchedCount),
        };
    }
    /// Reads a whole reply body: only whitespace may follow, an empty text fails.
    [[nodiscard]] static json::Result<CrewReportDto> from_json(std::string_view body);
    /// A blank reply reaches `from_json` as it is, in `api::decode_json` too (an early end).
    static constexpr bool json_reads_blank_body = true;
    friend bool operator==(const CrewReportDto&, const CrewReportDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::CrewTripDto)
MELVORA_JSON_EXTERN(melvora::CrewPatternDto)
MELVORA_JSON_EXTERN(melvora::ReliefStopDto)
MELVORA_JSON_EXTERN(melvora::CrewReportDto)
