/*
 * Paints a time-distance graph on a canvas and wraps that painting, with its event and cursor
 * handling, as a UI element. A frame goes down in layers: background and hour lines, then the plot
 * as flat trip lines or as vehicle lanes, then the header band, hour labels, hover box and title
 * over it. The flat plot captures link, trip and relief-mark meshes into batches held by the view
 * state's draw cache and replays them shifted sideways. Highlighted trips have a batch of their
 * own, and a trip being dragged is drawn directly on the frame. GraphGeometry turns seconds and
 * stop indexes into pixels for both the kept and the fresh drawing.
 */
#include "views/graph/graph_canvas.hpp"

#include "text/format.hpp"
#include "text/trip_times.hpp"
#include "text/utf8.hpp"
#include "views/common/icons.hpp"
#include "views/graph/graph_lanes.hpp"
#include "ui/core/mesh_capture.hpp"
#include "ui/widgets/canvas_renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace melvora::views {

using ui::Color;
using ui::Point;
using ui::Size;

namespace {

struct GraphColours {
    Color card, sunken, border, border_soft;
};

GraphColours graph_colours(const theme::UiPalette& p) {
    if (p.is_dark) return {Color::hex(0x141924), Color::hex(0x1A2130), Color::hex(0x263044), Color::hex(0x1C2333)};
    return {Color::hex(0xFFFFFF), Color::hex(0xF7F9FC), Color::hex(0xD8DFEA), Color::hex(0xE9EDF4)};
}

// Indexed by graph_vehicle_colour with a hash modulo 7, so the order and the length both decide
// which colour a vehicle gets. The 7 there has to change together with the array's size.
constexpr Color kVehicleColours[7] = {Color::hex(0x12D696), Color::hex(0x4DA3FF), Color::hex(0xF5A623),
                                      Color::hex(0xA78BFA), Color::hex(0xF25C69), Color::hex(0x38BDF8),
                                      Color::hex(0xFB923C)};

void line(ui::canvas::Frame& f, Point a, Point b, Color c, float width, std::vector<float> dash = {}) {
    ui::Path p;
    p.move_to(a).line_to(b);
    ui::StrokeStyle st;
    st.width = width;
    st.dash.segments = std::move(dash);
    f.stroke(p, c, st);
}

// A hash of what a piece of the graph looks like.
struct TripShape {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    void add(std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
    }
};

// The trips' pieces drawn once into one of the cache's batches (in pixels of the view they were
// made in) and drawn again from there moved to the view; straight on the frame when no renderer
// is known under it.
class KeptDrawing {
public:
    // The range list lives in the cache and outlasts a frame, so it is emptied before anything is
    // queued. The geometry is held by reference as fresh_ and must outlive this object; kept_ is a
    // copy whose start place() changes.
    KeptDrawing(GraphDrawCache& cache, ui::canvas::Frame& frame, const GraphGeometry& geo)
        : cache_(cache), frame_(frame), renderer_(ui::canvas::FrameRenderer::of(frame)), fresh_(geo), kept_(geo) {
        cache_.ranges.clear();
    }
    // Zero without a renderer. The value becomes part of the key given to prepare, because
    // captured meshes are made for one pixel size.
    [[nodiscard]] float fringe() const { return renderer_ ? renderer_->pixel_size() : 0; }
    /// Whether pieces are kept: else every one is drawn afresh.
    [[nodiscard]] bool keeps() const { return renderer_ != nullptr; }
    /// After `GraphDrawCache::prepare`: the kept drawing's view and its move to the frame's.
    void place() {
        kept_.view_start = cache_.anchor_start;
        offset_ = {static_cast<float>((static_cast<double>(cache_.anchor_start) - fresh_.view_start) / fresh_.span) *
                       fresh_.plot_w,
                   0};
    }
    /// A point of the kept drawing's view in the frame's.
    [[nodiscard]] Point moved(Point p) const { return {p.x + offset_.x, p.y + offset_.y}; }
    /// Queues what `draw(frame, geometry)` draws, kept in `slot` of `batch`.
    template <typename F>
    void queue(ui::MeshBatch& batch, std::optional<ui::MeshBatch::Range>& slot, const F& draw) {
        if (!renderer_) {
            draw(frame_, fresh_);
            return;
        }
        // The queued ranges index into a single batch, so a change of batch first paints what is
        // waiting. That also keeps the painting order when highlighted and other trips alternate.
        if (&batch != queued_) {
            flush();
            queued_ = &batch;
        }
        if (!slot) {
            ui::MeshCapture capture(batch);
            ui::canvas::Frame into(capture, ui::Rect{}, renderer_->pixel_size());
            const std::uint32_t first = batch.piece_count();
            draw(into, kept_);
            slot = ui::MeshBatch::Range{first, batch.piece_count() - first};
        }
        ui::push_range(cache_.ranges, *slot);
    }
    /// Draws what is queued; before anything drawn afresh over it.
    void flush() {
        if (renderer_ && queued_ && !cache_.ranges.empty())
            ui::fill_mesh_pieces(*renderer_, *queued_, cache_.ranges, offset_);
        cache_.ranges.clear();
    }

private:
    GraphDrawCache& cache_;
    ui::canvas::Frame& frame_;
    ui::Renderer* renderer_;
    const GraphGeometry& fresh_;
    GraphGeometry kept_;
    ui::Vector offset_{};
    ui::MeshBatch* queued_ = nullptr;  // the batch of the ranges queued
};

// "A101 (06:30)", and the drag's shift when there is one: " (+5 min)".
std::string selected_trip_label(const GraphTripDto& t, double shift) {
    std::string label = t.code + " (" + text::format_hhmm(static_cast<std::int32_t>(t.departures[0] + shift)) + ")";
    if (shift != 0) label += " (" + text::with_sign(static_cast<std::int32_t>(shift) / 60) + " min)";
    return label;
}

// The selection's drawing for the selection shown: renewed, its trips to highlight marked, when
// the selection changed since it was made.
GraphSelectionDrawing& selection_drawing(GraphDrawCache& cache, const TimeDistanceGraph& g) {
    GraphSelectionDrawing& sel = cache.selection;
    static const std::vector<Uuid> kNone;
    const std::vector<Uuid>& multi = g.multi_selection ? *g.multi_selection : kNone;
    if (sel.drawn_for(g.selected_trip, multi)) return sel;
    const std::vector<GraphTripDto>& trips = g.graph->trips;
    sel.renew(g.selected_trip, multi, trips.size());
    const TripHighlight highlighted(g);
    for (std::size_t i = 0; i < trips.size(); ++i) {
        if (!highlighted(trips[i].id)) continue;
        sel.highlighted[i] = 1;
        // Set once a highlighted trip names a following trip. It lets draw_flat leave out the
        // block-link lookup when vehicles are not coloured and no highlighted trip has a link.
        sel.any_linked = sel.any_linked || trips[i].nextInBlock.has_value();
    }
    return sel;
}

// Layers from the bottom up: stop rows, block links, preview trips, the trips with their relief
// marks and labels, then the column of stop names. The kept pieces depend on the order prepare,
// place, queue, flush.
void draw_flat(const TimeDistanceGraph& g, const TimeDistanceGraphState& s, ui::canvas::Frame& f,
               const GraphGeometry& geo, Color line_c, const GraphColours& gc) {
    const TimeDistanceGraphDto& graph = *g.graph;
    const std::size_t n = graph.stops.size();
    // Thins the rows on long lines. With 50 stops the step is 50 / 22 = 2, so rows 0, 2, 4 and so
    // on to 48 are drawn, plus row 49 because it is the last. Below 44 stops the step is 1 and
    // each row is drawn.
    const std::size_t step = std::max<std::size_t>(n / 22, 1);
    auto row_shown = [&](std::size_t i) { return i == 0 || i + 1 == n || i % step == 0; };
    for (std::size_t i = 0; i < n; ++i) {
        if (!row_shown(i)) continue;
        const float y = geo.y_of(static_cast<double>(i));
        const bool edge = i == 0 || i + 1 == n;
        line(f, {kGraphLabelWidth, y}, {geo.w, y}, edge ? gc.border : gc.border_soft, edge ? 1.2f : 0.7f);
    }

    // The selected trips are drawn from a drawing of their own, kept per selection, in their place
    // among the others; the dragged trip is drawn afresh.
    GraphDrawCache& cache = s.draw_cache;
    KeptDrawing keep(cache, f, geo);
    // The key holds what shapes or colours a kept piece: the graph, the scale, the pixel size, the
    // palette and the colour mode. The view's start is passed apart from it, since a pan only
    // moves the drawing sideways. A new input to the captured drawing code has to be covered by
    // this key too.
    cache.prepare({graph_drawing_fingerprint(graph), geo.span, geo.plot_w, geo.plot_h, keep.fringe(), g.palette,
                   g.colour_by_vehicle},
                  geo.view_start, graph.trips.size());
    keep.place();
    GraphSelectionDrawing& sel = selection_drawing(cache, g);
    // Hashes and label positions use the kept drawing's view rather than the current one;
    // otherwise the same trip would hash differently after each pan and no longer match shapes
    // recorded earlier.
    GraphGeometry kept_geo = geo;
    kept_geo.view_start = cache.anchor_start;
    // Works by pointer difference, so it accepts only elements of graph.trips itself. A copy of a
    // trip, or one from preview_trips, would give a meaningless index.
    const auto index_of = [&](const GraphTripDto& t) { return static_cast<std::size_t>(&t - graph.trips.data()); };

    // Block links: every one coloured by vehicle, else the highlighted trips' only.
    if (g.colour_by_vehicle || sel.any_linked) {
        // Turns the ids of following trips into indexes once, so later frames need no map. An id
        // that is not in the graph leaves kNoTrip and draws no link; if two trips share an id,
        // emplace keeps the first.
        if (cache.next_trip.size() != graph.trips.size()) {
            std::unordered_map<Uuid, std::uint32_t> by_id;
            by_id.reserve(graph.trips.size());
            for (const GraphTripDto& t : graph.trips) by_id.emplace(t.id, static_cast<std::uint32_t>(index_of(t)));
            cache.next_trip.assign(graph.trips.size(), GraphDrawCache::kNoTrip);
            for (const GraphTripDto& t : graph.trips) {
                if (!t.nextInBlock) continue;
                if (const auto it = by_id.find(*t.nextInBlock); it != by_id.end()) cache.next_trip[index_of(t)] = it->second;
            }
        }
    }
    for (const GraphTripDto& t : graph.trips) {
        // The table stays empty when no link pass has needed it yet, and then there is nothing to
        // follow.
        if (cache.next_trip.empty()) break;
        const std::size_t index = index_of(t);
        const std::uint32_t next = cache.next_trip[index];
        if (next == GraphDrawCache::kNoTrip) continue;
        const bool hl = sel.highlighted[index] != 0;
        if (!hl && !g.colour_by_vehicle) continue;
        const GraphTripDto& u = graph.trips[next];
        const GraphRouteDto* rt = trip_route(graph, t);
        const GraphRouteDto* ru = trip_route(graph, u);
        if (!rt || !ru || rt->axisIndexes.empty() || ru->axisIndexes.empty()) continue;
        // A following trip that starts before this one ends gets no link, as the line would run
        // back in time. A start at exactly the end time is still linked, as a vertical line or a
        // point.
        if (trip_start(u) < trip_end(t)) continue;
        // The link runs from the end of t to the start of u, which is not earlier. It is therefore
        // out of view when its right end lies left of the plot or its left end lies past the right
        // edge, with 2 px of slack.
        if (geo.x_of(trip_start(u)) < kGraphLabelWidth - 2 || geo.x_of(trip_end(t)) > geo.w + 2) continue;
        std::optional<ui::MeshBatch::Range>& slot = hl ? sel.links[index] : cache.links[index];
        if (!slot) {
            TripShape link;
            link.add(~std::uint64_t{1});  // apart from the trips' shapes and the relief marks
            link.add(rt->axisIndexes.back());
            link.add(ru->axisIndexes.front());
            link.add(static_cast<std::uint64_t>(std::llround(kept_geo.x_of(trip_end(t)) * 2)));
            link.add(static_cast<std::uint64_t>(std::llround(kept_geo.x_of(trip_start(u)) * 2)));
            const Color c = graph_vehicle_colour(t.vehicleBlockCode, g.palette);
            for (const float v : {c.r, c.g, c.b}) link.add(static_cast<std::uint64_t>(std::lround(v * 255)));
            // An equal link already recorded by another trip gives this slot an empty range: the
            // slot counts as settled, so it is neither hashed nor captured again.
            if ((hl ? sel.shapes : cache.shapes).drawn_by(link.h, t.id)) slot = ui::MeshBatch::Range{};
        }
        keep.queue(hl ? sel.batch : cache.batch, slot, [&](ui::canvas::Frame& into, const GraphGeometry& at) {
            line(into, {at.x_of(trip_end(t)), at.y_of(static_cast<double>(rt->axisIndexes.back()))},
                 {at.x_of(trip_start(u)), at.y_of(static_cast<double>(ru->axisIndexes.front()))},
                 graph_vehicle_colour(t.vehicleBlockCode, g.palette).with_alpha(0.65f), hl ? 2.0f : 1.2f, {5, 4});
        });
    }
    // Links must be on the frame before the preview lines and trips, which are painted over them.
    keep.flush();

    // Preview trips are drawn directly with the current geometry, not kept. Their points use
    // departures only, so a wait at a stop does not show as a flat step.
    if (g.preview_trips) {
        for (const GraphTripDto& t : *g.preview_trips) {
            const GraphRouteDto* r = trip_route(graph, t);
            const std::size_t m = trip_drawn_stops(graph, t);
            if (!r || m < 2) continue;
            std::vector<Point> pts;
            for (std::size_t k = 0; k < m; ++k)
                pts.push_back({geo.x_of(t.departures[k]), geo.y_of(static_cast<double>(r->axisIndexes[k]))});
            ui::StrokeStyle st;
            st.width = 2.0f;
            st.dash.segments = {6, 4};
            f.stroke(ui::Path::polyline(pts), g.palette.info.with_alpha(0.8f), st);
        }
    }

    // Only the trips in view are drawn, and of trips drawn over one another within about a pixel
    // only the first: the kept drawing grows with the plot's pixels, not with the count of trips.
    if (cache.spans.size() != graph.trips.size()) {
        cache.spans.clear();
        cache.spans.reserve(graph.trips.size());
        for (const GraphTripDto& t : graph.trips) {
            std::array<float, 2> span{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
            for (std::size_t k = 0, m = trip_drawn_stops(graph, t); k < m; ++k) {
                for (const std::int32_t at : {t.departures[k], trip_arrival_at(t, k)}) {
                    span[0] = std::min(span[0], static_cast<float>(at));
                    span[1] = std::max(span[1], static_cast<float>(at));
                }
            }
            cache.spans.push_back(span);
        }
    }
    constexpr float kStrokeRoom = 8;  // the widest stroke and relief mark beyond a trip's times
    // What a trip dragged away covered in the kept drawing is drawn on its own while the drag lasts.
    const auto moved_away = [&](const std::optional<Uuid>& cover) {
        return cover && s.dragging && s.drag_shift != 0 && s.dragged_trip == *cover;
    };
    for (const GraphTripDto& t : graph.trips) {
        const GraphRouteDto* r = trip_route(graph, t);
        const std::size_t m = trip_drawn_stops(graph, t);
        // A line needs two points. The check also guarantees that departures[0] and axisIndexes[0]
        // exist for all the code below in this loop.
        if (!r || m < 2) continue;
        const std::size_t index = index_of(t);
        const double d = s.dragging && s.dragged_trip == t.id ? s.drag_shift : 0;
        const std::array<float, 2>& span = cache.spans[index];
        // The drag's shift is included, so a trip dragged into view appears and one dragged out
        // disappears.
        if (geo.x_of(span[1] + d) < kGraphLabelWidth - kStrokeRoom || geo.x_of(span[0] + d) > geo.w + kStrokeRoom) continue;
        const bool hl = sel.highlighted[index] != 0;
        const bool afresh = d != 0;
        // Its pieces: in the selection's drawing when highlighted, else in the others'.
        ui::MeshBatch& batch = hl ? sel.batch : cache.batch;
        DrawnShapes& shapes = hl ? sel.shapes : cache.shapes;
        std::optional<ui::MeshBatch::Range>& line_slot = hl ? sel.trips[index] : cache.trips[index];
        std::optional<Uuid>& line_cover = hl ? sel.trip_covers[index] : cache.trip_covers[index];
        // A shifted trip is not recorded, since it is away from its stored times and must not
        // stand in for others there. An unset slot means not examined yet, an empty range means
        // covered by the trip in line_cover, and any other range is the trip's own mesh.
        if (!afresh && !line_slot) {
            // The trip as its pixels in the kept drawing: its first departure to half a pixel, its
            // times after it to half a pixel, so that trips running alike a moment apart match.
            TripShape shape;
            shape.add(t.routeIndex);
            shape.add(m);
            const Color c = graph_trip_colour(g, t, line_c, hl);
            for (const float v : {c.r, c.g, c.b, c.a}) shape.add(static_cast<std::uint64_t>(std::lround(v * 255)));
            // Seconds per half pixel. With a span of 7200 s over 800 px it is 4.5 s, so a stop 59
            // s after the start and one 60 s after it both round to 13 and match, while 62 s
            // rounds to 14 and does not.
            const double half_pixel = static_cast<double>(geo.span) / static_cast<double>(geo.plot_w) / 2;
            shape.add(static_cast<std::uint64_t>(std::llround(kept_geo.x_of(t.departures[0]) * 2)));
            for (std::size_t k = 0; k < m; ++k) {
                for (const std::int32_t at : {trip_arrival_at(t, k), t.departures[k]})
                    shape.add(static_cast<std::uint64_t>(
                        std::llround((static_cast<double>(at) - static_cast<double>(t.departures[0])) / half_pixel)));
            }
            // The trip that covers this one is remembered, not just the fact, because moved_away
            // has to notice when that very trip is dragged.
            if ((line_cover = shapes.drawn_by(shape.h, t.id))) line_slot = ui::MeshBatch::Range{};
        }
        const bool own_line = afresh || moved_away(line_cover);
        // Earlier trips still waiting in the queue must be painted first, so that this line lies
        // over them as its place in the list asks.
        if (own_line) keep.flush();
        // Each leg runs to the arrival at the next stop, then level to the departure if the wait
        // is wider than half a pixel. At 9 s per pixel a wait of 30 s gives a step of about 3.3
        // px, while one of 4 s is left out and the next leg starts from the arrival.
        const auto draw_line = [&](ui::canvas::Frame& into, const GraphGeometry& at) {
            ui::Path p;
            p.move_to({at.x_of(t.departures[0] + d), at.y_of(static_cast<double>(r->axisIndexes[0]))});
            for (std::size_t k = 1; k < m; ++k) {
                const float y = at.y_of(static_cast<double>(r->axisIndexes[k]));
                const float xa = at.x_of(trip_arrival_at(t, k) + d);
                const float xd = at.x_of(t.departures[k] + d);
                p.line_to({xa, y});
                if (std::abs(xd - xa) > 0.5f) p.line_to({xd, y});
            }
            ui::StrokeStyle st;
            st.width = hl ? 3.2f : 1.7f;
            // Round joins only where the stroke is wide enough to show them: they cost most of the
            // vertices of a busy day.
            st.join = hl ? ui::LineJoin::Round : ui::LineJoin::Bevel;
            into.stroke(p, graph_trip_colour(g, t, line_c, hl), st);
        };
        if (own_line) draw_line(f, geo);
        else keep.queue(batch, line_slot, draw_line);
        // A relief stop that is negative or beyond the drawn stops gets no mark; the sign is
        // tested before the cast, which would turn a negative into a huge index.
        if (t.reliefStop && *t.reliefStop >= 0 && static_cast<std::size_t>(*t.reliefStop) < m) {
            const auto k = static_cast<std::size_t>(*t.reliefStop);
            const float x = geo.x_of(t.departures[k] + d);
            if (x >= kGraphLabelWidth && x <= geo.w) {
                std::optional<ui::MeshBatch::Range>& mark_slot = hl ? sel.reliefs[index] : cache.reliefs[index];
                std::optional<Uuid>& mark_cover = hl ? sel.relief_covers[index] : cache.relief_covers[index];
                // The mark has its own slot and cover, apart from the line's: trips with different
                // lines may share a relief point, and then one diamond serves them. Its colours
                // are fixed, so they are not part of the hash.
                if (!afresh && !mark_slot) {
                    TripShape mark;
                    mark.add(~std::uint64_t{0});  // apart from the trips' shapes
                    mark.add(r->axisIndexes[k]);
                    mark.add(static_cast<std::uint64_t>(std::llround(kept_geo.x_of(t.departures[k]) * 2)));
                    if ((mark_cover = shapes.drawn_by(mark.h, t.id))) mark_slot = ui::MeshBatch::Range{};
                }
                const bool own_mark = afresh || moved_away(mark_cover);
                const auto draw_relief = [&](ui::canvas::Frame& into, const GraphGeometry& at) {
                    const float rx = at.x_of(t.departures[k] + d);
                    const float ry = at.y_of(static_cast<double>(r->axisIndexes[k]));
                    ui::Path dia;
                    dia.move_to({rx, ry - 5}).line_to({rx + 5, ry}).line_to({rx, ry + 5}).line_to({rx - 5, ry}).close();
                    into.fill(dia, Color::hex(0xA78BFA));
                    ui::StrokeStyle o;
                    o.width = 1.1f;
                    into.stroke(dia, Color::hex(0xFFFFFF), o);
                };
                if (own_mark) {
                    keep.flush();
                    draw_relief(f, geo);
                } else {
                    keep.queue(batch, mark_slot, draw_relief);
                }
            }
        }
        if (hl) {
            // Its label, kept with the selection's drawing; of labels at one place (to half a
            // pixel) only the first.
            const float x = geo.x_of(t.departures[0] + d);
            const float y = geo.y_of(static_cast<double>(r->axisIndexes[0]));
            if (x >= kGraphLabelWidth) {
                // Like the first stop's name, a label at the top row stays below the header band.
                const float top = std::max(y - 14, kGraphHeader + 2);
                std::uint32_t& label = sel.label_of[index];
                std::optional<Uuid>& label_cover = sel.label_covers[index];
                // Runs once per trip and selection: afterwards either the label's index or its
                // cover is set. The text is made with no shift and its position is stored in the
                // kept view, for keep.moved to bring into the current one.
                if (!afresh && keep.keeps() && label == GraphSelectionDrawing::kNoLabel && !label_cover) {
                    TripShape place;
                    place.add(~std::uint64_t{2});  // apart from the trips' shapes and the relief marks
                    place.add(r->axisIndexes[0]);
                    place.add(static_cast<std::uint64_t>(std::llround(kept_geo.x_of(t.departures[0]) * 2)));
                    if (!(label_cover = sel.shapes.drawn_by(place.h, t.id))) {
                        label = static_cast<std::uint32_t>(sel.labels.size());
                        sel.labels.push_back({selected_trip_label(t, 0), {kept_geo.x_of(t.departures[0]) + 4, top}});
                    }
                }
                // Text is put on the frame directly rather than into a mesh batch, hence the flush
                // before it in both branches. A covered label is left out here unless the trip
                // covering it is being dragged.
                if (afresh || !keep.keeps() || moved_away(label_cover)) {
                    keep.flush();
                    graph_text(f, selected_trip_label(t, d), {x + 4, top}, 11, g.palette.warning);
                } else if (label != GraphSelectionDrawing::kNoLabel) {
                    keep.flush();
                    const KeptLabel& kept = sel.labels[label];
                    graph_text(f, kept.text, keep.moved(kept.at), 11, g.palette.warning);
                }
            }
        }
    }
    keep.flush();
    // Taken after the last flush, when the pieces this frame needed have been captured. Once set,
    // it is not overwritten by later frames.
    if (keep.keeps() && !cache.first_vertices) cache.first_vertices = cache.vertices();

    // Painted after the trips, because lines that start before the view run on to the left across
    // the name column and this hides them.
    f.fill_rectangle({0, kGraphHeader}, Size{kGraphLabelWidth, std::max(geo.h - kGraphHeader, 0.0f)}, gc.card);
    // The first name stays below the header band that is painted over the plot's top. The first
    // and last names are always shown; a name between them that would overlap its neighbours is left
    // out (its row keeps its line).
    constexpr float kLabelHeight = 12;  // the glyphs of an 11 px name
    auto label_top = [&](std::size_t i) { return std::max(geo.y_of(static_cast<double>(i)) - 6, kGraphHeader + 2); };
    // Room is kept for the last name before the ones between are placed. If tops fall at 42, 51
    // and 60, the first name frees the space from 54, so 51 is skipped and 60 is shown, provided
    // 72 does not pass the last name's top. With a single stop there is no limit below.
    const float last_top = n > 1 ? label_top(n - 1) : std::numeric_limits<float>::infinity();
    float free_from = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        if (!row_shown(i)) continue;
        const bool edge = i == 0 || i + 1 == n;
        const float top = label_top(i);
        if (!edge && (top < free_from || top + kLabelHeight > last_top)) continue;
        graph_text(f, f.cut_text(graph.stops[i].name, 11, kGraphLabelWidth - 14), {8, top}, 11,
                   edge ? g.palette.text : g.palette.text_muted);
        free_from = top + kLabelHeight;
    }
}

}  // namespace

