#pragma once
/// Endpoints of the network editor: network and line lists, route saves, road routing, link
/// geometry and travel times, with their bodies and reports.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/api_client.hpp"
#include "api/api_error.hpp"
#include "bodies/network_bodies.hpp"
#include "json/codec.hpp"
#include "records/network.hpp"
#include "records/network_replies.hpp"
#include "records/network_tools.hpp"
#include "records/timetable.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// Body of a route creation or save; `code` is always written, null when absent.
struct RouteInput {
    std::optional<std::string> code;
    std::string name;
    std::int32_t direction = 0;
    std::int32_t kind = 0;
    std::vector<Uuid> stopIds;

    static constexpr std::string_view json_name = "RouteInput";
    template <class S = RouteInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("code", &S::code),
            json::field("name", &S::name),
            json::field("direction", &S::direction),
            json::field("kind", &S::kind),
            json::field("stopIds", &S::stopIds),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const RouteInput& body);
    friend bool operator==(const RouteInput&, const RouteInput&) = default;
};

/// The server's report of a road-routing run.
struct RoutingReportDto {
    std::int32_t routed = 0;
    std::int32_t failed = 0;
    std::vector<MapLinkDto> links;
    std::optional<std::string> message;
    std::optional<std::string> engine;
    std::int32_t kept = 0;
    std::optional<std::vector<RoutingIssueDto>> issues;
    std::optional<std::vector<RouteRiskDto>> risks;
    std::optional<std::string> gauge;

    static constexpr std::string_view json_name = "RoutingReportDto";
    template <class S = RoutingReportDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("routed", &S::routed),
            json::field("failed", &S::failed),
            json::field("links", &S::links),
            json::field("message", &S::message),
            json::field("engine", &S::engine),
            json::field("kept", &S::kept),
            json::field("issues", &S::issues),
            json::field("risks", &S::risks),
            json::field("gauge", &S::gauge),
        };
    }
    [[nodiscard]] static json::Result<RoutingReportDto> from_json(json::Reader& r);
    friend bool operator==(const RoutingReportDto&, const RoutingReportDto&) = default;
};

/// What adopting a scenario as the production offer from a date carries over.
struct AdoptionReportDto {
    std::string reference;
    std::string variant;
    std::optional<Date> from;
    std::int32_t rosters = 0;
    std::int32_t cells = 0;
    std::int32_t dayChanges = 0;
    std::vector<std::string> lost;
    bool applied = false;

    static constexpr std::string_view json_name = "AdoptionReportDto";
    template <class S = AdoptionReportDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("reference", &S::reference),
            json::field("variant", &S::variant),
            json::field("from", &S::from),
            json::field("rosters", &S::rosters),
            json::field("cells", &S::cells),
            json::field("dayChanges", &S::dayChanges),
            json::field("lost", &S::lost),
            json::field("applied", &S::applied),
        };
    }
    [[nodiscard]] static json::Result<AdoptionReportDto> from_json(json::Reader& r);
    friend bool operator==(const AdoptionReportDto&, const AdoptionReportDto&) = default;
};

/// Body of a link geometry save: `manualLength` is null when absent, `vias` left out.
struct LinkGeometryInput {
    std::vector<double> geometry;
    std::optional<double> manualLength;
    std::optional<std::vector<double>> vias;

    static constexpr std::string_view json_name = "LinkGeometryInput";
    template <class S = LinkGeometryInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("geometry", &S::geometry),
            json::field("manualLength", &S::manualLength),
            json::field("vias", &S::vias).left_out_when_absent(),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const LinkGeometryInput& body);
    friend bool operator==(const LinkGeometryInput&, const LinkGeometryInput&) = default;
};

/// Body of a link travel-time change: null hands the link back to the network's rules.
struct LinkTravelTimeInput {
    std::optional<double> seconds;

    static constexpr std::string_view json_name = "LinkTravelTimeInput";
    template <class S = LinkTravelTimeInput>
    static constexpr auto json_fields() { return json::Fields{json::field("seconds", &S::seconds)}; }
    [[nodiscard]] static api::Request to_json(api::Request req, const LinkTravelTimeInput& body);
};

/// Body of a draft creation: the name as given.
struct DraftInput {
    std::string name;

    static constexpr std::string_view json_name = "DraftInput";
    template <class S = DraftInput>
    static constexpr auto json_fields() { return json::Fields{json::field("name", &S::name)}; }
    [[nodiscard]] static api::Request to_json(api::Request req, const DraftInput& body);
};

/// The travel-time rules of a network, read and written with the same keys. `mode` is
/// "PercentOfMapTime" or "AverageSpeed" as the screen offers them; speeds in km/h.
struct TravelTimeRulesDto {
    std::string mode;
    double percentOfMapTime = 0.0;
    double averageSpeedKmh = 0.0;
    double maxSpeedKmh = 0.0;
    std::optional<std::map<std::string, double>> modeSpeedsKmh;

