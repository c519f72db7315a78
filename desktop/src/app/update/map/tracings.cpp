// Network map: road tracings and analyses of lines and routes.
#include "app/update/map/tracings.hpp"

#include "app/tasks/map_tasks.hpp"

namespace melvora::app::map_update {

namespace {

/// The links a route runs over in the loaded map, added once each.
void add_route_links(const App& app, const MapRouteDto& route, std::vector<Uuid>& links) {
    if (!app.network_map) return;
    for (std::size_t i = 0; i + 1 < route.stopIds.size(); ++i)
        for (const MapLinkDto& l : app.network_map->links)
            if (l.from == route.stopIds[i] && l.to == route.stopIds[i + 1] &&
                std::find(links.begin(), links.end(), l.id) == links.end())
                links.push_back(l.id);
}

/// A tracing of routes carries them and the links they run over: a link's own writes wait for it,
/// and it for them.
Within tracing_within(const App& app, const std::vector<const MapRouteDto*>& routes) {
    // The report is listed on the line it was asked on; the traced links are the base whatever is chosen since.
    Within w = Within{}.in(Scope::Network).form(kLineReports);
    std::vector<Uuid> links;
    for (const MapRouteDto* r : routes) {
        w = w.on_record(route_record(r->id));
        add_route_links(app, *r, links);
    }
    for (const Uuid& l : links) w = w.on_record(link_record(l));
    return w;
}

/// A road tracing of every route of `line`: the line, its routes and their links wait for it.
Task trace_line(App& app, const MapLineDto& line, const Confirms& op, bool overwrite, std::string gauge) {
    std::vector<Uuid> ids;
    std::vector<const MapRouteDto*> routes;
    for (const MapRouteDto& r : line.routes) {
        ids.push_back(r.id);
        routes.push_back(&r);
    }
    Within w = tracing_within(app, routes).on_record(line_record(line.id));
    return app.start_write(task_trace_line_routes(app.api, std::move(ids), overwrite, std::move(gauge)), op, confirming_traced(),
                           std::move(w));
}

}  // namespace

Task analyze_route(App& app) {
    const MapLineDto* line = loaded_line(app, app.selected_line);
    if (!app.api || !line) return Task::none();
    std::optional<Uuid> route = app.selected_route;
    if (!route && !line->routes.empty()) route = line->routes.front().id;
    if (!route) return Task::none();
    // The analysis is listed for the line and route it was asked on only.
    return app.within(task_route_analysis(app.api, *route, app.vehicle_gauge, app.include_low_bridges),
                      Within{}.in(Scope::Network | Scope::MapLine | Scope::MapRoute));
}

Task route_analysis_loaded(App& app, RouteAnalysisLoaded& x) {
    if (!x.result) {
        app.handle_api_error(std::move(x.result).error());
        return Task::none();
    }
    app.push_toast(ToastKind::Info, x.result->summary);
    app.put(app.route_risks, std::move(x.result->risks));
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
