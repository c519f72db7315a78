#pragma once
/// Endpoints of the timetable: trip saves and batch edits, trip generation, the trips' raw form
/// for undoing a deletion, the offer audit and the line graph, with their bodies and replies.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/api_client.hpp"
#include "api/api_error.hpp"
#include "bodies/network_bodies.hpp"
#include "json/codec.hpp"
#include "json/value.hpp"
#include "records/network_replies.hpp"
#include "records/timetable.hpp"
#include "records/timetable_master.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// Body of a trip save. `headsign`, `operationalNotes`, `isDuplicate` and `minVehicleCapacity`
/// are null when absent; `routeId`, `platforms`, `units` and `servicePatternId` are left out.
struct TripInput {
    std::string code;
    std::optional<std::string> headsign;
    std::vector<std::int32_t> arrivals;
    std::vector<std::int32_t> departures;
    std::optional<Uuid> routeId;
    std::optional<std::vector<std::string>> platforms;
    std::optional<std::int32_t> units;
    std::optional<Uuid> servicePatternId;
    std::optional<std::string> operationalNotes;
    std::optional<bool> isDuplicate;
    std::optional<std::int32_t> minVehicleCapacity;

    static constexpr std::string_view json_name = "TripInput";
    template <class S = TripInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("code", &S::code),
            json::field("headsign", &S::headsign),
            json::field("arrivals", &S::arrivals),
            json::field("departures", &S::departures),
            json::field("routeId", &S::routeId).left_out_when_absent(),
            json::field("platforms", &S::platforms).left_out_when_absent(),
            json::field("units", &S::units).left_out_when_absent(),
            json::field("servicePatternId", &S::servicePatternId).left_out_when_absent(),
            json::field("operationalNotes", &S::operationalNotes),
            json::field("isDuplicate", &S::isDuplicate),
            json::field("minVehicleCapacity", &S::minVehicleCapacity),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const TripInput& body);
    friend bool operator==(const TripInput&, const TripInput&) = default;
};

/// Body of a time shift of trips.
struct TripShiftInput {
    std::vector<Uuid> tripIds;
    std::int32_t seconds = 0;

    static constexpr std::string_view json_name = "TripShiftInput";
    template <class S = TripShiftInput>
    static constexpr auto json_fields() {
        return json::Fields{json::field("tripIds", &S::tripIds), json::field("seconds", &S::seconds)};
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const TripShiftInput& body);
};

/// A renumbering of trips: codes rewritten in running order from `prefix`, `start` and `step`.
struct TripRenumberInput {
    std::vector<Uuid> tripIds;
    std::string prefix;
    std::int32_t start = 0;
    std::int32_t step = 0;

    static constexpr std::string_view json_name = "TripRenumberInput";
    template <class S = TripRenumberInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("tripIds", &S::tripIds),
            json::field("prefix", &S::prefix),
            json::field("start", &S::start),
            json::field("step", &S::step),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const TripRenumberInput& body);
    friend bool operator==(const TripRenumberInput&, const TripRenumberInput&) = default;
};

/// One time band of a trip generation; times of day and durations in seconds.
struct HeadwayBand {
    std::int32_t from = 0;
    std::int32_t to = 0;
    std::int32_t headwaySeconds = 0;
    std::int32_t travelPercent = 0;

    static constexpr std::string_view json_name = "HeadwayBand";
    template <class S = HeadwayBand>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("from", &S::from),
            json::field("to", &S::to),
            json::field("headwaySeconds", &S::headwaySeconds),
            json::field("travelPercent", &S::travelPercent),
        };
    }
    friend bool operator==(const HeadwayBand&, const HeadwayBand&) = default;
};

/// Body of a trip generation; every optional member is left out when absent.
struct TripGenerationInput {
    Uuid servicePatternId;
    std::int32_t firstDeparture = 0;
    std::int32_t lastDeparture = 0;
    std::int32_t headwaySeconds = 0;
    std::int32_t dwellSeconds = 0;
    std::optional<Uuid> templateTripId;
    std::optional<std::vector<HeadwayBand>> bands;
    std::int32_t transitionSeconds = 0;
    std::optional<std::vector<std::int32_t>> explicitDepartures;
    std::optional<std::string> codePrefix;
    std::optional<std::int32_t> codeStart;
    std::int32_t codeStep = 0;