// The lower limits keep the divisions and the layout usable: the plot is at least 100 by 80 px
// even in a smaller widget, and the span at least 1800 s even when the view's end is not after its
// start. A null graph counts as no stops.
GraphGeometry::GraphGeometry(const TimeDistanceGraph& g, float width, float height)
    : w(width),
      h(height),
      plot_w(std::max(width - kGraphLabelWidth - 16, 100.0f)),
      plot_h(std::max(height - kGraphHeader - 22, 80.0f)),
      span(std::max(g.view_end - g.view_start, 1800.0f)),
      view_start(g.view_start),
      stop_count(g.graph ? g.graph->stops.size() : 0) {}

// Does not clamp: times outside the view give positions left of the plot or past its right edge,
// and callers compare these to skip what cannot be seen.
float GraphGeometry::x_of(double t) const {
    return kGraphLabelWidth + static_cast<float>((t - view_start) / span) * plot_w;
}

// Spreads the stops evenly from the first row to the last; with five stops, index 2 lands at 2 / 4
// of the height. Counting at least two stops avoids a division by zero and puts a lone stop on the
// top row.
float GraphGeometry::y_of(double i) const {
    const double denom = static_cast<double>(std::max<std::size_t>(stop_count, 2) - 1);
    return kGraphHeader + static_cast<float>(i / denom) * plot_h;
}

