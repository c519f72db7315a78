#pragma once
/// Records of the timetable graph (its line, stop axis and routes) and of the offer audit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// A line as the graph and the network's line list give it; `mode` holds a `TransportMode` name as sent.
struct LineDto {
    Uuid id;
    std::string code;
    std::string shortName;
    std::optional<std::string> longName;
    std::string mode;
    std::optional<std::string> color;
    std::optional<std::string> textColor;
    std::int32_t routeCount = 0;
    std::int32_t tripCount = 0;

    static constexpr std::string_view json_name = "LineDto";
    template <class S = LineDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("shortName", &S::shortName),
            json::field("longName", &S::longName),
            json::field("mode", &S::mode),
            json::field("color", &S::color),
            json::field("textColor", &S::textColor),
            json::field("routeCount", &S::routeCount),
            json::field("tripCount", &S::tripCount),
        };
    }
    [[nodiscard]] static json::Result<LineDto> from_json(json::Reader& r);
    friend bool operator==(const LineDto&, const LineDto&) = default;
};

/// One row of the graph's stop axis (position 0 is the top row).
struct GraphStopDto {
    Uuid id;
    std::string code;
    std::string name;

    static constexpr std::string_view json_name = "GraphStopDto";
    template <class S = GraphStopDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("name", &S::name),
        };
    }
    /// Reads the whole stop axis.
    [[nodiscard]] static json::Result<std::vector<GraphStopDto>> from_json(json::Reader& r);
    friend bool operator==(const GraphStopDto&, const GraphStopDto&) = default;
};

/// A route of the graph's line. `axisIndexes` are positions in the graph's stops, not checked
/// against their count here; each reads within 0..9999.
struct GraphRouteDto {
    Uuid id;
    std::string code;
    std::string name;
    std::int32_t direction = 0;
    std::vector<std::uint64_t> axisIndexes;
    double lengthMeters = 0.0;

    static constexpr std::string_view json_name = "GraphRouteDto";
    template <class S = GraphRouteDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("name", &S::name),
            json::field("direction", &S::direction),
            json::field("axisIndexes", &S::axisIndexes).within(0, 9999),
            json::field("lengthMeters", &S::lengthMeters),
        };
    }
    /// Reads the whole list of routes (trips name a route by its position in it).
    [[nodiscard]] static json::Result<std::vector<GraphRouteDto>> from_json(json::Reader& r);
    friend bool operator==(const GraphRouteDto&, const GraphRouteDto&) = default;
};

/// One alert of the offer audit. Only `severity` "Error" is singled out.
struct OfferAuditIssueDto {
    std::string severity;
    std::string kind;
    std::string title;
    std::string detail;
    std::optional<Date> sampleDate;
    std::int32_t affectedDays = 0;
    std::optional<Uuid> entityId;
    std::optional<std::string> actionScreen;

    static constexpr std::string_view json_name = "OfferAuditIssueDto";
    template <class S = OfferAuditIssueDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("severity", &S::severity),
            json::field("kind", &S::kind),
            json::field("title", &S::title),
            json::field("detail", &S::detail),
            json::field("sampleDate", &S::sampleDate),
            json::field("affectedDays", &S::affectedDays),
            json::field("entityId", &S::entityId),
            json::field("actionScreen", &S::actionScreen),
        };
    }
    /// Reads the whole list of alerts.
    [[nodiscard]] static json::Result<std::vector<OfferAuditIssueDto>> from_json(json::Reader& r);
    friend bool operator==(const OfferAuditIssueDto&, const OfferAuditIssueDto&) = default;
};

/// One day of the audited period with the service patterns running on it.
struct CalendarCoverageDayDto {
    std::optional<Date> date;
    std::int32_t activePatternCount = 0;
    bool isHoliday = false;
    std::vector<std::string> patternCodes;

    static constexpr std::string_view json_name = "CalendarCoverageDayDto";
    template <class S = CalendarCoverageDayDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("date", &S::date),
            json::field("activePatternCount", &S::activePatternCount),
            json::field("isHoliday", &S::isHoliday),
            json::field("patternCodes", &S::patternCodes),
        };
    }
    /// Reads the whole list of days.
    [[nodiscard]] static json::Result<std::vector<CalendarCoverageDayDto>> from_json(json::Reader& r);
    friend bool operator==(const CalendarCoverageDayDto&, const CalendarCoverageDayDto&) = default;
};

/// Operating days of one service pattern: the total and month by month, January first (any length).
struct PatternMonthlyCountDto {
    Uuid patternId;
    std::string code;
    std::string name;
    std::string kind;
    std::int32_t totalDays = 0;
    std::vector<std::int32_t> monthlyDays;

    static constexpr std::string_view json_name = "PatternMonthlyCountDto";
    template <class S = PatternMonthlyCountDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("patternId", &S::patternId),
            json::field("code", &S::code),
            json::field("name", &S::name),
            json::field("kind", &S::kind),
            json::field("totalDays", &S::totalDays),
            json::field("monthlyDays", &S::monthlyDays),
        };
    }
    /// Reads the whole list of patterns.
    [[nodiscard]] static json::Result<std::vector<PatternMonthlyCountDto>> from_json(json::Reader& r);
    friend bool operator==(const PatternMonthlyCountDto&, const PatternMonthlyCountDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::LineDto)
MELVORA_JSON_EXTERN(melvora::GraphStopDto)
MELVORA_JSON_EXTERN(melvora::GraphRouteDto)
MELVORA_JSON_EXTERN(melvora::OfferAuditIssueDto)
MELVORA_JSON_EXTERN(melvora::CalendarCoverageDayDto)
MELVORA_JSON_EXTERN(melvora::PatternMonthlyCountDto)
