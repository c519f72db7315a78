/*
 * Sends the network editor's requests and reads their replies. Most calls only build a path from
 * ids and hand it to a shared helper, whose choice fixes the verb and whether a reply is decoded
 * or dropped. Route creation and update go through route_saved instead, because a reply without a
 * route must not count as a failed save. The functions ahead of the calls connect the body and
 * report types to the JSON code instantiated at the end.
 */
#include "api/endpoints/network.hpp"

#include "api/calls.hpp"
#include "api/endpoints/paths.hpp"

#include <cstdio>

namespace melvora {

// The request is taken by value and moved through, so the caller must go on with the one returned.
// The four functions below work the same way.
api::Request RouteInput::to_json(api::Request req, const RouteInput& body) { return api::with_json_body(std::move(req), body); }
api::Request LinkGeometryInput::to_json(api::Request req, const LinkGeometryInput& body) { return api::with_json_body(std::move(req), body); }
api::Request LinkTravelTimeInput::to_json(api::Request req, const LinkTravelTimeInput& body) { return api::with_json_body(std::move(req), body); }
api::Request DraftInput::to_json(api::Request req, const DraftInput& body) { return api::with_json_body(std::move(req), body); }
api::Request TravelTimeRulesDto::to_json(api::Request req, const TravelTimeRulesDto& body) { return api::with_json_body(std::move(req), body); }

json::Result<RoutingReportDto> RoutingReportDto::from_json(json::Reader& r) { return json::read<RoutingReportDto>(r); }
json::Result<AdoptionReportDto> AdoptionReportDto::from_json(json::Reader& r) {
    return json::read<AdoptionReportDto>(r);
}
json::Result<TravelTimeRulesDto> TravelTimeRulesDto::from_json(json::Reader& r) {
    return json::read<TravelTimeRulesDto>(r);
}

}  // namespace melvora