// Copies the multi-selection into a set, so asking about each trip in turn does not search the
// list again. Later changes to the selection are not seen by this object.
TripHighlight::TripHighlight(const TimeDistanceGraph& g) : selected_(g.selected_trip) {
    if (g.multi_selection) multi_.insert(g.multi_selection->begin(), g.multi_selection->end());
}

bool TripHighlight::operator()(const Uuid& id) const { return (selected_ && *selected_ == id) || multi_.contains(id); }

// The first rule that applies wins: highlight, then vehicle colour, then the info colour for
// direction 1, then the line's own colour. A trip whose route index is out of range falls through
// to the line colour.
Color graph_trip_colour(const TimeDistanceGraph& g, const GraphTripDto& t, Color line, bool highlighted) {
    if (highlighted) return g.palette.warning;
    if (g.colour_by_vehicle) return graph_vehicle_colour(t.vehicleBlockCode, g.palette);
    const GraphRouteDto* r = trip_route(*g.graph, t);
    if (r && r->direction == 1) return g.palette.info;
    return line;
}

void graph_text(ui::canvas::Frame& f, std::string s, Point at, float size, Color c) {
    ui::canvas::Text t;
    t.content = std::move(s);
    t.position = at;
    t.size = size;
    t.color = c;
    t.line_height = 1.2f;
    f.fill_text(t);
}