    static constexpr std::string_view json_name = "TripGenerationInput";
    template <class S = TripGenerationInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("servicePatternId", &S::servicePatternId),
            json::field("firstDeparture", &S::firstDeparture),
            json::field("lastDeparture", &S::lastDeparture),
            json::field("headwaySeconds", &S::headwaySeconds),
            json::field("dwellSeconds", &S::dwellSeconds),
            json::field("templateTripId", &S::templateTripId).left_out_when_absent(),
            json::field("bands", &S::bands).left_out_when_absent(),
            json::field("transitionSeconds", &S::transitionSeconds),
            json::field("explicitDepartures", &S::explicitDepartures).left_out_when_absent(),
            json::field("codePrefix", &S::codePrefix).left_out_when_absent(),
            json::field("codeStart", &S::codeStart).left_out_when_absent(),
            json::field("codeStep", &S::codeStep),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const TripGenerationInput& body);
    friend bool operator==(const TripGenerationInput&, const TripGenerationInput&) = default;
};

/// The reply of a trip generation (on a preview, the simulated trips).
struct TripBatchResultDto {
    std::int32_t created = 0;
    std::vector<GraphTripDto> trips;
    std::vector<std::string> warnings;

    static constexpr std::string_view json_name = "TripBatchResultDto";
    template <class S = TripBatchResultDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("created", &S::created),
            json::field("trips", &S::trips),
            json::field("warnings", &S::warnings),
        };
    }
    [[nodiscard]] static json::Result<TripBatchResultDto> from_json(json::Reader& r);
    friend bool operator==(const TripBatchResultDto&, const TripBatchResultDto&) = default;
};

/// Body of an offer audit; `patternIds` is left out when absent.
struct OfferAuditInput {
    Date from;
    Date to;
    std::optional<std::vector<Uuid>> patternIds;
    bool checkPatternOverlaps = false;

    static constexpr std::string_view json_name = "OfferAuditInput";
    template <class S = OfferAuditInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("from", &S::from),
            json::field("to", &S::to),
            json::field("patternIds", &S::patternIds).left_out_when_absent(),
            json::field("checkPatternOverlaps", &S::checkPatternOverlaps),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const OfferAuditInput& body);
    friend bool operator==(const OfferAuditInput&, const OfferAuditInput&) = default;
};

/// The server's audit of a network's offer over a period.
struct OfferAuditReportDto {
    std::optional<Date> from;
    std::optional<Date> to;
    std::int32_t totalDays = 0;
    std::int32_t coveredDays = 0;
    std::int32_t gapDays = 0;
    std::int32_t overlapDays = 0;
    std::int32_t ungroupedTrips = 0;
    std::int32_t undutiedTrips = 0;
    std::int32_t emptyBlocks = 0;
    std::int32_t emptyDuties = 0;
    std::int32_t duplicateTripCollisions = 0;
    std::int32_t totalInconsistencies = 0;
    bool isClean = false;
    std::vector<OfferAuditIssueDto> issues;
    std::vector<CalendarCoverageDayDto> coverage;
    std::vector<PatternMonthlyCountDto> monthlyCounts;

    static constexpr std::string_view json_name = "OfferAuditReportDto";
    template <class S = OfferAuditReportDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("from", &S::from),
            json::field("to", &S::to),
            json::field("totalDays", &S::totalDays),
            json::field("coveredDays", &S::coveredDays),
            json::field("gapDays", &S::gapDays),
            json::field("overlapDays", &S::overlapDays),
            json::field("ungroupedTrips", &S::ungroupedTrips),
            json::field("undutiedTrips", &S::undutiedTrips),
            json::field("emptyBlocks", &S::emptyBlocks),
            json::field("emptyDuties", &S::emptyDuties),
            json::field("duplicateTripCollisions", &S::duplicateTripCollisions),
            json::field("totalInconsistencies", &S::totalInconsistencies),
            json::field("isClean", &S::isClean),
            json::field("issues", &S::issues),
            json::field("coverage", &S::coverage),
            json::field("monthlyCounts", &S::monthlyCounts),
        };
    }
    [[nodiscard]] static json::Result<OfferAuditReportDto> from_json(json::Reader& r);
    friend bool operator==(const OfferAuditReportDto&, const OfferAuditReportDto&) = default;
};

/// Everything the time-distance graph of a line needs; `patterns` alone may be absent as a whole.
struct TimeDistanceGraphDto {
    LineDto line;
    std::optional<Date> date;
    std::optional<Date> firstServiceDate;
    std::optional<Date> lastServiceDate;
    std::vector<GraphStopDto> stops;
    std::vector<GraphRouteDto> routes;
    std::vector<GraphTripDto> trips;
    std::optional<std::vector<ServicePatternDto>> patterns;

    static constexpr std::string_view json_name = "TimeDistanceGraphDto";
    template <class S = TimeDistanceGraphDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("line", &S::line),
            json::field("date", &S::date),
            json::field("firstServiceDate", &S::firstServiceDate),
            json::field("lastServiceDate", &S::lastServiceDate),
            json::field("stops", &S::stops),
            json::field("routes", &S::routes),
            json::field("trips", &S::trips),
            json::field("patterns", &S::patterns),
        };
    }
    [[nodiscard]] static json::Result<TimeDistanceGraphDto> from_json(json::Reader& r);
    friend bool operator==(const TimeDistanceGraphDto&, const TimeDistanceGraphDto&) = default;
};

