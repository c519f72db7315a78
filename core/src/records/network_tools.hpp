#pragma once
/// Records of the network editor's tools: the network list, stop usage and merges, road-routing
/// and health findings, draft comparison and track conflicts.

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

/// One entry of the network list: a network in production or a draft derived from another.
struct NetworkSummaryDto {
    Uuid id;
    std::string name;
    std::optional<std::string> source;
    std::optional<DateTime> createdAt;
    std::int32_t lineCount = 0;
    std::int32_t stopCount = 0;
    std::int32_t tripCount = 0;
    bool isVariant = false;
    std::optional<Uuid> referenceId;
    std::optional<Date> operatedFrom;
    std::optional<Date> operatedUntil;

    static constexpr std::string_view json_name = "NetworkSummaryDto";
    template <class S = NetworkSummaryDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("name", &S::name),
            json::field("source", &S::source),
            json::field<json::LenientDateTime>("createdAt", &S::createdAt),
            json::field("lineCount", &S::lineCount),
            json::field("stopCount", &S::stopCount),
            json::field("tripCount", &S::tripCount),
            json::field("isVariant", &S::isVariant),
            json::field("referenceId", &S::referenceId),
            json::field("operatedFrom", &S::operatedFrom),
            json::field("operatedUntil", &S::operatedUntil),
        };
    }
    [[nodiscard]] static json::Result<NetworkSummaryDto> from_json(json::Reader& r);
    friend bool operator==(const NetworkSummaryDto&, const NetworkSummaryDto&) = default;
};

/// One route serving a stop, from the stop's usage analysis. `stopIndex` is held as numbered by the server.
struct StopUsageRouteDto {
    Uuid lineId;
    std::string lineShortName;
    std::optional<std::string> lineColor;
    Uuid routeId;
    std::string routeCode;
    std::string routeName;
    std::int32_t stopIndex = 0;
    std::int32_t tripCount = 0;

    static constexpr std::string_view json_name = "StopUsageRouteDto";
    template <class S = StopUsageRouteDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("lineId", &S::lineId),
            json::field("lineShortName", &S::lineShortName),
            json::field("lineColor", &S::lineColor),
            json::field("routeId", &S::routeId),
            json::field("routeCode", &S::routeCode),
            json::field("routeName", &S::routeName),
            json::field("stopIndex", &S::stopIndex),
            json::field("tripCount", &S::tripCount),
        };
    }
    /// Reads the whole list (the `routes` of a stop usage reply).
    [[nodiscard]] static json::Result<std::vector<StopUsageRouteDto>> from_json(json::Reader& r);
    friend bool operator==(const StopUsageRouteDto&, const StopUsageRouteDto&) = default;
};

/// One stop of a merge proposal (the stop kept, or one merged into it).
struct StopMergeMemberDto {
    Uuid id;
    std::string code;
    std::string name;
    double meters = 0.0;
    std::int32_t routes = 0;

    static constexpr std::string_view json_name = "StopMergeMemberDto";
    template <class S = StopMergeMemberDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("name", &S::name),
            json::field("meters", &S::meters),
            json::field("routes", &S::routes),
        };
    }
    [[nodiscard]] static json::Result<StopMergeMemberDto> from_json(json::Reader& r);
    friend bool operator==(const StopMergeMemberDto&, const StopMergeMemberDto&) = default;
};

/// A link for which road routing reported a problem.
struct RoutingIssueDto {
    Uuid linkId;
    std::string label;
    bool failed = false;

    static constexpr std::string_view json_name = "RoutingIssueDto";
    template <class S = RoutingIssueDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("linkId", &S::linkId),
            json::field("label", &S::label),
            json::field("failed", &S::failed),
        };
    }
    /// Reads the `issues` of a routing report: null gives none, else the whole list.
    [[nodiscard]] static json::Result<std::optional<std::vector<RoutingIssueDto>>> from_json(json::Reader& r);
    friend bool operator==(const RoutingIssueDto&, const RoutingIssueDto&) = default;
};

/// A risk found on a route, placed at a point of a link. Only `severity` "High" is singled out.
struct RouteRiskDto {
    Uuid linkId;
    std::string linkLabel;
    std::string kind;
    std::string severity;
    double lon = 0.0;
    double lat = 0.0;
    std::string title;
    std::string advice;