std::int32_t trip_start(const GraphTripDto& t) { return t.departures.empty() ? 0 : t.departures.front(); }

// The last arrival counts before the last departure. A trip with neither ends at 0, the same value
// trip_start gives for one without departures.
std::int32_t trip_end(const GraphTripDto& t) {
    if (!t.arrivals.empty()) return t.arrivals.back();
    if (!t.departures.empty()) return t.departures.back();
    return 0;
}

// A missing arrival falls back to the departure at that stop, so the wait there has zero length
// and draws no level step.
std::int32_t trip_arrival_at(const GraphTripDto& t, std::size_t k) {
    if (t.arrivals.size() > k) return t.arrivals[k];
    return k < t.departures.size() ? t.departures[k] : 0;
}

// Null when the trip's route index is out of range, which callers have to check. The pointer leads
// into g.routes and is good only as long as that vector is unchanged.
const GraphRouteDto* trip_route(const TimeDistanceGraphDto& g, const GraphTripDto& t) {
    return t.routeIndex < g.routes.size() ? &g.routes[t.routeIndex] : nullptr;
}

// The shorter of the two lists, so an index below the result is valid in both: 12 axis positions
// and 10 departures give 10. It does not cover arrivals, which trip_arrival_at handles.
std::size_t trip_drawn_stops(const TimeDistanceGraphDto& g, const GraphTripDto& t) {
    const GraphRouteDto* r = trip_route(g, t);
    return r ? std::min(r->axisIndexes.size(), t.departures.size()) : 0;
}

