#pragma once
/// Replies of the network editor's tasks: draft production, map configuration, travel-time
/// recompute, stop usage, route analysis, health, draft differences and comparison, history,
/// stop merges, address search, track conflicts, platform assignment and timetable import.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"
#include "records/audit.hpp"
#include "records/network_tools.hpp"
#include "records/offer_compare.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// The outcome of putting a draft into production: trips added, removed and changed.
struct DraftApplyDto {
    std::int32_t added = 0;
    std::int32_t removed = 0;
    std::int32_t changed = 0;
    std::vector<std::string> warnings;
    bool applied = false;

    static constexpr std::string_view json_name = "DraftApplyDto";
    template <class S = DraftApplyDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("added", &S::added),
            json::field("removed", &S::removed),
            json::field("changed", &S::changed),
            json::field("warnings", &S::warnings),
            json::field("applied", &S::applied),
        };
    }
    [[nodiscard]] static json::Result<DraftApplyDto> from_json(json::Reader& r);
    friend bool operator==(const DraftApplyDto&, const DraftApplyDto&) = default;
};

/// The server's map configuration: its tile provider and the engines it runs.
struct MapConfigDto {
    std::string provider;
    std::optional<std::string> tileUrl;
    std::string attribution;
    bool allowDiskCache = false;
    std::string routingEngine;
    std::string geocodingEngine;

    static constexpr std::string_view json_name = "MapConfigDto";
    template <class S = MapConfigDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("provider", &S::provider),
            json::field("tileUrl", &S::tileUrl),
            json::field("attribution", &S::attribution),
            json::field("allowDiskCache", &S::allowDiskCache),
            json::field("routingEngine", &S::routingEngine),
            json::field("geocodingEngine", &S::geocodingEngine),
        };
    }
    [[nodiscard]] static json::Result<MapConfigDto> from_json(json::Reader& r);
    friend bool operator==(const MapConfigDto&, const MapConfigDto&) = default;
};

/// The outcome of a travel-time recompute, in links.
struct RecomputeReportDto {
    std::int32_t updated = 0;
    std::int32_t keptManual = 0;
    std::int32_t keptSchedule = 0;

    static constexpr std::string_view json_name = "RecomputeReportDto";
    template <class S = RecomputeReportDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("updated", &S::updated),
            json::field("keptManual", &S::keptManual),
            json::field("keptSchedule", &S::keptSchedule),
        };
    }
    [[nodiscard]] static json::Result<RecomputeReportDto> from_json(json::Reader& r);
    friend bool operator==(const RecomputeReportDto&, const RecomputeReportDto&) = default;
};

/// What uses one stop: counts of lines, routes, trips and blocks, and the routes themselves.
struct StopUsageDto {
    Uuid stopId;
    std::string stopCode;
    std::string stopName;
    std::int32_t lineCount = 0;
    std::int32_t routeCount = 0;
    std::int32_t tripCount = 0;
    std::int32_t blockCount = 0;
    std::vector<StopUsageRouteDto> routes;

    static constexpr std::string_view json_name = "StopUsageDto";
    template <class S = StopUsageDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("stopId", &S::stopId),
            json::field("stopCode", &S::stopCode),
            json::field("stopName", &S::stopName),
            json::field("lineCount", &S::lineCount),
            json::field("routeCount", &S::routeCount),
            json::field("tripCount", &S::tripCount),
            json::field("blockCount", &S::blockCount),
            json::field("routes", &S::routes),
        };
    }
    [[nodiscard]] static json::Result<StopUsageDto> from_json(json::Reader& r);
    friend bool operator==(const StopUsageDto&, const StopUsageDto&) = default;
};

/// The gauge analysis of one route: the risks found and a summary for the user.
struct RouteAnalysisDto {
    std::string gauge;
    std::string gaugeLabel;
    std::int32_t linkCount = 0;
    std::vector<RouteRiskDto> risks;
    std::string summary;

