// Network map: road tracings and analyses of lines and routes.
#include "app/update/map/tracings.hpp"

#include "app/tasks/map_tasks.hpp"
#include "app/update/record_writes.hpp"

#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace melvora::app::map_update {

namespace {

/// Hashes a link's two ends.
struct EndsHash {
    std::size_t operator()(const std::pair<Uuid, Uuid>& e) const noexcept {
        const std::hash<Uuid> h;
        return h(e.first) * 31u ^ h(e.second);
    }
};

/// A tracing of routes carries them and the links they run over, each once: a link's own writes
/// wait for it, and it for them. Named in one pass over the routes' stops.
Within tracing_within(const App& app, const std::vector<const MapRouteDto*>& routes, std::optional<Uuid> line = {}) {
    std::vector<std::string> records;
    records.reserve(routes.size() + 1);
    for (const MapRouteDto* r : routes) records.push_back(route_record(r->id));
    if (app.network_map) {
        // The loaded links by their two ends, in the map's order.
        std::unordered_map<std::pair<Uuid, Uuid>, std::vector<const MapLinkDto*>, EndsHash> by_ends;
        for (const MapLinkDto& l : app.network_map->links) by_ends[{l.from, l.to}].push_back(&l);
        std::unordered_set<Uuid> named;
        for (const MapRouteDto* r : routes)
            for (std::size_t i = 0; i + 1 < r->stopIds.size(); ++i)
                if (const auto it = by_ends.find({r->stopIds[i], r->stopIds[i + 1]}); it != by_ends.end())
                    for (const MapLinkDto* l : it->second)
                        if (named.insert(l->id).second) records.push_back(link_record(l->id));
    }
    if (line) records.push_back(line_record(*line));
    // The report is listed on the line it was asked on; the traced links are the base whatever is chosen since.
    return Within{}.in(Scope::Network).form(kLineReports).on_records(std::move(records));
}

/// A road tracing of every route of `line`: the line, its routes and their links wait for it.
Task trace_line(App& app, const MapLineDto& line, const Confirms& op, bool overwrite, std::string gauge) {
    std::vector<Uuid> ids;
    std::vector<const MapRouteDto*> routes;
    for (const MapRouteDto& r : line.routes) {
        ids.push_back(r.id);
        routes.push_back(&r);
    }
    return app.start_write(task_trace_line_routes(app.api, std::move(ids), overwrite, std::move(gauge)), op, confirming_traced(),
                           tracing_within(app, routes, line.id));
}

}  // namespace

std::optional<Uuid> analysed_route(const App& app) {
    const MapLineDto* line = loaded_line(app, app.selected_line);
    if (!line) return std::nullopt;
    std::optional<Uuid> route = app.selected_route;
    if (!route && !line->routes.empty()) route = line->routes.front().id;
    return route;
}

void show_route_analysis(App& app) {
    const std::optional<Uuid> route = analysed_route(app);
    const auto* analyses = app.get(app.route_analyses);
    if (!route || !analyses) return;
    if (const auto it = analyses->find(*route); it != analyses->end()) app.put(app.route_risks, it->second);
}

Task analyze_route(App& app) {
    const std::optional<Uuid> route = analysed_route(app);
    if (!app.api || !route) return Task::none();
    // Kept per route of the line it was asked on: answered once another route is chosen, it shows
    // when its own is chosen again.
    return app.within(task_route_analysis(app.api, *route, app.vehicle_gauge, app.include_low_bridges),
                      Within{}.in(Scope::Network | Scope::MapLine));
}

Task route_analysis_loaded(App& app, RouteAnalysisLoaded& x) {
    if (!x.result) {
        app.handle_api_error(std::move(x.result).error());
        return Task::none();
    }
    const bool shown = analysed_route(app) == x.route_id;
    if (shown) {
        app.push_toast(ToastKind::Info, x.result->summary);
    } else {
        const auto [line, route] = loaded_route(app, x.route_id);
        app.push_toast(ToastKind::Info, named("Itinéraire", route ? route->name : std::string()) + " : " + x.result->summary);
    }
    app.edit(app.route_analyses).insert_or_assign(x.route_id, std::move(x.result->risks));
    if (shown) show_route_analysis(app);
    return Task::none();
}

Task route_by_road(App& app, RouteByRoad& x) {
    const MapLineDto* line = loaded_line(app, x.id ? x.id : app.selected_line.get());
    if (!app.api || !line || line->routes.empty() || app.writing(x.op())) return Task::none();
    Task t = trace_line(app, *line, x.op(), true, std::string());
    if (!t.is_none()) app.push_toast(ToastKind::Info, "Calcul du tracé routier en cours…");
    return t;
}

Task trace_route_by_road(App& app, TraceRouteByRoad& x) {
    const auto [line, route] = loaded_route(app, x.id ? x.id : app.selected_route.get());
    if (!app.api || !route || app.writing(x.op())) return Task::none();
    Task t = app.start_write(task_trace_route(app.api, route->id, x.value, app.vehicle_gauge), x.op(),
                             confirming_traced(), tracing_within(app, {route}));
    if (!t.is_none()) app.push_toast(ToastKind::Info, "Tracé routier de l'itinéraire en cours…");
    return t;
}

Task trace_line_routes_by_road(App& app, TraceLineRoutesByRoad& x) {
    const MapLineDto* line = loaded_line(app, x.id ? x.id : app.selected_line.get());
    if (!app.api || !line || line->routes.empty() || app.writing(x.op())) return Task::none();
    Task t = trace_line(app, *line, x.op(), x.value, app.vehicle_gauge);
    if (!t.is_none()) app.push_toast(ToastKind::Info, "Tracé routier de tous les itinéraires de la ligne…");
    return t;
}

Task route_by_road_done(App& app, RouteByRoadDone& x) {
    // The report's toast and the reload came with its outcome; the issues and risks show
    // here, on the line (and route) it was traced for.
    if (!x.result) return Task::none();
    RoutingReportDto& report = *x.result;
    app.put(app.routing_issues, report.issues.value_or(std::vector<RoutingIssueDto>{}));
    if (report.risks) app.put(app.route_risks, std::move(*report.risks));
    return Task::none();
}

}  // namespace melvora::app::map_update