Color graph_line_colour(std::optional<std::string_view> color, const theme::UiPalette& p) {
    Color c = parse_hex_color(color, p.accent);
    // Weighted brightness of the colour. On a dark theme, 000080 scores about 0.04 and has 0.35
    // added to each channel; on a light one, white scores 1 and is scaled to 0.65 grey. Colours
    // between the limits are left alone.
    const float l = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    if (p.is_dark && l < 0.28f)
        return {std::min(c.r + 0.35f, 1.0f), std::min(c.g + 0.35f, 1.0f), std::min(c.b + 0.35f, 1.0f), 1};
    if (!p.is_dark && l > 0.78f) return {c.r * 0.65f, c.g * 0.65f, c.b * 0.65f, 1};
    return c;
}

// The same code gives the same colour in each view and each run. For "12" the hash is 49 * 31 + 50
// = 1569, and 1569 % 7 = 1 picks the second colour. Different vehicles can share a colour, and a
// trip without a code gets the faint text colour.
Color graph_vehicle_colour(const std::optional<std::string>& code, const theme::UiPalette& p) {
    if (!code) return p.text_faint;
    std::uint64_t hash = 0;
    for (unsigned char b : *code) hash = hash * 31 + b;
    return kVehicleColours[hash % 7];
}

std::string graph_hover_text(const GraphTripDto& t) {
    return t.code + " · " + text::format_hhmm(trip_start(t)) + " → " + text::format_hhmm(trip_end(t)) + " · Voit. " +
           (t.vehicleBlockCode ? *t.vehicleBlockCode : std::string("—"));
}