    static constexpr std::string_view json_name = "RouteAnalysisDto";
    template <class S = RouteAnalysisDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("gauge", &S::gauge),
            json::field("gaugeLabel", &S::gaugeLabel),
            json::field("linkCount", &S::linkCount),
            json::field("risks", &S::risks),
            json::field("summary", &S::summary),
        };
    }
    [[nodiscard]] static json::Result<RouteAnalysisDto> from_json(json::Reader& r);
    friend bool operator==(const RouteAnalysisDto&, const RouteAnalysisDto&) = default;
};

/// The health report of a network on a day: a score out of 100 and the findings.
struct NetworkHealthDto {
    Uuid networkId;
    std::string networkName;
    std::optional<Date> date;
    std::int32_t score = 0;
    std::string summary;
    std::vector<NetworkHealthItemDto> items;

    static constexpr std::string_view json_name = "NetworkHealthDto";
    template <class S = NetworkHealthDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("networkId", &S::networkId),
            json::field("networkName", &S::networkName),
            json::field("date", &S::date),
            json::field("score", &S::score),
            json::field("summary", &S::summary),
            json::field("items", &S::items),
        };
    }
    [[nodiscard]] static json::Result<NetworkHealthDto> from_json(json::Reader& r);
    friend bool operator==(const NetworkHealthDto&, const NetworkHealthDto&) = default;
};

/// The trip differences of a draft against its reference offer, line by line.
struct OfferDiffDto {
    std::string reference;
    std::string draft;
    std::vector<OfferDiffLineDto> lines;
    std::vector<std::string> warnings;

    static constexpr std::string_view json_name = "OfferDiffDto";
    template <class S = OfferDiffDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("reference", &S::reference),
            json::field("draft", &S::draft),
            json::field("lines", &S::lines),
            json::field("warnings", &S::warnings),
        };
    }
    [[nodiscard]] static json::Result<OfferDiffDto> from_json(json::Reader& r);
    friend bool operator==(const OfferDiffDto&, const OfferDiffDto&) = default;
};

/// The figures of a variant compared with its reference offer, in titled sections.
struct OfferCompareDto {
    std::string reference;
    std::string variant;
    std::vector<OfferCompareSection> sections;

    static constexpr std::string_view json_name = "OfferCompareDto";
    template <class S = OfferCompareDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("reference", &S::reference),
            json::field("variant", &S::variant),
            json::field("sections", &S::sections),
        };
    }
    [[nodiscard]] static json::Result<OfferCompareDto> from_json(json::Reader& r);
    friend bool operator==(const OfferCompareDto&, const OfferCompareDto&) = default;
};

/// The revision history of a network and its audit entries.
struct NetworkHistoryDto {
    std::vector<OfferRevisionDto> revisions;
    std::vector<AuditEntryDto> entries;

    static constexpr std::string_view json_name = "NetworkHistoryDto";
    template <class S = NetworkHistoryDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("revisions", &S::revisions),
            json::field("entries", &S::entries),
        };
    }
    [[nodiscard]] static json::Result<NetworkHistoryDto> from_json(json::Reader& r);
    friend bool operator==(const NetworkHistoryDto&, const NetworkHistoryDto&) = default;
};

/// One proposal of stops to merge: the stop kept and the stops it absorbs.
struct StopMergeGroupDto {
    StopMergeMemberDto keep;
    std::vector<StopMergeMemberDto> absorb;

    static constexpr std::string_view json_name = "StopMergeGroupDto";
    template <class S = StopMergeGroupDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("keep", &S::keep),
            json::field("absorb", &S::absorb),
        };
    }
    [[nodiscard]] static json::Result<StopMergeGroupDto> from_json(json::Reader& r);
    friend bool operator==(const StopMergeGroupDto&, const StopMergeGroupDto&) = default;
};

/// The outcome of a stop merge.
struct StopMergeResultDto {
    std::int32_t merged = 0;
    std::int32_t routes = 0;
    std::int32_t links = 0;

