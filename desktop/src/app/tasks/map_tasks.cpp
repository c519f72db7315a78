/*
 * Runs the map's server work: stops, lines, routes, road tracing, links, travel-time rules,
 * drafts, adoption, import and export. A `task_` function moves its arguments into a lambda and
 * wraps it with `job` or `write_job`; the lambda makes the API call and packs the outcome, value
 * or error, into the one `Message` it returns. Writes answer with `MapSaved` or `TaskDone` for map
 * records and `NetworkChanged` for whole networks, tracing has its own messages, and reads have
 * one message type per query. The longer sequences (tracing a line, recomputing times, importing a
 * file) are plain functions on an `ApiClient`, which the tasks call from inside their job.
 */
#include "app/tasks/map_tasks.hpp"

#include "api/calls.hpp"
#include "api/endpoints/downloads.hpp"
#include "api/endpoints/network.hpp"
#include "api/check_response.hpp"
#include "api/endpoints/paths.hpp"
#include "app/message/map.hpp"
#include "app/message/results.hpp"
#include "bem/csv.hpp"
#include "json/value.hpp"
#include "platform/platform.hpp"
#include "text/format.hpp"
#include "app/tasks/batch_run.hpp"
#include "app/tasks/task_log.hpp"

#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

namespace melvora::app {

namespace fs = std::filesystem;

// The `ApiResult` goes whole into the message, so a failed search arrives in the same
// `GeocodeLoaded` as the hits, and the receiver must test it.
Task task_geocode(Client c, std::string query, double lat, double lon) {
    return job("task_geocode", [c = std::move(c), query = std::move(query), lat, lon]() -> Message {
        return GeocodeLoaded{api::api_geocode(*c, query, lat, lon)};
    });
}

Task task_network_health(Client c, Uuid network_id, Date day) {
    return job("task_network_health", [c = std::move(c), network_id, day]() -> Message {
        return NetworkHealthLoaded{api::api_network_health(*c, network_id, day)};
    });
}

// The success text quotes the name in the reply, not the one that was asked for, so it shows what
// the server really stored.
WriteJob task_create_draft(Client c, Uuid network_id, std::string name) {
    return write_job("task_create_draft", [c = std::move(c), network_id, name = std::move(name)]() -> Message {
        auto draft = api::api_create_draft(*c, network_id, name);
        if (!draft) return NetworkChanged{failure(std::move(draft).error())};
        return NetworkChanged{"Brouillon « " + draft->name + " » créé"};
    });
}

// Answers with `NetworkChanged`, unlike the deletes of stops, lines and routes below, which answer
// with `TaskDone`.
WriteJob task_delete_network(Client c, Uuid network_id) {
    return write_job("task_delete_network", [c = std::move(c), network_id]() -> Message {
        auto map_done = api::send_no_content(*c, "DELETE", "api/networks/" + network_id.to_string());
        if (!map_done) return NetworkChanged{failure(std::move(map_done).error())};
        return NetworkChanged{std::string("Réseau supprimé")};
    });
}

// Stops.

namespace {

// `before` is joined to the opening quote as it stands, so it must bring its own trailing space:
// "Arrêt " and a stop named Gare give "Arrêt « Gare » créé", while "" gives "« Gare » créé".
std::string created_text(std::string_view before, const MapStopDto& stop) {
    return std::string(before) + "« " + stop.name + " » créé";
}

// For calls that return no body. Being a plain function, this overload wins over the template
// below when the result is `ApiResult<void>`.
Message map_done(api::ApiResult<void> r, std::string text) {
    if (!r) return TaskDone{failure(std::move(r).error())};
    return TaskDone{std::move(text)};
}

// For calls that do return a body: the value is dropped, and just the error or the given text goes
// on. Use `saved` or a hand-built `MapSaved` where the receiver needs the record.
template <class T>
Message map_done(api::ApiResult<T> r, std::string text) {
    if (!r) return TaskDone{failure(std::move(r).error())};
    return TaskDone{std::move(text)};
}

// `record` is filled on failure as well as on success, so a form can tell that a refusal concerns
// the record it is editing. The reply's value is not passed on.
template <class T>
Message saved(MapSave what, api::ApiResult<T> r, std::string text, std::optional<Uuid> record = std::nullopt) {
    if (!r) return MapSaved{what, failure(std::move(r).error()), record};
    return MapSaved{what, std::move(text), record};
}

// `tail` is appended unescaped and may hold a query string; a value that needs encoding must be
// encoded by the caller, as `route_analysis_path` does with the gauge.
std::string id_path(std::string_view head, const Uuid& id, std::string_view tail = {}) {
    return std::string(head) + id.to_string() + std::string(tail);
}

// Callers hold "no gauge" as an empty string, the API calls take it as an absent optional; this is
// where one becomes the other.
std::optional<std::string> gauge_or_none(const std::string& gauge) {
    if (gauge.empty()) return std::nullopt;
    return gauge;
}

}  // namespace

namespace {

/// A new stop's reply: the stop as the server made it.
Message stop_made(api::ApiResult<MapStopDto> made, std::string_view before, const StopInput& sent) {
    // No `record` here: a refused creation has no id to give.
    if (!made) return MapSaved{MapSave::NewStop, failure(std::move(made).error())};
    // A reply that does not name the stop: the map read after it does.
    if (made->id.is_nil()) {
        // The name that was sent stands in for a missing one, so the text does not show empty
        // quotes. `record` and `stop` stay unset, which keeps a nil id away from the receiver.
        if (made->name.empty()) made->name = sent.name;
        return MapSaved{.what = MapSave::NewStop, .result = created_text(before, *made)};
    }
    // The text is built before `*made` is moved into the message. The id is also read in time,
    // because braced initialisers are evaluated from left to right and `.record` comes before
    // `.stop`.
    const std::string text = created_text(before, *made);
    return MapSaved{.what = MapSave::NewStop, .result = text, .record = made->id, .stop = std::move(*made)};
}

}  // namespace

// Differs from `task_create_stop_at_address` just in the prefix of the text: none here, "Arrêt "
// there. Both share the job label of `task_save_stop`.
WriteJob task_create_stop(Client c, Uuid network_id, StopInput stop) {
    return write_job("task_save_stop", [c = std::move(c), network_id, stop = std::move(stop)]() -> Message {
        return stop_made(api::api_create_stop(*c, network_id, stop), "", stop);
    });
}

WriteJob task_create_stop_at_address(Client c, Uuid network_id, StopInput stop) {
    return write_job("task_save_stop", [c = std::move(c), network_id, stop = std::move(stop)]() -> Message {
        return stop_made(api::api_create_stop(*c, network_id, stop), "Arrêt ", stop);
    });
}

// Passes the stop's id as the record, so the message names the stop whether the update went
// through or not.
WriteJob task_save_stop(Client c, Uuid stop_id, StopInput stop) {
    return write_job("task_save_stop", [c = std::move(c), stop_id, stop = std::move(stop)]() -> Message {
        return saved(MapSave::Stop, api::api_update_stop(*c, stop_id, stop), "Arrêt enregistré", stop_id);
    });
}

// Makes the same update call as `task_save_stop`, so `stop` must carry the other fields too, not
// just the new position. The answer is a `TaskDone`, which does not identify the stop.
WriteJob task_move_stop(Client c, Uuid stop_id, StopInput stop) {
    return write_job("task_move_stop", [c = std::move(c), stop_id, stop = std::move(stop)]() -> Message {
        return map_done(api::api_update_stop(*c, stop_id, stop), "Arrêt déplacé");
    });
}

WriteJob task_delete_stop(Client c, Uuid stop_id) {
    return write_job("task_delete_stop", [c = std::move(c), stop_id]() -> Message {
        return map_done(api::send_no_content(*c, "DELETE", id_path("api/stops/", stop_id)), "Arrêt supprimé");
    });
}

// The stop's id travels with the reply, so an answer that arrives after another stop was selected
// can be recognised.
Task task_stop_usage(Client c, Uuid stop_id) {
    return job("task_stop_usage", [c = std::move(c), stop_id]() -> Message {
        return StopUsageLoaded{stop_id, api::get_json<StopUsageDto>(*c, id_path("api/stops/", stop_id, "/usages"))};
    });
}

// The search distance is fixed in the query at 35 metres; callers cannot vary it.
Task task_stop_merges(Client c, Uuid network_id) {
    return job("task_stop_merges", [c = std::move(c), network_id]() -> Message {
        return StopMergesLoaded{api::get_json<std::vector<StopMergeGroupDto>>(
            *c, id_path("api/networks/", network_id, "/stop-merges?meters=35.0"))};
    });
}

// The counts come from the reply, not from `groups`: 3 merged stops and 2 routes give "3 arrêt(s)
// fusionné(s) (2 itinéraire(s) repris)".
WriteJob task_merge_stops(Client c, Uuid network_id, std::vector<StopMergeGroupInput> groups) {
    return write_job("task_merge_stops", [c = std::move(c), network_id, groups = std::move(groups)]() -> Message {
        auto r = api::post_json<StopMergeResultDto>(*c, id_path("api/networks/", network_id, "/stop-merges"),
                                                    StopMergeInput{groups});
        if (!r) return TaskDone{failure(std::move(r).error())};
        return TaskDone{std::to_string(r->merged) + " arrêt(s) fusionné(s) (" + std::to_string(r->routes) +
                        " itinéraire(s) repris)"};
    });
}

// Lines and routes.

WriteJob task_save_line(Client c, Uuid network_id, std::optional<Uuid> line_id, LineInput line) {
    return write_job("task_save_line", [c = std::move(c), network_id, line_id, line = std::move(line)]() -> Message {
        // Without an id the line is created and comes back in the message; with one it is updated
        // through a PUT whose reply has no body, so that message holds the id alone.
        if (!line_id) {
            auto made = api::post_create<MapLineDto>(*c, id_path("api/networks/", network_id, "/lines"), line);
            if (!made) return MapSaved{MapSave::Line, failure(std::move(made).error())};
            // A reply without the line's id: the line is read again with the map, no form takes a nil id.
            if (made->id.is_nil()) return MapSaved{MapSave::Line, std::string("Ligne enregistrée")};
            // The id is copied out before `*made` is moved. The fields are positional: the empty
            // fourth one is the slot `link_saved` fills with a link, the fifth takes the line, so
            // a field inserted before them in `MapSaved` would shift both.
            const Uuid id = made->id;
            return MapSaved{MapSave::Line, std::string("Ligne enregistrée"), id, std::nullopt, std::move(*made)};
        }
        return saved(MapSave::Line, api::send_json_no_content(*c, "PUT", id_path("api/lines/", *line_id), line),
                     "Ligne enregistrée", line_id);
    });
}

WriteJob task_delete_line(Client c, Uuid line_id) {
    return write_job("task_delete_line", [c = std::move(c), line_id]() -> Message {
        return map_done(api::send_no_content(*c, "DELETE", id_path("api/lines/", line_id)), "Ligne supprimée");
    });
}

// The created route goes back whole in `.route`; `record` is left empty, so the receiver takes the
// id from the route itself.
WriteJob task_create_route(Client c, Uuid line_id, RouteInput route) {
    return write_job("task_save_route", [c = std::move(c), line_id, route = std::move(route)]() -> Message {
        auto made = api::api_create_route(*c, line_id, route);
        if (!made) return MapSaved{MapSave::Route, failure(std::move(made).error())};
        return MapSaved{.what = MapSave::Route, .result = std::string("Itinéraire créé"), .route = std::move(*made)};
    });
}

// `rename` changes nothing in the request. It picks the `MapSave` kind and the text, and the kind
// is set on failure too, so the receiver knows which of the two actions was refused.
WriteJob task_update_route(Client c, Uuid route_id, RouteInput route, bool rename) {
    return write_job("task_save_route", [c = std::move(c), route_id, route = std::move(route), rename]() -> Message {
        const MapSave what = rename ? MapSave::RouteRename : MapSave::Route;
        auto made = api::api_update_route(*c, route_id, route);
        if (!made) return MapSaved{what, failure(std::move(made).error())};
        return MapSaved{.what = what,
                        .result = std::string(rename ? "Itinéraire renommé et enregistré" : "Itinéraire mis à jour"),
                        .route = std::move(*made)};
    });
}

WriteJob task_delete_route(Client c, Uuid route_id) {
    return write_job("task_delete_route", [c = std::move(c), route_id]() -> Message {
        return map_done(api::send_no_content(*c, "DELETE", id_path("api/routes/", route_id)), "Itinéraire supprimé");
    });
}

// Options left off are omitted rather than sent empty or false. Gauge "1435" with `osm` gives
// "?gauge=1435&osm=true", an empty gauge with `osm` gives "?osm=true", and with neither the path
// ends at "/analyze" with no question mark.
std::string route_analysis_path(const Uuid& route_id, std::string_view gauge, bool osm) {
    std::string query;
    if (!gauge.empty()) query = "gauge=" + api::percent_encode(gauge);
    if (osm) query += std::string(query.empty() ? "" : "&") + "osm=true";
    return id_path("api/routes/", route_id, "/analyze") + (query.empty() ? "" : "?" + query);
}

Task task_route_analysis(Client c, Uuid route_id, std::string gauge, bool osm) {
    return job("task_route_analysis", [c = std::move(c), route_id, gauge = std::move(gauge), osm]() -> Message {
        return RouteAnalysisLoaded{route_id, api::get_json<RouteAnalysisDto>(*c, route_analysis_path(route_id, gauge, osm))};
    });
}

// Road tracing.

WriteJob task_trace_route(Client c, Uuid route_id, bool overwrite, std::string gauge) {
    return write_job("task_route_by_road", [c = std::move(c), route_id, overwrite, gauge = std::move(gauge)]() -> Message {
        return RouteByRoadDone{api::api_route_by_road(*c, route_id, overwrite, gauge_or_none(gauge))};
    });
}

// Traces the routes one after another, merges their reports into one and stops at the first
// refusal, returning its error. Routes traced before that stay traced, which is why the
// out-parameters exist: with three routes and the third refused, `*traced` holds the merged report
// of the first two and `*part` describes a run stopped at index 2. Both pointers may be null.
api::ApiResult<RoutingReportDto> trace_line_routes(const api::ApiClient& c, const std::vector<Uuid>& route_ids,
                                                   bool overwrite, const std::string& gauge, std::optional<BatchPart>* part,
                                                   std::optional<RoutingReportDto>* traced) {
    // Summed in 64 bits, since overflowing a signed 32-bit sum is undefined behaviour; the totals
    // are narrowed once, when the report is closed.
    std::int64_t routed = 0, failed = 0, kept = 0;
    RoutingReportDto report;
    // Signed 32-bit, as the counts come.
    const auto count = [](std::int64_t n) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(n)); };
    // Must run before the report leaves the function, on the failure path as well as at the end:
    // until then its counts and message are still the defaults. The single routes' own messages
    // are not kept.
    const auto totals = [&] {
        report.routed = count(routed);
        report.failed = count(failed);
        report.kept = count(kept);
        report.message = std::to_string(report.routed) + " tronçon(s) tracé(s) sur la ligne";
    };
    // Every route's links, issues and risks, in the routes' order.
    const auto append = [](auto& into, auto& more) {
        // A list that is absent from a reply leaves the merged one alone, so it stays absent if no
        // route sent one. A list that is present but empty does make it present.
        if (!more) return;
        if (!into) into.emplace();
        into->insert(into->end(), std::make_move_iterator(more->begin()), std::make_move_iterator(more->end()));
    };
    for (std::size_t i = 0; i < route_ids.size(); ++i) {
        const Uuid& id = route_ids[i];
        auto r = api::api_route_by_road(c, id, overwrite, gauge_or_none(gauge));
        if (!r) {
            // The keys cover the whole list in its order, not just the routes done, so that the
            // run's index `i` lines up with the refused route.
            std::vector<std::string> keys;
            for (const Uuid& route : route_ids) keys.push_back("route:" + route.to_string());
            // The error is copied here because it is needed again: the return below moves it out
            // of `r`.
            BatchRun run{i, r.error()};
            // A single route is not a batch, so its refusal is reported by the error alone.
            if (part && route_ids.size() > 1) *part = batch_part(run, std::move(keys));
            // If the first route is refused nothing was traced, and `*traced` stays empty rather
            // than holding a report of zeros.
            if (traced && i > 0) {
                totals();
                *traced = std::move(report);
            }
            return failure(std::move(r).error());
        }
        routed += r->routed;
        failed += r->failed;
        kept += r->kept;
        report.links.insert(report.links.end(), std::make_move_iterator(r->links.begin()),
                            std::make_move_iterator(r->links.end()));
        append(report.issues, r->issues);
        append(report.risks, r->risks);
        // Engine and gauge are not merged: each pass overwrites them, so the report shows those of
        // the last route traced.
        report.engine = std::move(r->engine);
        report.gauge = std::move(r->gauge);
    }
    // An empty `route_ids` also ends here, as a success with "0 tronçon(s) tracé(s) sur la ligne".
    totals();
    return report;
}