// Draws nothing when the frame is under one pixel either way or there is no graph, so the helpers
// called below can dereference g.graph. The pointer is compared with frame coordinates.
void draw_time_distance_graph(const TimeDistanceGraph& g, const TimeDistanceGraphState& s, ui::canvas::Frame& f,
                              std::optional<Point> pointer) {
    const float w = f.width(), h = f.height();
    if (w < 1 || h < 1 || !g.graph) return;
    const GraphColours gc = graph_colours(g.palette);
    const GraphGeometry geo(g, w, h);
    f.fill_rectangle({0, 0}, Size{w, h}, gc.card);
    f.fill_rectangle({0, 0}, Size{w, kGraphHeader}, gc.sunken);
    // Rounds outwards to whole hours: a view from 20000 s to 30000 s gives hours 5 to 9. Those
    // falling outside the plot are dropped by the position check in the loop.
    const auto first_hour = static_cast<std::int64_t>(std::floor(g.view_start / 3600));
    const auto last_hour = static_cast<std::int64_t>(std::ceil(g.view_end / 3600));
    for (std::int64_t hr = first_hour; hr <= last_hour; ++hr) {
        const float x = geo.x_of(static_cast<double>(hr) * 3600);
        if (x >= kGraphLabelWidth && x <= w) line(f, {x, kGraphHeader}, {x, h}, gc.border_soft, 1);
    }
    const Color line_c = graph_line_colour(g.graph->line.color, g.palette);
    if (g.vehicle_lanes_view) draw_vehicle_lanes(g, s, f, line_c, TripHighlight(g));
    else draw_flat(g, s, f, geo, line_c, gc);

    // Painted a second time, because trips, marks and lanes may reach above the plot's top; the
    // hour labels and the title then go over it.
    f.fill_rectangle({0, 0}, Size{w, kGraphHeader}, gc.sunken);
    line(f, {0, kGraphHeader}, {w, kGraphHeader}, gc.border, 1);
    // On a narrow plot a label that would run into the previous one is left out.
    constexpr float kHourLabelRoom = 40;  // "00:00" at 11 px and a gap
    float free_from = 0;
    for (std::int64_t hr = first_hour; hr <= last_hour; ++hr) {
        const float x = geo.x_of(static_cast<double>(hr) * 3600);
        if (x < kGraphLabelWidth || x > w - 28) continue;
        // Beyond 14 hours only even hours are labelled, so a range from 5 to 21 shows 6, 8, 10 and
        // so on. Hours past midnight are not wrapped: hour 25 reads "25:00".
        if (last_hour - first_hour > 14 && hr % 2 != 0) continue;
        if (x < free_from) continue;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02lld:00", static_cast<long long>(hr));
        graph_text(f, buf, {x + 3, 10}, 11, g.palette.text_faint);
        free_from = x + kHourLabelRoom;
    }
    if (!s.dragging && pointer && pointer->y >= kGraphHeader) {
        if (const GraphTripDto* t = graph_hit_test(g, pointer->x, pointer->y, w, h, s.lane_scroll)) {
            std::string label = graph_hover_text(*t);
            // Counts code points, not bytes, since the separators and the arrow take several bytes
            // each in UTF-8. A label of 30 characters gives 30 * 6.4 + 16 = 208 px; the limits
            // apply below about 24 characters and above about 50.
            const float bw = std::clamp(static_cast<float>(text::code_point_count(label)) * 6.4f + 16, 170.0f, 340.0f);
            // Near the right edge the box is held 8 px inside the frame. On a frame too narrow for
            // that, the limit becomes the edge of the name column instead.
            const float x = std::min(pointer->x + 12, std::max(w - bw - 8, kGraphLabelWidth));
            const float y = std::max(pointer->y - 28, 38.0f);
            f.fill_rounded_rectangle({x, y}, Size{bw, 22}, ui::Radius(5), Color::hex(0x0A0E16, 0.9f));
            graph_text(f, std::move(label), {x + 7, y + 4}, 11, Color::hex(0xFFFFFF));
        }
    }
    line(f, {kGraphLabelWidth, 0}, {kGraphLabelWidth, h}, gc.border, 1);
    const std::string title = g.vehicle_lanes_view
                                  ? "Ligne " + g.graph->line.shortName + " · " +
                                        std::to_string(g.graph->trips.size()) + " courses"
                                  : "Ligne " + g.graph->line.shortName + " · " +
                                        std::to_string(g.graph->stops.size()) + " arrêts";
    graph_text(f, title, {8, 10}, 12, g.palette.text);
}