    static constexpr std::string_view json_name = "RouteRiskDto";
    template <class S = RouteRiskDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("linkId", &S::linkId),
            json::field("linkLabel", &S::linkLabel),
            json::field("kind", &S::kind),
            json::field("severity", &S::severity),
            json::field("lon", &S::lon),
            json::field("lat", &S::lat),
            json::field("title", &S::title),
            json::field("advice", &S::advice),
        };
    }
    /// Reads the whole list; null fails.
    [[nodiscard]] static json::Result<std::vector<RouteRiskDto>> from_json(json::Reader& r);
    friend bool operator==(const RouteRiskDto&, const RouteRiskDto&) = default;
};

/// One finding of the network health check. "High" and "Warning" severities are singled out.
struct NetworkHealthItemDto {
    std::string severity;
    std::string category;
    std::string title;
    std::string detail;
    std::optional<std::string> actionScreen;
    std::optional<std::string> actionLabel;

    static constexpr std::string_view json_name = "NetworkHealthItemDto";
    template <class S = NetworkHealthItemDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("severity", &S::severity),
            json::field("category", &S::category),
            json::field("title", &S::title),
            json::field("detail", &S::detail),
            json::field("actionScreen", &S::actionScreen),
            json::field("actionLabel", &S::actionLabel),
        };
    }
    /// Reads the whole list; null fails.
    [[nodiscard]] static json::Result<std::vector<NetworkHealthItemDto>> from_json(json::Reader& r);
    friend bool operator==(const NetworkHealthItemDto&, const NetworkHealthItemDto&) = default;
};

/// One line of a draft's comparison with its reference network.
struct OfferDiffLineDto {
    std::string code;
    std::string name;
    std::int32_t added = 0;
    std::int32_t removed = 0;
    std::int32_t changed = 0;
    std::vector<std::string> samples;
    std::int32_t conflicts = 0;

    static constexpr std::string_view json_name = "OfferDiffLineDto";
    template <class S = OfferDiffLineDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("code", &S::code),
            json::field("name", &S::name),
            json::field("added", &S::added),
            json::field("removed", &S::removed),
            json::field("changed", &S::changed),
            json::field("samples", &S::samples),
            json::field("conflicts", &S::conflicts),
        };
    }
    [[nodiscard]] static json::Result<OfferDiffLineDto> from_json(json::Reader& r);
    /// Reads the `lines` of a comparison reply.
    [[nodiscard]] static json::Result<std::vector<OfferDiffLineDto>> read_list(json::Reader& r);
    friend bool operator==(const OfferDiffLineDto&, const OfferDiffLineDto&) = default;
};

/// A conflict between trips on the tracks and platforms of a day; `time` in seconds after midnight.
struct TrackConflictDto {
    std::string kind;
    std::int32_t time = 0;
    Uuid trip;
    std::optional<Uuid> other;
    std::string message;

    static constexpr std::string_view json_name = "TrackConflictDto";
    template <class S = TrackConflictDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("kind", &S::kind),
            json::field("time", &S::time),
            json::field("trip", &S::trip),
            json::field("other", &S::other),
            json::field("message", &S::message),
        };
    }
    [[nodiscard]] static json::Result<TrackConflictDto> from_json(json::Reader& r);
    /// Reads the `conflicts` of a track report.
    [[nodiscard]] static json::Result<std::vector<TrackConflictDto>> read_list(json::Reader& r);
    friend bool operator==(const TrackConflictDto&, const TrackConflictDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::NetworkSummaryDto)
MELVORA_JSON_EXTERN(melvora::StopUsageRouteDto)
MELVORA_JSON_EXTERN(melvora::StopMergeMemberDto)
MELVORA_JSON_EXTERN(melvora::RoutingIssueDto)
MELVORA_JSON_EXTERN(melvora::RouteRiskDto)
MELVORA_JSON_EXTERN(melvora::NetworkHealthItemDto)
MELVORA_JSON_EXTERN(melvora::OfferDiffLineDto)
MELVORA_JSON_EXTERN(melvora::TrackConflictDto)