namespace melvora::api {

ApiResult<std::vector<NetworkSummaryDto>> api_list_networks(const ApiClient& client) {
    return get_json<std::vector<NetworkSummaryDto>>(client, "api/networks");
}

ApiResult<std::vector<LineDto>> api_list_lines(const ApiClient& client, const Uuid& network_id) {
    return get_json<std::vector<LineDto>>(client, "api/networks/" + network_id.to_string() + "/lines");
}

ApiResult<NetworkMapDto> api_get_network_map(const ApiClient& client, const Uuid& network_id) {
    return get_json<NetworkMapDto>(client, "api/networks/" + network_id.to_string() + "/map");
}

ApiResult<MapStopDto> api_create_stop(const ApiClient& client, const Uuid& network_id, const StopInput& stop) {
    return post_create<MapStopDto>(client, "api/networks/" + network_id.to_string() + "/stops", stop);
}

// Only success or the error comes back; a caller that wants the stop as stored has to read the map
// again.
ApiResult<void> api_update_stop(const ApiClient& client, const Uuid& stop_id, const StopInput& stop) {
    return send_json_no_content(client, "PUT", "api/stops/" + stop_id.to_string(), stop);
}

ApiResult<void> api_save_route(const ApiClient& client, std::string_view path, std::string_view method,
                               const RouteInput& route) {
    return send_json_no_content(client, method, path, route);
}

namespace {

/// The route body sent; the route as the server saved it, none when its reply holds none.
ApiResult<std::optional<MapRouteDto>> route_saved(const ApiClient& client, std::string_view method, const std::string& path,
                                                  const RouteInput& route) {
    // Put together by hand because the raw reply is needed below: a decoding helper would report
    // an empty body as an error.
    auto req = client.authorize(detail::with_body(detail::prepare(client, method, path), route));
    auto reply = detail::send_checked(client, req);
    // Last point at which an error is returned. After it the server has accepted the save, and
    // reporting a failure could lead the user to create the same route twice.
    if (!reply) return failure(std::move(reply).error());
    // A reply without the route: the map read after it shows it.
    if (reply->body_error || json::is_blank_body(reply->body)) return std::optional<MapRouteDto>{};
    // This moves the reply away, so the blank-body test has to come before it.
    auto saved = decode_json<MapRouteDto>(std::move(*reply));
    // A body that does not decode, or a route with a nil id, counts as no route, since the caller
    // could not address it.
    if (!saved || saved->id.is_nil()) return std::optional<MapRouteDto>{};
    return std::optional<MapRouteDto>(std::move(*saved));
}

}  // namespace

ApiResult<std::optional<MapRouteDto>> api_create_route(const ApiClient& client, const Uuid& line_id, const RouteInput& route) {
    return route_saved(client, "POST", line_routes_path(line_id), route);
}

ApiResult<std::optional<MapRouteDto>> api_update_route(const ApiClient& client, const Uuid& route_id, const RouteInput& route) {
    return route_saved(client, "PUT", "api/routes/" + route_id.to_string(), route);
}

ApiResult<RoutingReportDto> api_route_link_by_road(const ApiClient& client, const Uuid& link_id,
                                                   const std::optional<std::string>& gauge,
                                                   const std::vector<double>& vias, bool preview) {
    // The query is built apart from the path so that "?" is written only when something follows.
    // Preview with gauge "A B" gives "?preview=true&gauge=A%20B", the gauge alone "?gauge=A%20B",
    // and neither leaves the path bare. An empty gauge counts as none.
    std::string query;
    if (preview) query = "preview=true";
    if (gauge && !gauge->empty()) {
        if (!query.empty()) query += '&';
        query += "gauge=" + percent_encode(*gauge);
    }
    std::string path = "api/links/" + link_id.to_string() + "/route-by-road";
    if (!query.empty()) path += "?" + query;
    // The passage points are sent even when there are none, as an empty list.
    return post_json<RoutingReportDto>(client, path, vias);
}

ApiResult<RoutingReportDto> api_route_by_road(const ApiClient& client, const Uuid& route_id, bool overwrite,
                                              const std::optional<std::string>& gauge) {
    // The overwrite flag is written in both cases, so "?" is already there and the gauge can be
    // added with "&" without a test.
    std::string path = "api/routes/" + route_id.to_string() + "/route-by-road?overwrite=" + (overwrite ? "true" : "false");
    if (gauge && !gauge->empty()) path += "&gauge=" + percent_encode(*gauge);
    return post_empty<RoutingReportDto>(client, path);
}

ApiResult<MapLinkDto> api_save_link_geometry(const ApiClient& client, const Uuid& link_id,
                                             const LinkGeometryInput& geometry) {
    return put_json<MapLinkDto>(client, "api/links/" + link_id.to_string() + "/geometry", geometry);
}

ApiResult<MapLinkDto> api_set_link_travel_time(const ApiClient& client, const Uuid& link_id,
                                               std::optional<double> seconds) {
    // The seconds field is not marked left_out_when_absent, so no value travels as an explicit
    // null. Leaving the key out would no longer state that the link returns to the rules.
    return put_json<MapLinkDto>(client, "api/links/" + link_id.to_string() + "/travel-time",
                                LinkTravelTimeInput{seconds});
}

// Body and reply share one type, so the caller can replace its rules with those the server
// returns.
ApiResult<TravelTimeRulesDto> api_save_travel_time_rules(const ApiClient& client, const Uuid& network_id,
                                                         const TravelTimeRulesDto& rules) {
    return put_json<TravelTimeRulesDto>(client, "api/networks/" + network_id.to_string() + "/travel-time-rules",
                                        rules);
}

std::string geocode_path(std::string_view query, double lat, double lon) {
    // Two coordinates in degrees need about 30 characters, well within the buffer, and snprintf
    // would cut a longer text, not overrun. Five decimals are about one metre: 48.856614 and
    // 2.3522219 give "&lat=48.85661&lon=2.35222".
    char tail[96];
    std::snprintf(tail, sizeof tail, "&lat=%.5f&lon=%.5f", lat, lon);
    return "api/geocode?q=" + percent_encode(query) + tail;
}

ApiResult<std::vector<GeocodeResultDto>> api_geocode(const ApiClient& client, std::string_view query, double lat,
                                                     double lon) {
    return get_json<std::vector<GeocodeResultDto>>(client, geocode_path(query, lat, lon));
}

ApiResult<NetworkHealthDto> api_network_health(const ApiClient& client, const Uuid& network_id, const Date& day) {
    return get_json<NetworkHealthDto>(client, "api/networks/" + network_id.to_string() + "/health?date=" + day.to_string());
}

// The name travels in the JSON body, so unlike the geocode text it is not percent-encoded.
ApiResult<NetworkSummaryDto> api_create_draft(const ApiClient& client, const Uuid& network_id, const std::string& name) {
    return post_json<NetworkSummaryDto>(client, "api/networks/" + network_id.to_string() + "/variants", DraftInput{name});
}

}  // namespace melvora::api

// Each line here pairs with a MELVORA_JSON_EXTERN line in the header; a type added to one list
// needs its entry in the other. They stand outside the namespaces, hence the full names.
MELVORA_JSON_INSTANTIATE(melvora::DraftInput)
MELVORA_JSON_INSTANTIATE(melvora::RouteInput)
MELVORA_JSON_INSTANTIATE(melvora::RoutingReportDto)
MELVORA_JSON_INSTANTIATE(melvora::AdoptionReportDto)
MELVORA_JSON_INSTANTIATE(melvora::LinkGeometryInput)
MELVORA_JSON_INSTANTIATE(melvora::LinkTravelTimeInput)
MELVORA_JSON_INSTANTIATE(melvora::TravelTimeRulesDto)