namespace {

// Holds its own copy of the graph description and never changes it. What varies between events,
// such as the drag, the scroll and the draw cache, lives in the state passed to each call.
class GraphProgram final : public ui::canvas::Program<TimeDistanceGraphState> {
public:
    explicit GraphProgram(TimeDistanceGraph g) : g_(std::move(g)) {}
    void draw(const TimeDistanceGraphState& s, ui::canvas::Frame& f, const ui::Theme&, ui::Rect bounds,
              ui::Cursor cursor) const override {
        draw_time_distance_graph(g_, s, f, cursor.position_in(bounds));
    }
    ui::canvas::Action update(TimeDistanceGraphState& s, const ui::Event& e, ui::Rect bounds,
                              ui::Cursor cursor) const override {
        return graph_event(g_, s, e, bounds.size(), cursor.position_from(bounds), GraphClock::now());
    }
    ui::MouseInteraction mouse_interaction(const TimeDistanceGraphState& s, ui::Rect bounds,
                                           ui::Cursor cursor) const override {
        return graph_cursor(s, cursor.is_over(bounds));
    }

private:
    TimeDistanceGraph g_;
};

}  // namespace

// Takes the description by value and moves it into the program, so the caller's object need not
// outlive the element. Pointers inside it, such as the graph and the selections, are moved along
// as they are.
ui::Element graph_canvas_element(TimeDistanceGraph g) {
    return ui::canvas_of(GraphProgram(std::move(g))).width(ui::Fill).height(ui::Fill);
}

}  // namespace melvora::views