WriteJob task_trace_line_routes(Client c, std::vector<Uuid> route_ids, bool overwrite, std::string gauge) {
    return write_job("task_route_by_road",
                     [c = std::move(c), route_ids = std::move(route_ids), overwrite, gauge = std::move(gauge)]() -> Message {
                         std::optional<BatchPart> part;
                         std::optional<RoutingReportDto> traced;
                         // The call needs its own statement: it fills `part` and `traced`, which
                         // are moved into the message on the next line. On success both stay
                         // empty.
                         auto report = trace_line_routes(*c, route_ids, overwrite, gauge, &part, &traced);
                         return RouteByRoadDone{std::move(report), std::move(part), std::move(traced)};
                     });
}

// Sends neither gauge nor via points. The final `false` makes the call store its result, where
// `task_preview_link_detour` passes `true`.
WriteJob task_retrace_link(Client c, Uuid link_id) {
    return write_job("task_route_by_road", [c = std::move(c), link_id]() -> Message {
        return RouteByRoadDone{api::api_route_link_by_road(*c, link_id, std::nullopt, {}, false)};
    });
}

WriteJob task_trace_link(Client c, Uuid link_id, std::string gauge) {
    return write_job("task_route_by_road", [c = std::move(c), link_id, gauge = std::move(gauge)]() -> Message {
        return RouteByRoadDone{api::api_route_link_by_road(*c, link_id, gauge_or_none(gauge), {}, false)};
    });
}

