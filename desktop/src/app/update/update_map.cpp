// Network map: map data, view and selection, base-map tiles, travel-time rules and lines.
#include "app/state/app.hpp"
#include "app/message/map.hpp"
#include "app/state/map_state.hpp"
#include "app/tasks/map_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"
#include "util/dates.hpp"
#include "views/network_map/camera.hpp"
#include "views/network_map/scene.hpp"
#include "views/network_map/tiles_layer.hpp"

#include <algorithm>
#include <cstdio>

namespace melvora::app {

namespace {

namespace vm = views::map;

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

/// A line chosen: the stop, link and line form selections go.
void clear_for_line(App& app) {
    app.selected_stop.reset();
    app.stop_form.reset();
    app.selected_link.reset();
    app.line_form.reset();
}

void select_stop(App& app, const std::optional<Uuid>& id) {
    app.selected_stop = id;
    app.selected_link.reset();
    app.stop_usage.reset();
    if (id) {
        app.line_form.reset();
        app.stop_form = app.network_map ? open_stop_form(app.network_map->stops, *id) : std::nullopt;
    } else {
        app.stop_form.reset();
    }
}

std::string number_text(const std::optional<double>& v) {
    if (!v) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", *v);
    return buf;
}

template <class T>
std::string number_text(const std::optional<T>& v) {
    return v ? std::to_string(*v) : std::string();
}

void select_link(App& app, const std::optional<Uuid>& id) {
    app.selected_link = id;
    app.selected_stop.reset();
    app.stop_form.reset();
    app.line_form.reset();
    app.retouch_preview.reset();
    app.retouch_deviation.clear();
    const MapLinkDto* link = nullptr;
    if (id && app.network_map) {
        for (const MapLinkDto& l : app.network_map->links)
            if (l.id == *id) link = &l;
    }
    app.retouch_points.clear();
    if (!link) return;
    app.link_travel_time_text = number_text(link->travelTime);
    app.link_length_text = number_text(link->manualLength);
    app.link_tracks_text = number_text(link->tracks);
    app.link_headway_text = number_text(link->headwaySeconds);
    if (link->vias) {
        for (std::size_t i = 0; i + 1 < link->vias->size(); i += 2)
            app.retouch_points.push_back(LonLat{(*link->vias)[i], (*link->vias)[i + 1]});
    }
}

}  // namespace

Task update_map(App& app, Message m) {
    // Any camera change but a size report keeps the view as the user left it.
    if (const auto* pan = m.get_if<MapPanned>(); !pan || pan->dx != 0 || pan->dy != 0) {
        if (m.get_if<MapPanned>() || m.get_if<MapViewChanged>() || m.get_if<MapZoomed>() || m.get_if<MapFitNetwork>() ||
            m.get_if<FocusLine>() || m.get_if<SelectLine>() || m.get_if<GeocodeResultChosen>())
            app.map_screen->frame_on_size = false;
    }
    return m.visit<MapMessage>(
        Arms{
            [&](NetworkLoaded& x) {
                if (x.key.network != app.selected_network) return Task::none();
                app.loading = false;
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                NetworkMapDto& map = *x.result;
                const bool fresh = !app.network_map || app.network_map->networkId != map.networkId;
                if (app.selected_line &&
                    std::none_of(map.lines.begin(), map.lines.end(),
                                 [&](const MapLineDto& l) { return l.id == *app.selected_line; })) {
                    app.selected_line.reset();
                    app.selected_route.reset();
                }
                app.map_scene = vm::build_map_scene(map);
                app.network_map = std::move(map);
                if (fresh) {
                    frame_network(app);
                    app.map_screen->frame_on_size = true;
                }
                if (app.selected_stop) app.stop_form = open_stop_form(app.network_map->stops, *app.selected_stop);
                return request_visible_tiles(app);
            },
            [&](MapPanned& x) {
                const ui::Size before = app.map_camera.canvas_size;
                vm::pan_camera(app.map_camera, x.dx, x.dy, ui::Size{x.width, x.height});
                if (app.map_screen->frame_on_size && before != app.map_camera.canvas_size) {
                    app.map_screen->frame_on_size = false;
                    frame_network(app);
                }
                return request_visible_tiles(app);
            },
            [&](MapViewChanged& x) {
                app.map_camera = MapCamera{x.x, x.y, x.zoom, ui::Size{x.width, x.height}};
                return request_visible_tiles(app);
            },
            [&](MapZoomed& x) {
                app.map_camera.zoom = std::clamp(app.map_camera.zoom + double(x.delta), vm::kMinZoom, vm::kMaxZoom);
                return request_visible_tiles(app);
            },
            [&](MapFitNetwork&) {
                frame_network(app);
                return request_visible_tiles(app);
            },
            [&](FocusLine& x) {
                app.selected_line = x.id;
                app.selected_route.reset();
                clear_for_line(app);
                frame_line(app, x.id);
                return request_visible_tiles(app);
            },
            [&](SelectLine& x) {
                app.selected_line = x.id;
                app.selected_route.reset();
                app.route_risks.clear();
                app.routing_issues.clear();
                if (!x.id) return Task::none();
                clear_for_line(app);
                if (app.map_camera.zoom < 8.5 || !vm::map_item_in_view(app.map_scene, app.map_camera, *x.id)) {
                    frame_line(app, *x.id);
                    return request_visible_tiles(app);
                }
                return Task::none();
            },
            [&](SelectBasemap& x) {
                app.basemap = x.basemap;
                app.settings.basemapId = std::string(vm::basemap_id(x.basemap));
                app.save_settings();
                return request_visible_tiles(app);
            },
            [&](SetMapTool& x) {
                app.map_tool = x.tool;
                if (x.tool != MapTool::DrawRoute) app.route_draft_stops.clear();
                if (x.tool != MapTool::RetouchPath) app.retouch_preview.reset();
                return Task::none();
            },
            [&](ToggleAllStopNames& x) {
                app.show_all_stop_names = x.value;
                app.settings.showAllStopNames = x.value;
                app.save_settings();
                return Task::none();
            },
            [&](SetMapArrows& x) {
                app.map_arrows = x.value;
                return Task::none();
            },
            [&](SelectStop& x) {
                select_stop(app, x.id);
                return Task::none();
            },
            [&](SelectLink& x) {
                select_link(app, x.id);
                return Task::none();
            },
            [&](TileLoaded& x) {
                app.tile_cache.pending.erase(x.key);
                if (x.result) {
                    ui::Pixels& px = *x.result;
                    ui::ImageHandle img = ui::ImageHandle::from_rgba(px.width, px.height, std::move(px.rgba));
                    if (!img.empty()) app.tile_cache.tiles[x.key] = std::move(img);
                }
                return Task::none();
            },
            [&](GeocodeQueryChanged& x) {
                app.geocode_query = std::move(x.text);
                return Task::none();
            },
            [&](GeocodeResultChosen& x) {
                const MapPoint c = vm::lonlat_to_map(x.value.lon, x.value.lat);
                app.map_camera.center_x = c.x;
                app.map_camera.center_y = c.y;
                app.map_camera.zoom = 15.2;
                app.geocode_choice = std::move(x.value);
                return request_visible_tiles(app);
            },
            [&](Geocode&) {
                if (!app.api || trim_unicode_whitespace(app.geocode_query).empty()) return Task::none();
                const LonLat centre = vm::map_to_lonlat(app.map_camera.center_x, app.map_camera.center_y);
                return task_geocode(app.api, app.geocode_query, centre.lat, centre.lon);
            },
            [&](GeocodeLoaded& x) {
                store(app, x.result, app.geocode_results, OnError::Report, false);
                return Task::none();
            },
            [&](LoadNetworkHealth&) {
                if (!app.api || !app.selected_network) return Task::none();
                return task_network_health(app.api, *app.selected_network, app.selected_date);
            },
            [&](NetworkHealthLoaded& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                // A report on a network left meanwhile is dropped.
                if (!x.result->networkId.is_nil() && x.result->networkId != app.selected_network) return Task::none();
                app.selected_stop.reset();
                app.stop_form.reset();
                app.selected_line.reset();
                app.selected_link.reset();
                app.network_health = std::move(*x.result);
                return Task::none();
            },
            [&](RouteDraftStopClicked& x) {
                // Clicking the last stop again takes it back.
                if (!app.route_draft_stops.empty() && app.route_draft_stops.back() == x.id) app.route_draft_stops.pop_back();
                else app.route_draft_stops.push_back(x.id);
                return Task::none();
            },
            [&](RemoveRouteDraftStop& x) {
                if (x.index < app.route_draft_stops.size())
                    app.route_draft_stops.erase(app.route_draft_stops.begin() + static_cast<std::ptrdiff_t>(x.index));
                return Task::none();
            },
            [&](ClearRouteDraft&) {
                app.route_draft_source.reset();
                app.route_draft_stops.clear();
                app.route_draft_name.clear();
                return Task::none();
            },
            [&](RouteDraftNameChanged& x) {
                app.route_draft_name = std::move(x.text);
                return Task::none();
            },
            [&](RouteDraftDirectionChanged& x) {
                app.route_draft_direction = x.direction;
                return Task::none();
            },
            [&](DraftNameChanged& x) {
                app.draft_name = std::move(x.text);
                return Task::none();
            },
            [&](CreateDraft&) {
                if (!app.api || !app.selected_network) return Task::none();
                const std::string name(trim_unicode_whitespace(app.draft_name));
                if (name.empty()) {
                    app.push_toast(ToastKind::Warning, "Donnez un nom au brouillon.");
                    return Task::none();
                }
                app.draft_name.clear();
                return task_create_draft(app.api, *app.selected_network, name);
            },
            [&](NetworkChanged& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                if (!x.result->empty()) app.push_toast(ToastKind::Success, std::move(*x.result));
                return app.api ? task_load_networks(app.api) : Task::none();
            },
            [&](TravelTimeRulesLoaded& x) {
                if (x.key.network != app.selected_network) return Task::none();
                store(app, x.result, app.travel_time_rules, OnError::Drop);
                return Task::none();
            },
            [&](LinesLoaded& x) {
                if (x.key.network != app.selected_network) return Task::none();
                store(app, x.result, app.lines, OnError::Drop);
                if (!app.graph_line && !app.lines.empty()) {
                    app.graph_line = app.lines.front().id;
                    if (app.screen == Screen::Graph && app.api && app.selected_network)
                        return task_load_line_graph(app.api, *app.selected_network, *app.graph_line, app.selected_date);
                }
                return Task::none();
            },
            no_arm,
        });
}

}  // namespace melvora::app