    static constexpr std::string_view json_name = "TravelTimeRulesDto";
    template <class S = TravelTimeRulesDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("mode", &S::mode),
            json::field("percentOfMapTime", &S::percentOfMapTime),
            json::field("averageSpeedKmh", &S::averageSpeedKmh),
            json::field("maxSpeedKmh", &S::maxSpeedKmh),
            json::field("modeSpeedsKmh", &S::modeSpeedsKmh).left_out_when_absent(),
        };
    }
    [[nodiscard]] static json::Result<TravelTimeRulesDto> from_json(json::Reader& r);
    [[nodiscard]] static api::Request to_json(api::Request req, const TravelTimeRulesDto& body);
    friend bool operator==(const TravelTimeRulesDto&, const TravelTimeRulesDto&) = default;
};

}  // namespace melvora

namespace melvora::api {

/// GET "api/networks".
[[nodiscard]] ApiResult<std::vector<NetworkSummaryDto>> api_list_networks(const ApiClient& client);
/// GET "api/networks/{}/lines".
[[nodiscard]] ApiResult<std::vector<LineDto>> api_list_lines(const ApiClient& client, const Uuid& network_id);
/// GET "api/networks/{}/map".
[[nodiscard]] ApiResult<NetworkMapDto> api_get_network_map(const ApiClient& client, const Uuid& network_id);

/// POST "api/networks/{}/stops"; the stop as created.
[[nodiscard]] ApiResult<MapStopDto> api_create_stop(const ApiClient& client, const Uuid& network_id,
                                                    const StopInput& stop);
/// PUT "api/stops/{}"; the reply is dropped.
[[nodiscard]] ApiResult<void> api_update_stop(const ApiClient& client, const Uuid& stop_id, const StopInput& stop);

/// The route body sent with the given method (POST or PUT) to the given path; the reply is dropped.
[[nodiscard]] ApiResult<void> api_save_route(const ApiClient& client, std::string_view path, std::string_view method,
                                             const RouteInput& route);
/// POST "api/lines/{}/routes"; the route as the server made it, none when its reply holds none.
[[nodiscard]] ApiResult<std::optional<MapRouteDto>> api_create_route(const ApiClient& client, const Uuid& line_id,
                                                                     const RouteInput& route);
/// PUT "api/routes/{}"; the route as the server saved it, none when its reply holds none.
[[nodiscard]] ApiResult<std::optional<MapRouteDto>> api_update_route(const ApiClient& client, const Uuid& route_id,
                                                                     const RouteInput& route);

/// POST "api/links/{}/route-by-road" with "?preview=true" and "gauge=" (encoded) when asked,
/// the forced passage points as the body.
[[nodiscard]] ApiResult<RoutingReportDto> api_route_link_by_road(const ApiClient& client, const Uuid& link_id,
                                                                 const std::optional<std::string>& gauge,
                                                                 const std::vector<double>& vias, bool preview);
/// POST "api/routes/{}/route-by-road?overwrite={}" (and "&gauge=" when given), without a body.
[[nodiscard]] ApiResult<RoutingReportDto> api_route_by_road(const ApiClient& client, const Uuid& route_id,
                                                            bool overwrite, const std::optional<std::string>& gauge);

/// PUT "api/links/{}/geometry".
[[nodiscard]] ApiResult<MapLinkDto> api_save_link_geometry(const ApiClient& client, const Uuid& link_id,
                                                           const LinkGeometryInput& geometry);
/// PUT "api/links/{}/travel-time" with `seconds`, null without a value.
[[nodiscard]] ApiResult<MapLinkDto> api_set_link_travel_time(const ApiClient& client, const Uuid& link_id,
                                                             std::optional<double> seconds);
/// PUT "api/networks/{}/travel-time-rules".
[[nodiscard]] ApiResult<TravelTimeRulesDto> api_save_travel_time_rules(const ApiClient& client, const Uuid& network_id,
                                                                       const TravelTimeRulesDto& rules);


/// "api/geocode?q={}&lat={}&lon={}": the text percent-encoded as typed, the view centre with five
/// decimals.
[[nodiscard]] std::string geocode_path(std::string_view query, double lat, double lon);
/// GET the address search's hits, in the server's order.
[[nodiscard]] ApiResult<std::vector<GeocodeResultDto>> api_geocode(const ApiClient& client, std::string_view query,
                                                                   double lat, double lon);
/// GET "api/networks/{}/health?date={}".
[[nodiscard]] ApiResult<NetworkHealthDto> api_network_health(const ApiClient& client, const Uuid& network_id,
                                                             const Date& day);
/// POST "api/networks/{}/variants" with {"name": …}: the draft as the server stored it.
[[nodiscard]] ApiResult<NetworkSummaryDto> api_create_draft(const ApiClient& client, const Uuid& network_id,
                                                            const std::string& name);

}  // namespace melvora::api

MELVORA_JSON_EXTERN(melvora::DraftInput)
MELVORA_JSON_EXTERN(melvora::RouteInput)
MELVORA_JSON_EXTERN(melvora::RoutingReportDto)
MELVORA_JSON_EXTERN(melvora::AdoptionReportDto)
MELVORA_JSON_EXTERN(melvora::LinkGeometryInput)
MELVORA_JSON_EXTERN(melvora::LinkTravelTimeInput)
MELVORA_JSON_EXTERN(melvora::TravelTimeRulesDto)