// `vias` is passed on as a flat list of numbers, unchecked here. The preview below takes the same
// arguments, so a detour can be applied exactly as it was previewed.
WriteJob task_apply_link_detour(Client c, Uuid link_id, std::string gauge, std::vector<double> vias) {
    return write_job("task_route_by_road",
                     [c = std::move(c), link_id, gauge = std::move(gauge), vias = std::move(vias)]() -> Message {
                         return RouteByRoadDone{api::api_route_link_by_road(*c, link_id, gauge_or_none(gauge), vias, false)};
                     });
}

// Same call as `task_apply_link_detour` but with the preview flag set. It answers with
// `LinkRouteByRoadDone` instead of `RouteByRoadDone`, so the receiver does not take a proposal for
// a saved path.
WriteJob task_preview_link_detour(Client c, Uuid link_id, std::string gauge, std::vector<double> vias) {
    return write_job("task_route_by_road",
                     [c = std::move(c), link_id, gauge = std::move(gauge), vias = std::move(vias)]() -> Message {
                         return LinkRouteByRoadDone{api::api_route_link_by_road(*c, link_id, gauge_or_none(gauge), vias, true)};
                     });
}

// Links.

namespace {

/// A link saved, with the link as the server holds it since.
Message link_saved(MapSave what, api::ApiResult<MapLinkDto> r, std::string text, const Uuid& link_id) {
    // On failure the message carries the id but no link, so the receiver has nothing to overwrite
    // its own copy with.
    if (!r) return MapSaved{what, failure(std::move(r).error()), link_id};
    return MapSaved{what, std::move(text), link_id, std::move(*r)};
}

Message link_time_saved(api::ApiResult<MapLinkDto> r, std::string text, const Uuid& link_id) {
    return link_saved(MapSave::LinkTime, std::move(r), std::move(text), link_id);
}

}  // namespace

