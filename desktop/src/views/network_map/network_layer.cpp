/*
 * Draws the transit network over the basemap: segments, stops, labels, the route being drawn,
 * risks and the address marker, in painter's order. Plain segments, plain stops and label boxes
 * are tessellated once into a cache held by the gesture state and replayed from there, shifted and
 * scaled to the camera; emphasised or moving items are drawn anew. `prepare` must run before the
 * cache's level, grid or anchor is used, and what is queued must be flushed before anything meant
 * to lie above it. `network_layer_inputs` gathers what the drawing reads from the application.
 */
#include "views/network_map/network_layer.hpp"

#include "ui/core/mesh_capture.hpp"
#include "ui/widgets/canvas_renderer.hpp"
#include "views/common/icons.hpp"
#include "map/camera.hpp"
#include "views/network_map/primitives.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <cmath>
#include <string>
#include <unordered_set>

namespace melvora::views::map {

using namespace melvora::map;

namespace {

struct MapColors {
    ui::Color wash, halo, label_box, label_text;
};

// These follow the darkness of the map background, not of the interface palette; the caller
// decides which applies.
MapColors map_colors(bool dark) {
    if (dark)
        return {ui::Color::rgb8(8, 12, 20, 0.14f), ui::Color::rgb8(7, 11, 19, 0.9f), ui::Color::rgb8(11, 15, 24, 0.84f),
                ui::Color::rgb8(255, 255, 255, 1)};
    return {ui::Color::rgb8(255, 255, 255, 0.2f), ui::Color::rgb8(255, 255, 255, 0.92f),
            ui::Color::rgb8(255, 255, 255, 0.88f), ui::Color::rgb8(16, 22, 35, 1)};
}

const ui::Color kNetworkLayerWhite{1, 1, 1, 1};
// Inner points of a segment nearer than this (pixels) to the line through their neighbours do not show.
constexpr float kPixelTolerance = 0.5f;

// Keeps a line colour visible against the palette, using its luminance. On a dark palette black
// (0) is lifted to 0.35 in each channel; on a light one white (1) is darkened to 0.65. Colours
// between the limits pass unchanged, alpha included, while adjusted ones become opaque.
ui::Color contrast(ui::Color c, bool dark_palette) {
    const float l = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    if (dark_palette && l < 0.28f) return {std::min(c.r + 0.35f, 1.0f), std::min(c.g + 0.35f, 1.0f),
                                           std::min(c.b + 0.35f, 1.0f), 1.0f};
    if (!dark_palette && l > 0.78f) return {c.r * 0.65f, c.g * 0.65f, c.b * 0.65f, 1.0f};
    return c;
}

// A missing text is handed on as an empty option with the accent beside it, and the result goes
// through `contrast` too, so the accent itself may come back adjusted.
ui::Color line_color(const std::optional<std::string>& text, const theme::UiPalette& p) {
    return contrast(parse_hex_color(text ? std::optional<std::string_view>(*text) : std::nullopt, p.accent), p.is_dark);
}

// An empty id is in no list, so callers can pass a selection without checking it first.
bool contains(const std::vector<Uuid>& v, const std::optional<Uuid>& id) {
    return id && std::find(v.begin(), v.end(), *id) != v.end();
}

// A disc of `fill` ringed with `rim`: the rim's disc with the fill's over it (the colours are opaque),
// a tenth of the triangles of a stroked circle.
void stroke_circle(ui::canvas::Frame& f, ui::Point c, float r, ui::Color fill, ui::Color rim, float width) {
    f.fill_circle(c, r + width / 2, rim);
    // The floor at zero covers a rim wider than the disc's diameter, which would otherwise give a
    // negative radius.
    f.fill_circle(c, std::max(0.0f, r - width / 2), fill);
}

}  // namespace

// The configured attribution replaces the OpenStreetMap one only when a non-empty tile URL is
// configured as well. For Google the text comes from the configuration alone, and without one it
// is empty.
std::string basemap_attribution(app::Basemap basemap, const std::optional<MapConfigDto>& config) {
    const bool configured = config && config->tileUrl && !config->tileUrl->empty();
    switch (basemap) {
        case app::Basemap::OsmDark:
        case app::Basemap::Osm:
            return configured ? config->attribution : "© les contributeurs d'OpenStreetMap";
        case app::Basemap::IgnPlan:
        case app::Basemap::IgnOrtho: return "© IGN – Géoplateforme";
        case app::Basemap::Esri: return "Esri, Maxar, Earthstar Geographics";
        case app::Basemap::Google: return config ? config->attribution : std::string();
        case app::Basemap::None: return {};
    }
    return {};
}

// Camera, tool, selections and palette are copied, but the scene, map, itinerary, retouch data,
// risks and address are pointers into `app`. The inputs must therefore not outlive `app` or the
// values they point to. `map` is null until a network map is there.
NetworkLayerInputs network_layer_inputs(const app::App& app, const theme::UiPalette& palette) {
    NetworkLayerInputs in;
    in.map = app.network_map ? &*app.network_map : nullptr;
    in.scene = &app.map_scene;
    in.camera = app.map_camera;
    in.tool = app.map_tool;
    in.basemap = app.basemap;
    in.selected_stop = app.selected_stop;
    in.selected_link = app.selected_link;
    in.selected_line = app.selected_line;
    in.selected_route = app.selected_route;
    in.show_stop_names = app.show_all_stop_names;
    in.show_arrows = app.map_arrows;
    in.itinerary = &app.route_draft_stops;
    in.retouch_points = &app.read(app.retouch_points);
    in.retouch_preview = &app.read(app.retouch_preview);
    in.route_risks = &app.read(app.route_risks);
    in.address = &app.geocode_choice;
    in.attribution = basemap_attribution(app.basemap, app.map_config);
    in.palette = palette;
    return in;
}

// Grows with the zoom between two stops of the clamp: zoom 12 gives 2.1, raised to 2.8; zoom 14
// gives 4.2; zoom 16 gives 6.3, cut to 6.2.
float stop_radius(double zoom) { return std::clamp(static_cast<float>((zoom - 10.0) * 1.05), 2.8f, 6.2f); }

namespace {

// The plain look of a segment (not emphasised): halo, line or dashes, the rail's white dashes, the
// direction arrows.
// `covers`: the stop symbols drawn over its ends.
void draw_plain_segment(ui::canvas::Frame& frame, const std::vector<ui::Point>& pts, const app::MapSegment& s,
                        const theme::UiPalette& p, const MapColors& mc, bool dimming, bool arrows,
                        const std::array<ui::Cover, 2>& covers) {
    // A provisional segment without a colour of its own is shown in the danger colour; one that
    // has a colour keeps it and is told apart by its dashes.
    ui::Color c = (s.provisional && !s.color) ? p.danger : line_color(s.color, p);
    if (dimming) c = c.with_alpha(0.3f);
    const float sw = s.rail ? 3.8f : 3.2f;
    // The strokes follow the line simplified to the pixel; the arrows sit on the line itself.
    thread_local std::vector<ui::Polyline> path(1);
    std::vector<ui::Point>& line = path[0].points;
    line.assign(pts.begin(), pts.end());
    simplify_polyline(line, kPixelTolerance);
    const auto covered = [&](ui::StrokeStyle style) {
        style.covers = covers;
        return style;
    };
    // The halo goes first and is 2 pixels wider than the line, which leaves 1 pixel showing on
    // either side. When another line or route is selected, the halo, the rail dashes and the
    // arrows are left out so that the segment recedes.
    if (!dimming) frame.stroke(path, mc.halo, covered(round_stroke(sw + 2)));
    if (s.provisional) frame.stroke(path, c, covered(round_stroke(2.2f, {6, 5})));
    else frame.stroke(path, c, covered(round_stroke(sw)));
    if (s.rail && !dimming) {
        ui::StrokeStyle dash = round_stroke(1.5f, {5, 5});
        // Round caps would lengthen each 5 pixel dash at both ends by half the stroke width and
        // narrow the gaps.
        dash.cap = ui::LineCap::Butt;
        frame.stroke(path, kNetworkLayerWhite, covered(dash));
    }
    if (!dimming && arrows) draw_direction_arrows(frame, pts, c, mc.halo, 4.0f);
}

// A stop's symbol: a depot's rounded square, or a ring whose size and colours tell what the stop is.
struct StopLook {
    bool focus = false;
    bool marked = false;  // focused or on the itinerary
    bool on_line = false;
};

struct StopSymbol {
    float radius = 0;
    float width = 0;  // of the rim
    ui::Color fill, rim;
};

StopSymbol stop_symbol(const app::MapScenePoint& sp, float r, StopLook look, const theme::UiPalette& p, ui::Color line_rim) {
    StopSymbol s;
    s.radius = look.marked ? r + 2.4f : look.on_line ? r + 0.9f : r;
    s.width = look.on_line ? 2.1f : 1.7f;
    s.fill = look.marked ? p.accent : sp.has_charger ? p.info : kNetworkLayerWhite;
    s.rim = p.info;
    if (look.focus) s.rim = p.text;
    else if (look.on_line) s.rim = line_rim;
    else if (sp.is_relief_point) s.rim = p.accent;
    else if (sp.is_regulation_point) s.rim = p.warning;
    else if (!sp.wheelchair_accessible) s.rim = ui::Color::rgb8(24, 32, 48, 1);
    return s;
}

void draw_stop_symbol(ui::canvas::Frame& frame, const app::MapScenePoint& sp, ui::Point at, float r, StopLook look,
                      const theme::UiPalette& p, ui::Color line_rim) {
    // A stop of kind 2 ignores `r` and the line's rim; of the look, just the focus counts,
    // widening the square from 12 to 15.
    if (sp.kind == 2) {
        const float side = look.focus ? 15.0f : 12.0f;
        ui::Path sq;
        sq.rounded_rectangle({at.x - side / 2, at.y - side / 2}, {side, side}, 3.0f);
        frame.fill(sq, p.warning);
        frame.stroke(sq, kNetworkLayerWhite, round_stroke(1.8f));
        return;
    }
    const StopSymbol s = stop_symbol(sp, r, look, p, line_rim);
    stroke_circle(frame, at, s.radius, s.fill, s.rim, s.width);
}

// The disc a stop's symbol paints opaque in every look it may take without the kept drawing being
// renewed (plain, on the selected line, focused, on the itinerary).
float stop_cover_radius(const app::MapScenePoint& sp, float r, float fringe, const theme::UiPalette& p, ui::Color line_rim) {
    if (sp.kind == 2) return p.warning.a >= 1 ? 6.0f - fringe / 2 : 0.0f;  // the square's inscribed disc
    float cover = std::numeric_limits<float>::max();
    for (const bool on_line : {false, true}) {
        for (const int focus : {0, 1, 2}) {  // plain, focused, marked only
            const StopSymbol s = stop_symbol(sp, r, {focus == 1, focus > 0, on_line}, p, line_rim);
            if (s.fill.a < 1 || s.rim.a < 1) return 0;
            cover = std::min(cover, s.radius + s.width / 2 - fringe / 2);
        }
    }
    return cover;
}

// Items drawn once into the cache's batch (in pixels from its anchor) and drawn again from there;
// straight on the frame when no renderer is known under it.
class KeptDrawing {
public:
    KeptDrawing(MapDrawCache& cache, ui::canvas::Frame& frame)
        : cache_(cache), frame_(frame), renderer_(ui::canvas::FrameRenderer::of(frame)) {
        cache_.ranges.clear();
    }
    [[nodiscard]] float fringe() const { return renderer_ ? renderer_->pixel_size() : 0; }
    /// Queues the item `draw(frame, kept)` draws, kept in `slot`.
    template <typename F>
    void queue(std::optional<ui::MeshBatch::Range>& slot, const F& draw) {
        // Without a renderer nothing can be kept, so the item is drawn at once in frame
        // coordinates. The second argument of `draw` tells it which coordinates to use: true for
        // pixels from the anchor, false for the frame.
        if (!renderer_) {
            draw(frame_, false);
            return;
        }
        // The slot is filled on the first call, and later calls just queue its range. An item that
        // draws nothing still fills it, with a count of 0, so it is not tried again. Whatever
        // `draw` depends on must therefore be part of the cache's key.
        if (!slot) {
            ui::MeshBatch& batch = cache_.level().batch;
            ui::MeshCapture capture(batch);
            ui::canvas::Frame into(capture, ui::Rect{}, renderer_->pixel_size());  // tessellated straight into the batch
            const std::uint32_t first = batch.piece_count();
            draw(into, true);
            slot = ui::MeshBatch::Range{first, batch.piece_count() - first};
        }
        ui::push_range(cache_.ranges, *slot);
    }
    /// Queues an item of the zoom level within the budget of a new level: past it, the stand-in
    /// level's drawing of the item, when it has one, is queued for `flush_stand_in` instead.
    template <typename F>
    void queue_within_budget(std::optional<ui::MeshBatch::Range>& slot,
                             const std::optional<ui::MeshBatch::Range>& stand_in_slot, const F& draw) {
        if (renderer_ && !slot && cache_.budget == 0 && cache_.stand_in().key && stand_in_slot) {
            ui::push_range(cache_.stand_in_ranges, *stand_in_slot);
            cache_.stood_in = true;
            return;
        }
        MapDrawLevel& level = cache_.level();
        const std::size_t before = level.batch.positions.size();
        queue(slot, draw);
        if (const std::size_t added = level.batch.positions.size() - before; added > 0) {
            // The budget counts vertices and stops at zero instead of wrapping round: with 500
            // left, an item of 600 is still finished and leaves 0.
            cache_.budget = added >= cache_.budget ? 0 : cache_.budget - added;
            ++level.items;
        }
    }
    /// Draws what is queued, scaled by `factor` and moved by `offset`.
    void flush(ui::Vector offset, float factor = 1) {
        if (renderer_ && !cache_.ranges.empty())
            ui::fill_mesh_pieces(*renderer_, cache_.level().batch, cache_.ranges, offset, factor);
        // Cleared even when nothing was sent, so that no range is replayed by the next flush with
        // another offset.
        cache_.ranges.clear();
    }
    /// Draws the pieces queued from the stand-in level, scaled by `factor` and moved by `offset`.
    void flush_stand_in(ui::Vector offset, float factor) {
        if (renderer_ && !cache_.stand_in_ranges.empty())
            ui::fill_mesh_pieces(*renderer_, cache_.stand_in().batch, cache_.stand_in_ranges, offset, factor);
        cache_.stand_in_ranges.clear();
    }

private:
    MapDrawCache& cache_;
    ui::canvas::Frame& frame_;
    ui::Renderer* renderer_;
};

}  // namespace

// Paints one frame from the inputs and the gesture state. It returns without drawing when the
// frame is under a pixel or there is no scene. `pointer` is in frame coordinates and empty when
// the cursor is off the canvas.
void draw_network_map(ui::canvas::Frame& frame, const NetworkLayerInputs& in, const MapGestureState& gesture,
                      std::optional<ui::Point> pointer) {
    const float w = frame.width();
    const float h = frame.height();
    if (w < 1 || h < 1 || !in.scene) return;
    const theme::UiPalette& p = in.palette;
    const app::MapCamera& cam = in.camera;
    const double W = world_size(cam.zoom);
    const double ox = w / 2.0, oy = h / 2.0;
    // The visible part of the map in map units, widened by 36 pixels on each side so that symbols
    // and strokes centred just outside the canvas still show their inner part.
    const double vx0 = cam.center_x - (w / 2.0 + 36) / W, vx1 = cam.center_x + (w / 2.0 + 36) / W;
    const double vy0 = cam.center_y - (h / 2.0 + 36) / W, vy1 = cam.center_y + (h / 2.0 + 36) / W;
    const bool dark_map = p.is_dark || in.basemap == app::Basemap::OsmDark || in.basemap == app::Basemap::IgnOrtho ||
                          in.basemap == app::Basemap::Esri;
    const MapColors mc = map_colors(dark_map);
    const float r = stop_radius(cam.zoom);
    const bool labels = cam.zoom >= 14 || in.show_stop_names;
    const bool dimming = in.selected_line.has_value() || in.selected_route.has_value();
    const auto project = [&](double x, double y) {
        // The centre is subtracted in double precision and the result narrowed afterwards;
        // narrowing the large world coordinates first would lose pixels at high zoom. With W =
        // 1000, a centre at 0.50 and a canvas 800 wide, x = 0.51 lands at 10 + 400 = 410.
        return ui::Point{static_cast<float>((x - cam.center_x) * W + ox), static_cast<float>((y - cam.center_y) * W + oy)};
    };
    const auto polyline = [&](std::span<const app::MapPoint> pts) {
        return project_polyline(pts, cam.center_x, cam.center_y, W, ox, oy);
    };

    // The kept drawing: in pixels from the cache's anchor at its zoom, stretched to this zoom while
    // the zoom moves, moved to the camera.
    MapDrawCache& cache = gesture.draw_cache;
    KeptDrawing keep(cache, frame);
    const std::optional<Uuid> dragged =
        gesture.dragging_stop ? std::optional<Uuid>(gesture.dragged_stop) : std::optional<Uuid>();
    const bool arrows = in.show_arrows && cam.zoom >= 12;
    // This key lists what the kept meshes depend on. The dragged stop is in it because segments
    // leave out that stop's cover. The focused stop and the itinerary are not, because marked
    // stops are drawn anew and the covers already allow for those looks.
    cache.prepare({in.scene, in.map, cam.zoom, keep.fringe(), p, dark_map, arrows, in.selected_link, in.selected_route,
                   in.selected_line, dragged});
    MapDrawLevel& kept_level = cache.level();
    const double kept_zoom = kept_level.key ? kept_level.key->zoom : cam.zoom;
    const double kept_W = world_size(kept_zoom);
    const float kept_r = stop_radius(kept_zoom);
    // Not the final drawing: the next frame draws this zoom's own.
    if (cache.factor != 1) frame.request_redraw();
    const double ax = cache.anchor_x, ay = cache.anchor_y;
    // Where the anchor falls on the canvas at the present zoom. A kept point at (x - ax) * kept_W,
    // scaled by W / kept_W and moved by this, lands exactly where `project` puts it.
    const ui::Vector to_camera{static_cast<float>((ax - cam.center_x) * W + ox),
                               static_cast<float>((ay - cam.center_y) * W + oy)};
    // The map point at the origin and where it goes: the anchor at 0 for a kept drawing.
    const auto placed = [&](bool kept, double x, double y) {
        return kept ? ui::Point{static_cast<float>((x - ax) * kept_W), static_cast<float>((y - ay) * kept_W)}
                    : project(x, y);
    };

    // 1. Wash.
    if (in.basemap != app::Basemap::IgnOrtho && in.basemap != app::Basemap::Esri && in.basemap != app::Basemap::None)
        frame.fill_rectangle({0, 0}, {w, h}, mc.wash);

    // 2. Selected line.
    std::optional<std::string> line_colour;
    // Gathers the stops of the selected line over all its routes; a stop shared by several routes
    // is held once.
    std::unordered_set<Uuid> line_stops;
    bool line_found = false;
    if (in.selected_line && in.map) {
        for (const MapLineDto& l : in.map->lines) {
            if (l.id != *in.selected_line) continue;
            line_found = true;
            line_colour = l.color;
            for (const MapRouteDto& route : l.routes) line_stops.insert(route.stopIds.begin(), route.stopIds.end());
            break;
        }
    }

    // Needed before the segments are drawn, not just for the stops, because the cover radius
    // depends on whether this colour is opaque.
    const ui::Color line_rim = line_color(line_colour, p);

    // 3. Normal pass. Past the budget of a new zoom level, a segment the stand-in level has is
    // drawn from it, stretched, under the others.
    std::vector<const app::MapSegment*> emphasised;
    MapDrawLevel& stand_in = cache.stand_in();
    const float stand_in_factor = stand_in.key ? static_cast<float>(std::exp2(cam.zoom - stand_in.key->zoom)) : 1.0f;
    cache.stand_in_ranges.clear();
    cache.grid.segments_in(vx0, vy0, vx1, vy1, cache.visible);
    for (const std::uint32_t i : cache.visible) {
        const app::MapSegment& s = in.scene->segments[i];
        // The grid's answer is narrowed by the segment's own bounding box. `cache.visible` is a
        // shared buffer that the stop pass fills again, so this loop must be done with it by then.
        if (s.max_x < vx0 || s.min_x > vx1 || s.max_y < vy0 || s.min_y > vy1) continue;
        // The check on `selected_link` matters: two empty options compare equal, so without it
        // each segment lacking a link id would count as selected.
        const bool emph = (in.selected_link && s.link_id == in.selected_link) || contains(s.route_ids, in.selected_route) ||
                          contains(s.line_ids, in.selected_line);
        if (emph) {
            // Set aside so that they are drawn above the plain segments; the pointers refer to the
            // scene and are used within this call.
            emphasised.push_back(&s);
            continue;
        }
        keep.queue_within_budget(kept_level.segments[i], stand_in.segments[i], [&](ui::canvas::Frame& f, bool kept) {
            const std::vector<ui::Point> pts = kept ? project_polyline(s.points, ax, ay, kept_W, 0, 0) : polyline(s.points);
            if (pts.size() < 2) return;
            std::array<ui::Cover, 2> covers{};
            std::size_t n = 0;
            for (const std::uint32_t k : cache.segment_ends[i]) {
                if (k == MapDrawCache::kNoPoint) continue;
                const app::MapScenePoint& sp = in.scene->points[k];
                // The dragged stop's symbol has left the line's end, so a cover there would leave
                // a visible gap.
                if (dragged && sp.stop_id == *dragged) continue;
                float& cover = kept_level.stop_covers[k];
                // A negative value means not worked out yet. The result is stored per stop, as
                // several segments may end at the same one.
                if (cover < 0) cover = stop_cover_radius(sp, kept ? kept_r : r, std::max(f.fringe(), frame.fringe()), p, line_rim);
                covers[n++] = {placed(kept, sp.x, sp.y), cover};
            }
            draw_plain_segment(f, pts, s, p, mc, dimming, arrows, covers);
        });
    }
    // The stretched old drawings go underneath and the new level's on top.
    keep.flush_stand_in(to_camera, stand_in_factor);
    keep.flush(to_camera, cache.factor);

    // 4. Emphasised pass.
    for (const app::MapSegment* s : emphasised) {
        const bool on_route = contains(s->route_ids, in.selected_route);
        ui::Color c;
        float sw;
        // The selected link takes the accent even when it also belongs to the selected line or
        // route. Otherwise the selected line's colour goes before the segment's own, and being on
        // the selected route widens the stroke.
        if (in.selected_link && s->link_id == in.selected_link) {
            c = p.accent;
            sw = on_route ? 6.8f : 6.0f;
        } else {
            c = line_color(line_colour ? line_colour : s->color, p);
            sw = on_route ? 6.8f : 5.0f;
        }
        const std::vector<ui::Point> pts = polyline(s->points);
        if (pts.size() >= 2) {
            const ui::Path path = map_polyline(pts);
            frame.stroke(path, mc.halo, round_stroke(sw + 3.2f));
            frame.stroke(path, c, round_stroke(sw));
            if (in.show_arrows && cam.zoom >= 10)
                draw_direction_arrows(frame, pts, kNetworkLayerWhite, ui::Color::rgb8(15, 20, 30, 1), 0.0f);
        }
        for (const app::MapPoint& v : s->vias) stroke_circle(frame, project(v.x, v.y), 5.5f, p.warning, kNetworkLayerWhite, 1.8f);
    }

    // 5. Retouch preview and passing points.
    if (in.retouch_preview && *in.retouch_preview) {
        const std::vector<ui::Point> pts = polyline(**in.retouch_preview);
        if (pts.size() >= 2) {
            const ui::Path path = map_polyline(pts);
            frame.stroke(path, kNetworkLayerWhite, round_stroke(7));
            frame.stroke(path, p.accent, round_stroke(4.5f));
        }
    }
    if (in.retouch_points) {
        for (const app::LonLat& ll : *in.retouch_points) {
            const app::MapPoint m = lonlat_to_map(ll.lon, ll.lat);
            stroke_circle(frame, project(m.x, m.y), 6.5f, p.accent, kNetworkLayerWhite, 2.0f);
        }
    }

    // 6. Itinerary being drawn.
    const auto& index = in.scene->point_index;
    const auto point_at = [&](const Uuid& id) -> std::optional<ui::Point> {
        const auto it = index.find(id);
        // An itinerary stop the scene does not have is skipped, so the dashed line joins its
        // neighbours directly.
        if (it == index.end()) return std::nullopt;
        const app::MapScenePoint& sp = in.scene->points[it->second];
        return project(sp.x, sp.y);
    };
    std::unordered_set<Uuid> itinerary_set;
    if (in.itinerary) {
        std::vector<ui::Point> pts;
        for (const Uuid& id : *in.itinerary) {
            itinerary_set.insert(id);
            if (const auto q = point_at(id)) pts.push_back(*q);
        }
        if (pts.size() >= 2) {
            const ui::Path path = map_polyline(pts);
            frame.stroke(path, mc.halo, round_stroke(7));
            frame.stroke(path, p.accent, round_stroke(4.2f, {7, 5}));
        }
    }

    // 7. Hovered stop.
    std::optional<std::size_t> hovered;
    // The same 12 pixel rule as a click, so the highlighted stop is the one a click would pick.
    if (pointer) hovered = pick_map_stop(in.scene->points, cam, pointer->x, pointer->y, w, h);

    // 8. Stops to draw.
    struct Drawn {
        std::size_t index;
        ui::Point at;
        bool important;
        bool focus;  // selected or hovered
        bool dragged;
    };
    std::vector<Drawn> stops;
    cache.grid.points_in(vx0, vy0, vx1, vy1, cache.visible);
    for (const std::uint32_t i : cache.visible) {
        const app::MapScenePoint& sp = in.scene->points[i];
        if (sp.x < vx0 || sp.x > vx1 || sp.y < vy0 || sp.y > vy1) continue;
        const bool dragged = gesture.dragging_stop && gesture.dragged_stop == sp.stop_id;
        const bool focus = (in.selected_stop && *in.selected_stop == sp.stop_id) || hovered == i;
        const bool important =
            focus || itinerary_set.contains(sp.stop_id) || line_stops.contains(sp.stop_id) || sp.kind == 2;
        // A dragged stop is placed under the pointer; its label and symbol below both follow from
        // this position.
        stops.push_back({i, dragged ? gesture.drag_point : project(sp.x, sp.y), important, focus, dragged});
    }

    // 9. Labels.
    LabelGrid grid;
    // Boxes kept per character count (the widest shared), drawn at the label's place.
    const auto label = [&](std::string_view text, float x, float y, bool force) {
        // A label that finds no place draws neither box nor text.
        if (!place_map_label(text, x, y, force, grid)) return;
        const std::size_t chars = std::min(char_count(text), kWidestLabelChars);
        // The slot's index is the character count, so 12 characters need 13 slots. The resize
        // comes before the slot is taken by reference, which it could otherwise leave dangling.
        if (kept_level.label_boxes.size() <= chars) kept_level.label_boxes.resize(chars + 1);
        keep.queue(kept_level.label_boxes[chars], [&](ui::canvas::Frame& f, bool kept) {
            f.fill_rounded_rectangle(kept ? ui::Point{0, 0} : ui::Point{x, y}, {label_width(text), 17.0f}, 4.0f,
                                     mc.label_box);
        });
        // The box is sent on its own, at the label's place and at factor 1, so its size does not
        // follow the zoom. The queue has to be empty before a label is queued, or other items
        // would be moved by this offset. The text comes after, to lie on the box.
        keep.flush({x, y});
        draw_map_label_text(frame, text, x, y, mc.label_text);
    };
    for (const Drawn& d : stops) {
        if (!d.important) continue;
        const app::MapScenePoint& sp = in.scene->points[d.index];
        // Half of the box's 17 pixel height is 8.5, which centres the label vertically on the
        // stop.
        const ui::Point at{d.at.x + r + 6.5f, d.at.y - 8.5f};
        // Focused stops and those of kind 2 are labelled at any zoom, with force. Stops of the
        // itinerary or the selected line are labelled from zoom 12.2, or whenever labels are on,
        // and without force.
        if (d.focus || sp.kind == 2) label(sp.name, at.x, at.y, true);
        else if (labels || cam.zoom >= 12.2) label(sp.name, at.x, at.y, false);
    }
    if (labels) {
        // Below zoom 13 the show-all setting still asks for every plain stop's label, but without
        // force.
        const bool force = in.show_stop_names && cam.zoom >= 13;
        for (const Drawn& d : stops) {
            if (d.important) continue;
            const app::MapScenePoint& sp = in.scene->points[d.index];
            label(sp.name, d.at.x + r + 5.5f, d.at.y - 8.5f, force);
        }
    }

    // 10. Stop symbols: the plain ones kept, the focused, marked and dragged ones drawn anew; past
    // the budget of a new zoom level, from the stand-in level like the segments.
    for (const Drawn& d : stops) {
        const app::MapScenePoint& sp = in.scene->points[d.index];
        StopLook look;
        look.focus = d.focus;
        look.marked = d.focus || itinerary_set.contains(sp.stop_id);
        look.on_line = line_found && line_stops.contains(sp.stop_id);
        if (look.marked || d.dragged) {
            // What is queued must reach the frame before this symbol is drawn directly, or it
            // would later be painted over it and change the order of the stops.
            keep.flush_stand_in(to_camera, stand_in_factor);
            keep.flush(to_camera, cache.factor);
            draw_stop_symbol(frame, sp, d.at, r, look, p, line_rim);
            continue;
        }
        keep.queue_within_budget(kept_level.stops[d.index], stand_in.stops[d.index], [&](ui::canvas::Frame& f, bool kept) {
            if (!kept || sp.kind == 2) {
                draw_stop_symbol(f, sp, placed(kept, sp.x, sp.y), kept ? kept_r : r, look, p, line_rim);
                return;
            }
            // The rim's disc and the fill's, as `stroke_circle` draws them, stamped from the zoom level's discs.
            const StopSymbol s = stop_symbol(sp, kept_r, look, p, line_rim);
            const ui::Point at = placed(true, sp.x, sp.y);
            // The rim's disc is added before the fill's, so the fill hides its middle. The radii
            // use the kept zoom's `kept_r`, as the flush scales the whole mesh.
            kept_level.batch.add_moved(kept_level.disc(s.radius + s.width / 2, f.fringe()), {at.x, at.y}, s.rim);
            kept_level.batch.add_moved(kept_level.disc(std::max(0.0f, s.radius - s.width / 2), f.fringe()), {at.x, at.y},
                                       s.fill);
        });
    }
    keep.flush_stand_in(to_camera, stand_in_factor);
    keep.flush(to_camera, cache.factor);
    if (cache.stood_in) frame.request_redraw();  // the next frame goes on with the new level

    // 11. Itinerary numbers.
    if (in.itinerary) {
        for (std::size_t n = 0; n < in.itinerary->size(); ++n) {
            // The number is the place in the itinerary, counted with stops that the scene lacks:
            // if the second of three is missing, 1 and 3 are shown. A stop visited twice gets both
            // labels at the same spot, the later one on top.
            const auto q = point_at((*in.itinerary)[n]);
            if (!q) continue;
            frame.fill_rounded_rectangle({q->x - 9, q->y - 25}, {18, 16}, 4.0f, p.accent);
            ui::canvas::Text t;
            t.content = std::to_string(n + 1);
            t.position = {q->x - 4, q->y - 23.5f};
            t.color = p.on_accent;
            t.size = 10;
            t.line_height = 1.2f;
            frame.fill_text(t);
        }
    }

    // 12. Route risks.
    if (in.route_risks) {
        for (const RouteRiskDto& risk : *in.route_risks) {
            // Only the exact text "High" gives the larger triangle in the danger colour; any other
            // severity is drawn as a warning.
            const bool high = risk.severity == "High";
            const float d = high ? 9.5f : 8.0f;
            const app::MapPoint m = lonlat_to_map(risk.lon, risk.lat);
            const ui::Point q = project(m.x, m.y);
            ui::Path tri;
            // With d = 8 the tip is 8 above the risk's position, the base 6 below it, and the base
            // runs 7.36 to either side.
            tri.move_to({q.x, q.y - d}).line_to({q.x + 0.92f * d, q.y + 0.75f * d}).line_to({q.x - 0.92f * d, q.y + 0.75f * d}).close();
            frame.fill(tri, high ? p.danger : p.warning);
            frame.stroke(tri, kNetworkLayerWhite, round_stroke(1.6f));
        }
    }

    // 13. Address search marker.
    if (in.address && *in.address) {
        const GeocodeResultDto& g = **in.address;
        const app::MapPoint m = lonlat_to_map(g.lon, g.lat);
        const ui::Point q = project(m.x, m.y);
        ui::Path ring;
        ring.circle(q, 10);
        frame.stroke(ring, p.danger, round_stroke(2.6f));
        ui::Path cross;
        // The arms reach 15 pixels from the centre and so stick out 5 beyond the ring. The second
        // `move_to` starts a separate stroke, keeping the two arms from being joined by a
        // diagonal.
        cross.move_to({q.x - 15, q.y}).line_to({q.x + 15, q.y}).move_to({q.x, q.y - 15}).line_to({q.x, q.y + 15});
        frame.stroke(cross, p.danger, round_stroke(1.8f));
        ui::canvas::Text t;
        t.content = g.label;
        t.position = {q.x + 14, q.y - 6};
        t.color = p.danger;
        t.size = 12;
        t.line_height = 1.2f;
        frame.fill_text(t);
    }
}

}  // namespace melvora::views::map
