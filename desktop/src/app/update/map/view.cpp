// Network map: the loaded map, the view and its tiles, the address search and the health report.
#include "app/update/map/view.hpp"

#include "app/chrome/map_tiles.hpp"
#include "app/state/map_state.hpp"
#include "app/tasks/map_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/map/lines.hpp"

namespace melvora::app::map_update {

namespace {

std::vector<FramedSegment> framed_segments(const MapScene& scene) {
    std::vector<FramedSegment> out;
    out.reserve(scene.segments.size());
    for (const MapSegment& s : scene.segments) {
        FramedSegment f;
        f.bounds.extend(MapPoint{s.min_x, s.min_y});
        f.bounds.extend(MapPoint{s.max_x, s.max_y});
        f.points = s.points;
        f.line_ids = s.line_ids;
        out.push_back(std::move(f));
    }
    return out;
}

void apply_fit(App& app, const std::optional<CameraFit>& fit) {
    if (!fit) return;
    app.map_camera.center_x = fit->center.x;
    app.map_camera.center_y = std::clamp(fit->center.y, 0.0, 1.0);
    app.map_camera.zoom = fit->zoom;
}

void frame_network(App& app) {
    std::vector<MapPoint> stops;
    stops.reserve(app.map_scene.points.size());
    for (const MapScenePoint& p : app.map_scene.points) stops.push_back({p.x, p.y});
    const auto segs = framed_segments(app.map_scene);
    apply_fit(app, frame_map_on_network(stops, segs, app.map_camera.canvas_size.width,
                                        app.map_camera.canvas_size.height));
}

void frame_line(App& app, const Uuid& line) {
    std::vector<std::vector<Uuid>> routes;
    if (app.network_map) {
        for (const MapLineDto& l : app.network_map->lines)
            if (l.id == line)
                for (const MapRouteDto& r : l.routes) routes.push_back(r.stopIds);
    }
    const auto segs = framed_segments(app.map_scene);
    const auto position = [&](const Uuid& id) -> std::optional<MapPoint> {
        const auto it = app.map_scene.point_index.find(id);
        if (it == app.map_scene.point_index.end()) return std::nullopt;
        return MapPoint{app.map_scene.points[it->second].x, app.map_scene.points[it->second].y};
    };
    apply_fit(app, frame_map_on_line(segs, line, routes, position, app.map_camera.canvas_size.width,
                                     app.map_camera.canvas_size.height));
}

/// Whether a panel of the right column comes before the health report, as the screen lays it out.
bool health_covered(const App& app) {
    const bool revisions = app.read(app.adoption_preview) || app.read(app.offer_diff) || app.read(app.offer_compare) ||
                           app.read(app.network_history);
    return app.map_tool == MapTool::DrawRoute || app.line_form || app.stop_form || loaded_link(app, app.selected_link) ||
           (app.network_panel_tab == NetworkPanelTab::Scenarios && revisions) || loaded_line(app, app.selected_line);
}

}  // namespace

Task network_loaded(App& app, NetworkLoaded& x) {
    if (!x.result) {
        app.handle_api_error(std::move(x.result).error());
        return Task::none();
    }
    NetworkMapDto& map = *x.result;
    const bool fresh = app.map_screen->framed != map.networkId;
    if (app.selected_line &&
        std::none_of(map.lines.begin(), map.lines.end(),
                     [&](const MapLineDto& l) { return l.id == *app.selected_line; }))
        enter_line(app, std::nullopt);
    // The old map and scene go before the new scene is built: never two of each.
    app.map_scene = MapScene{};
    app.network_map = std::move(map);
    app.map_scene = vm::build_map_scene(*app.network_map);
    // What was shown of another network is owned by it and reads as empty already; a
    // result of this network that came before its map stays.
    if (fresh) {
        app.map_screen->framed = app.network_map->networkId;
        frame_network(app);
        app.map_screen->frame_on_size = true;
    }
    // What a create the session's end left unanswered made, before the forms refresh from it.
    tell_unanswered_create<LineCreate>(app);
    tell_unanswered_create<RouteCreate>(app);
    refresh_map_forms(app, !fresh);
    return request_visible_tiles(app);
}

Task map_panned(App& app, MapPanned& x) {
    const ui::Size before = app.map_camera.canvas_size;
    vm::pan_camera(app.map_camera, x.dx, x.dy, ui::Size{x.width, x.height});
    if (app.map_screen->frame_on_size && before != app.map_camera.canvas_size) {
        app.map_screen->frame_on_size = false;
        frame_network(app);
    }
    return request_visible_tiles(app);
}

Task map_fit_network(App& app) {
    frame_network(app);
    return request_visible_tiles(app);
}

Task focus_line(App& app, FocusLine& x) {
    // The line already chosen keeps its route, its forms and its reports: only the view moves.
    if (app.selected_line.get() != x.id) {
        enter_line(app, x.id);
        clear_for_line(app);
    }
    frame_line(app, x.id);
    return request_visible_tiles(app);
}

Task select_line(App& app, SelectLine& x) {
    // The line already chosen, chosen again, keeps all it holds.
    if (!x.id || app.selected_line.get() != x.id) {
        enter_line(app, x.id);
        app.drop(app.route_risks);
        app.drop(app.routing_issues);
        if (!x.id) return Task::none();
        clear_for_line(app);
    }
    if (app.map_camera.zoom < 8.5 || !vm::map_item_in_view(app.map_scene, app.map_camera, *x.id)) {
        frame_line(app, *x.id);
        return request_visible_tiles(app);
    }
    return Task::none();
}

Task select_basemap(App& app, SelectBasemap& x) {
    app.basemap = x.basemap;
    app.settings.basemapId = std::string(vm::basemap_id(x.basemap));
    app.save_settings();
    return request_visible_tiles(app);
}

Task set_map_tool(App& app, SetMapTool& x) {
    // Another itinerary from now on: a late answer for the one before leaves it alone.
    if ((x.tool == MapTool::DrawRoute) != (app.map_tool == MapTool::DrawRoute)) app.open_form(kRouteDraftForm);
    app.map_tool = x.tool;
    // Leaving the itinerary tool forgets the route it was editing.
    if (x.tool != MapTool::DrawRoute) {
        app.route_draft_stops.clear();
        app.drop(app.route_draft_source);
    }
    if (x.tool != MapTool::RetouchPath) app.drop(app.retouch_preview);
    return Task::none();
}

Task toggle_all_stop_names(App& app, ToggleAllStopNames& x) {
    app.show_all_stop_names = x.value;
    app.settings.showAllStopNames = x.value;
    app.save_settings();
    return Task::none();
}

Task tile_loaded(App& app, TileLoaded& x) {
    app.tile_cache.pending.erase(x.key);
    if (x.result) {
        ui::Pixels& px = *x.result;
        ui::ImageHandle img = ui::ImageHandle::from_rgba(px.width, px.height, std::move(px.rgba));
        if (!img.empty()) app.tile_cache.tiles[x.key] = std::move(img);
    }
    return Task::none();
}

Task geocode_result_chosen(App& app, GeocodeResultChosen& x) {
    const MapPoint c = vm::lonlat_to_map(x.value.lon, x.value.lat);
    app.map_camera.center_x = c.x;
    app.map_camera.center_y = c.y;
    app.map_camera.zoom = 15.2;
    app.geocode_choice = std::move(x.value);
    return request_visible_tiles(app);
}

Task geocode(App& app) {
    if (!app.api || trim_unicode_whitespace(app.geocode_query).empty()) return Task::none();
    const LonLat centre = vm::map_to_lonlat(app.map_camera.center_x, app.map_camera.center_y);
    return task_geocode(app.api, app.geocode_query, centre.lat, centre.lon);
}

Task load_network_health(App& app) {
    if (!app.api || !app.selected_network) return Task::none();
    // Only the check: what the right column shows stays (a form, a link editor and its passing
    // points, a line, a route being drawn); the report shows once they close. It is the network's
    // it was asked on: shown on no other.
    return app.within(task_network_health(app.api, *app.selected_network, app.selected_date), Within{}.in(Scope::Network));
}

Task network_health_loaded(App& app, NetworkHealthLoaded& x) {
    if (!x.result) {
        app.handle_api_error(std::move(x.result).error());
        return Task::none();
    }
    const std::int32_t score = x.result->score;
    app.put(app.network_health, std::move(*x.result));
    if (health_covered(app))
        app.push_toast(ToastKind::Info, "Santé du réseau : " + std::to_string(score) +
                                            "/100 — fermez le panneau de droite pour voir le détail.");
    return Task::none();
}

Task lines_loaded(App& app, LinesLoaded& x) {
    store(app, x.result, app.lines, OnError::Report);
    if (!app.graph_line && !app.lines.empty()) {
        app.enter(Scope::GraphLine, app.lines.front().id);
        if (app.screen == Screen::Graph && app.api && app.selected_network)
            return app.within(task_load_line_graph(app.api, *app.selected_network, *app.graph_line,
                                                   app.selected_date),
                              Within{}.in(Scope::Network | Scope::Day | Scope::GraphLine));
    }
    return Task::none();
}

}  // namespace melvora::app::map_update