// An empty `seconds` sends the very request of `task_reset_link_time`; just the confirmation text
// would differ.
WriteJob task_set_link_time(Client c, Uuid link_id, std::optional<double> seconds) {
    return write_job("task_save_link", [c = std::move(c), link_id, seconds]() -> Message {
        return link_time_saved(api::api_set_link_travel_time(*c, link_id, seconds), "Temps de parcours mis à jour", link_id);
    });
}

// Passing no value removes the imposed time, and the link goes back to the time given by the
// network's rules.
WriteJob task_reset_link_time(Client c, Uuid link_id) {
    return write_job("task_save_link", [c = std::move(c), link_id]() -> Message {
        return link_time_saved(api::api_set_link_travel_time(*c, link_id, std::nullopt), "Temps remis aux règles du réseau",
                               link_id);
    });
}

// Uses the same geometry call as `task_copy_reverse_geometry`. The `MapSave` kind is what tells
// the receiver whether the length or the path was edited.
WriteJob task_save_commercial_length(Client c, Uuid link_id, LinkGeometryInput geometry) {
    return write_job("task_save_link", [c = std::move(c), link_id, geometry = std::move(geometry)]() -> Message {
        return link_saved(MapSave::LinkLength, api::api_save_link_geometry(*c, link_id, geometry),
                          "Longueur commerciale enregistrée", link_id);
    });
}