    static constexpr std::string_view json_name = "StopMergeResultDto";
    template <class S = StopMergeResultDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("merged", &S::merged),
            json::field("routes", &S::routes),
            json::field("links", &S::links),
        };
    }
    [[nodiscard]] static json::Result<StopMergeResultDto> from_json(json::Reader& r);
    friend bool operator==(const StopMergeResultDto&, const StopMergeResultDto&) = default;
};

/// One hit of the address search, in degrees.
struct GeocodeResultDto {
    std::string label;
    double lat = 0.0;
    double lon = 0.0;

    static constexpr std::string_view json_name = "GeocodeResultDto";
    template <class S = GeocodeResultDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("label", &S::label),
            json::field("lat", &S::lat),
            json::field("lon", &S::lon),
        };
    }
    [[nodiscard]] static json::Result<GeocodeResultDto> from_json(json::Reader& r);
    friend bool operator==(const GeocodeResultDto&, const GeocodeResultDto&) = default;
};

/// The track and platform conflicts of a day, with their totals.
struct TrackReportDto {
    std::int32_t sections = 0;
    std::int32_t stations = 0;
    std::int32_t total = 0;
    std::vector<TrackConflictDto> conflicts;
    std::int32_t platformStations = 0;

    static constexpr std::string_view json_name = "TrackReportDto";
    template <class S = TrackReportDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("sections", &S::sections),
            json::field("stations", &S::stations),
            json::field("total", &S::total),
            json::field("conflicts", &S::conflicts),
            json::field("platformStations", &S::platformStations),
        };
    }
    [[nodiscard]] static json::Result<TrackReportDto> from_json(json::Reader& r);
    friend bool operator==(const TrackReportDto&, const TrackReportDto&) = default;
};

/// The outcome of the automatic platform assignment.
struct PlatformAssignDto {
    std::int32_t assigned = 0;
    std::int32_t left = 0;

    static constexpr std::string_view json_name = "PlatformAssignDto";
    template <class S = PlatformAssignDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("assigned", &S::assigned),
            json::field("left", &S::left),
        };
    }
    [[nodiscard]] static json::Result<PlatformAssignDto> from_json(json::Reader& r);
    friend bool operator==(const PlatformAssignDto&, const PlatformAssignDto&) = default;
};

/// The server's report on an imported timetable file.
struct TimetableImportReportDto {
    std::string line;
    std::int32_t blocks = 0;
    std::int32_t createdStops = 0;
    std::int32_t createdRoutes = 0;
    std::int32_t trips = 0;
    std::vector<std::string> warnings;

    static constexpr std::string_view json_name = "TimetableImportReportDto";
    template <class S = TimetableImportReportDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("line", &S::line),
            json::field("blocks", &S::blocks),
            json::field("createdStops", &S::createdStops),
            json::field("createdRoutes", &S::createdRoutes),
            json::field("trips", &S::trips),
            json::field("warnings", &S::warnings),
        };
    }
    [[nodiscard]] static json::Result<TimetableImportReportDto> from_json(json::Reader& r);
    friend bool operator==(const TimetableImportReportDto&, const TimetableImportReportDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::DraftApplyDto)
MELVORA_JSON_EXTERN(melvora::MapConfigDto)
MELVORA_JSON_EXTERN(melvora::RecomputeReportDto)
MELVORA_JSON_EXTERN(melvora::StopUsageDto)
MELVORA_JSON_EXTERN(melvora::RouteAnalysisDto)
MELVORA_JSON_EXTERN(melvora::NetworkHealthDto)
MELVORA_JSON_EXTERN(melvora::OfferDiffDto)
MELVORA_JSON_EXTERN(melvora::OfferCompareDto)
MELVORA_JSON_EXTERN(melvora::NetworkHistoryDto)
MELVORA_JSON_EXTERN(melvora::StopMergeGroupDto)
MELVORA_JSON_EXTERN(melvora::StopMergeResultDto)
MELVORA_JSON_EXTERN(melvora::GeocodeResultDto)
MELVORA_JSON_EXTERN(melvora::TrackReportDto)
MELVORA_JSON_EXTERN(melvora::PlatformAssignDto)
MELVORA_JSON_EXTERN(melvora::TimetableImportReportDto)