/// Body of a timetable grid import: the file's whole text with the fixed import options;
/// `lineName`, `validFrom` and `validTo` are null when absent.
struct TimetableImportInput {
    std::string lineShortName;
    std::optional<std::string> lineName;
    std::string mode = "Bus";
    std::string serviceName = "Semaine";
    std::string weekdays = "MondayToFriday";
    std::optional<Date> validFrom;
    std::optional<Date> validTo;
    std::string csv;
    bool excludeFrenchHolidays = true;

    static constexpr std::string_view json_name = "TimetableImportInput";
    template <class S = TimetableImportInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("lineShortName", &S::lineShortName),
            json::field("lineName", &S::lineName),
            json::field("mode", &S::mode),
            json::field("serviceName", &S::serviceName),
            json::field("weekdays", &S::weekdays),
            json::field("validFrom", &S::validFrom),
            json::field("validTo", &S::validTo),
            json::field("csv", &S::csv),
            json::field("excludeFrenchHolidays", &S::excludeFrenchHolidays),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const TimetableImportInput& body);
    friend bool operator==(const TimetableImportInput&, const TimetableImportInput&) = default;
};

}  // namespace melvora

namespace melvora::api {

/// PUT "api/trips/{}"; the trip as the server now holds it.
[[nodiscard]] ApiResult<GraphTripDto> api_save_trip(const ApiClient& client, const Uuid& trip_id, const TripInput& trip);
/// POST "api/trips/shift"; the reply is dropped.
[[nodiscard]] ApiResult<void> api_shift_trips(const ApiClient& client, const std::vector<Uuid>& trip_ids,
                                              std::int32_t seconds);
/// POST "api/trips/delete"; the reply is dropped.
[[nodiscard]] ApiResult<void> api_delete_trips(const ApiClient& client, const std::vector<Uuid>& trip_ids);
/// POST "api/trips/renumber"; the reply is dropped.
[[nodiscard]] ApiResult<void> api_renumber_trips(const ApiClient& client, const TripRenumberInput& renumbering);

/// POST "api/trips/get": each trip of the reply array as the exact JSON text the server sent
/// (checked, never rebuilt), so that undoing a deletion sends back what the server gave.
[[nodiscard]] ApiResult<std::vector<json::RawValue>> api_get_trips(const ApiClient& client,
                                                                   const std::vector<Uuid>& trip_ids);

/// POST "api/routes/{}/trips", with "?preview=true" for a preview.
[[nodiscard]] ApiResult<TripBatchResultDto> api_generate_route_trips(const ApiClient& client, const Uuid& route_id,
                                                                     const TripGenerationInput& parameters,
                                                                     bool preview);
/// POST the parameters to the path.
[[nodiscard]] ApiResult<TripBatchResultDto> api_generate_trips(const ApiClient& client, std::string_view path,
                                                               const TripGenerationInput& parameters);

/// POST "api/networks/{}/audit".
[[nodiscard]] ApiResult<OfferAuditReportDto> api_audit_network(const ApiClient& client, const Uuid& network_id,
                                                               const OfferAuditInput& input);
/// POST the audit input to the path.
[[nodiscard]] ApiResult<OfferAuditReportDto> api_run_audit(const ApiClient& client, std::string_view path,
                                                           const OfferAuditInput& input);

/// POST "api/networks/{}/import/timetable".
[[nodiscard]] ApiResult<TimetableImportReportDto> api_import_timetable(const ApiClient& client, const Uuid& network_id,
                                                                       const TimetableImportInput& input);

/// GET "api/lines/{}/graph", with "?date={}" when a day is given.
[[nodiscard]] ApiResult<TimeDistanceGraphDto> api_get_line_graph(const ApiClient& client, const Uuid& line_id,
                                                                 const std::optional<Date>& day);

}  // namespace melvora::api

MELVORA_JSON_EXTERN(melvora::TripInput)
MELVORA_JSON_EXTERN(melvora::TripShiftInput)
MELVORA_JSON_EXTERN(melvora::TripRenumberInput)
MELVORA_JSON_EXTERN(melvora::HeadwayBand)
MELVORA_JSON_EXTERN(melvora::TripGenerationInput)
MELVORA_JSON_EXTERN(melvora::TripBatchResultDto)
MELVORA_JSON_EXTERN(melvora::OfferAuditInput)
MELVORA_JSON_EXTERN(melvora::OfferAuditReportDto)
MELVORA_JSON_EXTERN(melvora::TimeDistanceGraphDto)
MELVORA_JSON_EXTERN(melvora::TimetableImportInput)