// Nothing here looks up or reverses the opposite link: `geometry` must already run in this link's
// direction when it is passed in.
WriteJob task_copy_reverse_geometry(Client c, Uuid link_id, LinkGeometryInput geometry) {
    return write_job("task_save_link", [c = std::move(c), link_id, geometry = std::move(geometry)]() -> Message {
        return link_saved(MapSave::LinkPath, api::api_save_link_geometry(*c, link_id, geometry), "Tracé copié depuis le sens inverse",
                          link_id);
    });
}

// Goes through `saved`, so unlike the other link edits the message names the link without carrying
// its new state.
WriteJob task_save_link_tracks(Client c, Uuid link_id, LinkTracksInput tracks) {
    return write_job("task_save_link", [c = std::move(c), link_id, tracks]() -> Message {
        return saved(MapSave::LinkTracks, api::put_json<MapLinkDto>(*c, id_path("api/links/", link_id, "/tracks"), tracks),
                     "Infrastructure de voies enregistrée", link_id);
    });
}

// Travel-time rules.

WriteJob task_save_travel_time_rules(Client c, Uuid network_id, TravelTimeRulesDto rules) {
    return write_job("task_travel_time_rules", [c = std::move(c), network_id, rules = std::move(rules)]() -> Message {
        auto r = api::api_save_travel_time_rules(*c, network_id, rules);
        if (!r) return MapSaved{MapSave::TravelTimeRules, failure(std::move(r).error())};
        return MapSaved{MapSave::TravelTimeRules, std::string("Règles de temps enregistrées")};
    });
}

// Two requests in a fixed order: the rules are saved first, because the recompute request does not
// contain them and works from what the server holds. If the second one fails, the new rules remain
// saved although the error is all that is returned.
api::ApiResult<std::string> recompute_travel_times(const api::ApiClient& c, const Uuid& network_id,
                                                   const TravelTimeRulesDto& rules, bool replace_schedule) {
    auto saved_rules = api::api_save_travel_time_rules(c, network_id, rules);
    if (!saved_rules) return failure(std::move(saved_rules).error());
    auto r = api::post_empty<RecomputeReportDto>(
        c, id_path("api/networks/", network_id, "/travel-times/recompute?replaceSchedule=") +
               (replace_schedule ? "true" : "false"));
    if (!r) return failure(std::move(r).error());
    // For example 12 updated and 3 kept give "12 tronçon(s) recalculé(s) (3 temps imposés
    // conservés)".
    return std::to_string(r->updated) + " tronçon(s) recalculé(s) (" + std::to_string(r->keptManual) +
           " temps imposés conservés)";
}

// The result is handed over as it is, so the message holds either the summary or the error of
// whichever request failed.
WriteJob task_recompute_travel_times(Client c, Uuid network_id, TravelTimeRulesDto rules, bool replace_schedule) {
    return write_job("task_travel_time_rules",
                     [c = std::move(c), network_id, rules = std::move(rules), replace_schedule]() -> Message {
                         return MapSaved{MapSave::TravelTimeRules, recompute_travel_times(*c, network_id, rules, replace_schedule)};
                     });
}

// Drafts, adoption and revisions.

Task task_offer_diff(Client c, Uuid network_id) {
    return job("task_draft_revisions", [c = std::move(c), network_id]() -> Message {
        return OfferDiffLoaded{api::get_json<OfferDiffDto>(*c, id_path("api/networks/", network_id, "/differences"))};
    });
}

Task task_offer_compare(Client c, Uuid network_id) {
    return job("task_draft_revisions", [c = std::move(c), network_id]() -> Message {
        return OfferCompareLoaded{api::get_json<OfferCompareDto>(*c, id_path("api/networks/", network_id, "/compare"))};
    });
}

// With 4 added, 1 removed and 2 changed this reads "Mis en production : +4 ajoutée(s), −1
// retirée(s), ~2 modifiée(s)"; the escape is the typographic minus sign, not a hyphen.
std::string draft_applied_text(const DraftApplyDto& d) {
    return "Mis en production : +" + std::to_string(d.added) + " ajoutée(s), \u2212" + std::to_string(d.removed) +
           " retirée(s), ~" + std::to_string(d.changed) + " modifiée(s)";
}

WriteJob task_apply_draft(Client c, Uuid network_id, bool overwrite) {
    return write_job("task_draft_revisions", [c = std::move(c), network_id, overwrite]() -> Message {
        // `preview=false` makes this the real application of the draft, not a trial run.
        auto r = api::post_json<DraftApplyDto>(*c, id_path("api/networks/", network_id, "/apply?preview=false"),
                                               DraftApplyInput{std::nullopt, overwrite});
        // The second field is set here and in `task_schedule_adoption`; the other failures in
        // these tasks leave it at its default.
        if (!r) return NetworkChanged{failure(std::move(r).error()), true};
        return NetworkChanged{draft_applied_text(*r)};
    });
}

// The fallback replaces blank text alone. Anything else goes to the parser and its result is
// returned unchanged, so a mistyped date is not silently turned into the fallback.
std::optional<Date> effective_adoption_date(std::string_view text, const Date& fallback) {
    if (trim_unicode_whitespace(text).empty()) return fallback;
    return text::parse_date(text);
}

// A GET on the path that `task_schedule_adoption` POSTs to: with the same `from`, the preview
// describes the adoption that would be scheduled.
Task task_preview_adoption(Client c, Uuid network_id, Date from) {
    return job("task_draft_revisions", [c = std::move(c), network_id, from]() -> Message {
        return AdoptionPreviewLoaded{
            api::get_json<AdoptionReportDto>(*c, id_path("api/networks/", network_id, "/adoption?from=") + from.to_string())};
    });
}

WriteJob task_schedule_adoption(Client c, Uuid network_id, Date from) {
    return write_job("task_draft_revisions", [c = std::move(c), network_id, from]() -> Message {
        auto r = api::post_empty<AdoptionReportDto>(
            *c, id_path("api/networks/", network_id, "/adoption?from=") + from.to_string());
        if (!r) return NetworkChanged{failure(std::move(r).error()), true};
        // The variant's name comes from the reply, the date from the request.
        return NetworkChanged{"Variante « " + r->variant + " » adoptée à compter du " + text::format_date_dmy(from)};
    });
}

WriteJob task_cancel_adoption(Client c, Uuid network_id) {
    return write_job("task_draft_revisions", [c = std::move(c), network_id]() -> Message {
        auto r = api::send_no_content(*c, "DELETE", id_path("api/networks/", network_id, "/adoption"));
        if (!r) return NetworkChanged{failure(std::move(r).error())};
        return NetworkChanged{std::string("Adoption programmée annulée")};
    });
}

Task task_network_history(Client c, Uuid network_id) {
    return job("task_draft_revisions", [c = std::move(c), network_id]() -> Message {
        return NetworkHistoryLoaded{api::get_json<NetworkHistoryDto>(*c, id_path("api/networks/", network_id, "/history"))};
    });
}

WriteJob task_undo_revision(Client c, Uuid revision_id) {
    return write_job("task_draft_revisions", [c = std::move(c), revision_id]() -> Message {
        auto r = api::send_no_content(*c, "POST", id_path("api/revisions/", revision_id, "/undo"));
        if (!r) return NetworkChanged{failure(std::move(r).error())};
        // The third field is set by this task alone, which lets the receiver tell an undone
        // revision from the other network changes.
        return NetworkChanged{std::string("Mise en production annulée"), false, true};
    });
}

// Import and export.

namespace {

// Local file errors are given the `Server` kind so that they travel as an ordinary `ApiError`. An
// empty name is shown as « fichier ».
api::ApiError unreadable_file(const std::string& name, const std::string& why) {
    return api::ApiError::of(api::ApiError::Server,
                             "Impossible de lire le fichier « " + (name.empty() ? std::string("fichier") : name) +
                                 " » : " + why);
}

}  // namespace

// Streams `body` to the import endpoint and judges the outcome in a strict order: local read
// error, request error, unreadable reply body, empty reply, invalid JSON. `name` serves both as
// the query parameter and in the texts.
api::ApiResult<std::string> import_network_body(const api::ApiClient& c, const std::string& name, api::StreamedBody body) {
    // The upload stops at the first failed read, so the server never receives a partial file.
    auto read_failed = std::make_shared<bool>(false);
    // The original reader is moved out first, because `body.read` is then replaced by a wrapper
    // around it. The flag is shared by pointer since the wrapper moves away with the request while
    // this function still has to read the flag afterwards.
    auto read = std::move(body.read);
    body.read = [read = std::move(read), read_failed](std::uint64_t offset, char* buffer, std::size_t max) {
        std::optional<std::size_t> n = read ? read(offset, buffer, max) : std::nullopt;
        // Zero bytes count as a failure just like no value: the size was announced up front, so a
        // source that runs dry early means the file is incomplete. A missing reader ends up here
        // too.
        if (!n || *n == 0) *read_failed = true;
        return n;
    };
    api::Request req = api::detail::prepare(c, "POST", "api/networks/import?file=" + api::percent_encode(name));
    req = api::set_request_header(std::move(req), "Content-Type", "application/octet-stream");
    req.streamed_body = std::move(body);
    // Replaces the request's default timeout, as a large archive takes far longer to send and
    // process than an ordinary call.
    req.timeout = kImportTimeout;
    auto reply = api::detail::send_checked(c, c.authorize(std::move(req)));
    // Tested before `reply`: breaking off the upload makes the request fail as well, and its
    // network error would hide the real cause, which is the local file.
    if (*read_failed)
        return failure(unreadable_file(name, "la lecture s'est interrompue en cours d'envoi ; rien n'a été importé."));
    if (!reply) return failure(std::move(reply).error());
    if (reply->body_error) return failure(api::ApiError::bad_json(*reply->body_error));
    // Any JSON value is an answer; an empty body is not.
    if (trim_unicode_whitespace(reply->body).empty())
        return failure(api::ApiError::bad_json("EOF while parsing a value at line 1 column 0"));
    // Decoded purely as a check that the reply is well-formed JSON; the value itself is not used.
    auto value = json::decode<json::Value>(reply->body);
    if (!value) return failure(api::ApiError::bad_json(value.error().to_string()));
    return "Réseau « " + name + " » importé";
}

api::ApiResult<std::string> import_network_file(const api::ApiClient& c, const fs::path& file) {
    std::string name;
    // The name is taken as UTF-8 bytes whatever the platform's path encoding. One that is not
    // valid UTF-8 is cleared instead of being put in the URL and the texts; the import then goes
    // on without a name.
    if (file.has_filename()) {
        const std::u8string u8 = file.filename().u8string();
        name.assign(u8.begin(), u8.end());
        if (!platform::is_valid_utf8(name)) name.clear();
    }
    // The `error_code` overload turns a missing or inaccessible file into a returned error, where
    // the plain one would throw out of the job.
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return failure(unreadable_file(name, ec.message()));
    // Held by `shared_ptr` because the reader is stored in a `std::function`, which needs a
    // copyable callable, and a stream cannot be copied. It also keeps the file open for as long as
    // the body exists.
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (!*in) return failure(unreadable_file(name, "ouverture impossible"));
    api::StreamedBody body{size, [in](std::uint64_t offset, char* buffer, std::size_t max) -> std::optional<std::size_t> {
                               // Seeks when the requested offset is not where the stream stands,
                               // for instance when sending restarts from 0. After a read that hit
                               // the end, `tellg` gives -1, which as an unsigned number matches no
                               // real offset, so the error state is cleared as well.
                               if (static_cast<std::uint64_t>(in->tellg()) != offset) {
                                   in->clear();
                                   in->seekg(static_cast<std::streamoff>(offset));
                               }
                               in->read(buffer, static_cast<std::streamsize>(max));
                               const std::streamsize n = in->gcount();
                               // A short last read sets the stream's fail bit yet still delivers
                               // data: with 10 bytes left and `max` at 16, `gcount` is 10 and
                               // those bytes are returned. Hence the test on `bad()` and not on
                               // `fail()`.
                               if (n <= 0 || in->bad()) return std::nullopt;
                               return static_cast<std::size_t>(n);
                           }};
    return import_network_body(c, name, std::move(body));
}

WriteJob task_import_network(Client c) {
    return write_job("task_import_network", [c = std::move(c)]() -> Message {
        // The dialog opens inside the job, so the job lasts as long as the user takes to choose.
        const platform::DialogOutcome chosen = platform::open_file_dialog(
            "Importer un réseau (GTFS, NeTEx, Neptune, AVL, TF)", {platform::FileFilter{"Archives réseau", {"zip", "xml"}}});
        // Cancelling is a success with an empty text, so the receiver must treat "" as nothing
        // done and not as a finished import.
        if (chosen.kind == platform::DialogOutcome::Kind::Cancelled) return NetworkChanged{std::string()};
        if (chosen.kind == platform::DialogOutcome::Kind::Failed)
            return NetworkChanged{failure(api::ApiError::of(api::ApiError::Server, "Sélection du fichier impossible : " + chosen.error))};
        return NetworkChanged{import_network_file(*c, chosen.path)};
    });
}

namespace {

// The name is used on success alone; a failed download carries just its error. The body is copied
// byte by byte into the vector, so binary archives come through unchanged.
Message downloaded(std::string name, api::ApiResult<std::string> body) {
    if (!body) return FileDownloaded{failure(std::move(body).error())};
    return FileDownloaded{DownloadedFile{std::move(name), std::vector<std::uint8_t>(body->begin(), body->end())}};
}

}  // namespace

Task task_export_gtfs(Client c, Uuid network_id) {
    return job("task_export_gtfs", [c = std::move(c), network_id]() -> Message {
        return downloaded("melvora-gtfs.zip", api::api_download(*c, api::network_gtfs_path(network_id)));
    });
}

// The lambda is `mutable` because it moves its captured `name` into the message. It is therefore
// good for one run: a second would find the name already moved from.
Task task_export_network(Client c, Uuid network_id, std::string format, std::string name) {
    return job("task_export_network",
               [c = std::move(c), network_id, format = std::move(format), name = std::move(name)]() mutable -> Message {
                   return downloaded(std::move(name), api::api_download(*c, api::network_export_path(network_id, format)));
               });
}

// "netex" gives "melvora-netex.xml" and "gtfs" gives "melvora-gtfs.zip". The comparison is
// case-sensitive, and a format not listed here gets ".zip".
std::string export_name(std::string_view format) {
    return "melvora-" + std::string(format) + (format == "netex" || format == "tf" ? ".xml" : ".zip");
}

std::string stops_csv(const NetworkMapDto& map) {
    // An absent value and a NaN or infinite one both become an empty cell, so no "nan" or "inf"
    // reaches the spreadsheet. `snprintf` is bounded by the buffer and rounds to the decimals
    // asked for: 149.6 with none gives "150".
    const auto fixed = [](const std::optional<double>& v, int decimals) -> std::string {
        if (!v || !std::isfinite(*v)) return {};
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, *v);
        return buf;
    };
    // The eight headings must stay in the order in which the loop appends its fields; a column
    // added to one has to be added to the other.
    std::string out = "Code;Nom;Type;Latitude;Longitude;Releve;Borne_kW;PMR\n";
    for (const MapStopDto& s : map.stops) {
        // Code and name are free text that may contain a semicolon or a quote, hence the escaping;
        // the other cells are numbers or Oui/Non. Six decimals of a degree keep a position to
        // about 0.1 m.
        out += bem::csv_escape_field(s.code) + ";" + bem::csv_escape_field(s.name) + ";" + std::to_string(s.kind) + ";" +
               fixed(s.lat, 6) + ";" + fixed(s.lon, 6) + ";" + (s.isReliefPoint ? "Oui" : "Non") + ";" +
               fixed(s.chargerKw, 0) + ";" + (s.wheelchairAccessible ? "Oui" : "Non") + "\n";
    }
    return out;
}

}  // namespace melvora::app
