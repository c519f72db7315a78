// The graph's pointer: the trip under it, and the selection, drag, pan and wheel zoom it drives.
#include "views/graph/graph_canvas.hpp"

#include "views/graph/graph_lanes.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace melvora::views {

using ui::Point;
using ui::Size;

namespace {

// Distance from `p` to the segment and not to the endless line through it: the projection is
// clamped to the two ends. For p (5, 3), a (0, 0) and b (10, 0), `len2` is 100, `t` is 0.5 and the
// result is 3; for p (14, 3), `t` is clamped to 1 and the result is 5.
float segment_distance(Point p, Point a, Point b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = 0;
    // A segment of almost no length keeps `t` at 0 and is measured as the point `a`, which avoids
    // dividing by zero.
    if (len2 >= 0.0001f) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f);
    const float cx = a.x + t * dx - p.x, cy = a.y + t * dy - p.y;
    return std::sqrt(cx * cx + cy * cy);
}

}  // namespace

const GraphTripDto* graph_hit_test(const TimeDistanceGraph& g, float x, float y, float w, float h,
                                   float lane_scroll) {
    if (!g.graph) return nullptr;
    if (g.vehicle_lanes_view) return lane_hit_test(g, x, y, w, h, lane_scroll);
    const GraphGeometry geo(g, w, h);
    const GraphTripDto* best = nullptr;
    float best_d = std::numeric_limits<float>::max();
    for (const GraphTripDto& t : g.graph->trips) {
        const GraphRouteDto* r = trip_route(*g.graph, t);
        // Bounds `k` for the departures and axis places read below; with fewer than two drawn
        // stops there is no segment to test.
        const std::size_t m = trip_drawn_stops(*g.graph, t);
        if (!r || m < 2) continue;
        for (std::size_t k = 0; k + 1 < m; ++k) {
            // Each segment runs from the departure at one stop to the arrival at the next, so the
            // wait at a stop is not itself a target.
            const Point a{geo.x_of(t.departures[k]), geo.y_of(static_cast<double>(r->axisIndexes[k]))};
            const Point b{geo.x_of(trip_arrival_at(t, k + 1)), geo.y_of(static_cast<double>(r->axisIndexes[k + 1]))};
            const float d = segment_distance({x, y}, a, b);
            // Within 8 pixels the nearest line wins; at equal distance the strict comparison keeps
            // the trip that comes first in the graph.
            if (d < 8 && d < best_d) {
                best_d = d;
                best = &t;
            }
        }
    }
    return best;
}

namespace {

// Keeps the result within what can be multiplied by 60 in 32 bits: the bound is 35791394 minutes,
// or 2147483640 seconds.
std::int32_t drag_minutes(double minutes) {
    // Tested first, since a NaN would fail both range comparisons and reach the integer cast,
    // which is undefined for it.
    if (std::isnan(minutes)) return 0;
    const double r = std::round(minutes);
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max() / 60))
        return std::numeric_limits<std::int32_t>::max() / 60;
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min() / 60))
        return std::numeric_limits<std::int32_t>::min() / 60;
    return static_cast<std::int32_t>(r);
}

template <typename M>
ui::canvas::Action publish(M m) {
    return ui::canvas::Action::publish(app::Message{std::move(m)}).and_capture();
}

}  // namespace

ui::canvas::Action graph_event(const TimeDistanceGraph& g, TimeDistanceGraphState& s, const ui::Event& e, Size size,
                               std::optional<Point> pointer, GraphClock::time_point now) {
    using namespace ui::event;
    // The control state is remembered here, ahead of the pointer checks, because the press handled
    // below reads it from `s`.
    if (const auto* mc = std::get_if<ModifiersChanged>(&e)) {
        s.ctrl_held = mc->modifiers.control;
        return {};
    }
    // A drag or a pan ends wherever the button is released; until then it follows the pointer
    // beyond the canvas.
    if (const auto* br = std::get_if<ButtonReleased>(&e)) {
        if (br->button != ui::MouseButton::Left) return {};
        const bool was_dragging = s.dragging;
        s.panning = s.dragging = false;
        if (was_dragging) {
            // The shift is read before it is cleared. A press and release without a whole minute
            // of movement leaves it at 0 and sends nothing.
            const std::int32_t shift = s.drag_shift;
            s.drag_shift = 0;
            if (shift != 0) return publish(app::DragGraphTrip{s.dragged_trip, shift});
        }
        return {};
    }
    const bool held = s.dragging || s.panning;
    if (!pointer) return {};
    if (!held && (pointer->x < 0 || pointer->y < 0 || pointer->x >= size.width || pointer->y >= size.height))
        return {};
    const float x = pointer->x, y = pointer->y;
    // The floor of 100 keeps the divisions by `plot_w` below away from zero on a very narrow
    // canvas.
    const float plot_w = std::max(size.width - kGraphLabelWidth - 16, 100.0f);
    if (const auto* bp = std::get_if<ButtonPressed>(&e)) {
        if (bp->button != ui::MouseButton::Left) return {};
        s.drag_anchor_x = s.pan_last_x = x;
        s.drag_shift = 0;
        if (const GraphTripDto* t = graph_hit_test(g, x, y, size.width, size.height, s.lane_scroll)) {
            if (s.ctrl_held) return publish(app::ToggleTripInSelection{t->id});
            // Only a trip already selected can be dragged: a first press on it selects, the next
            // one starts the drag.
            if (g.selected_trip && *g.selected_trip == t->id) {
                s.dragging = true;
                s.dragged_trip = t->id;
                return ui::canvas::Action::captured();
            }
            return publish(app::SelectGraphTrip{t->id});
        }
        // Reached only by presses on empty space. Two of them less than 340 ms apart reset the
        // view; the stored time is then cleared, so that a third quick press starts a new count.
        if (s.last_click) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - *s.last_click).count();
            if (std::max<std::int64_t>(ms, 0) < 340) {
                s.last_click.reset();
                return publish(app::GraphResetView{});
            }
        }
        s.last_click = now;
        s.panning = true;
        return ui::canvas::Action::captured();
    }
    if (std::holds_alternative<CursorMoved>(e)) {
        if (s.dragging) {
            // Measured from where the press began, not from the last move, so rounding to whole
            // minutes does not add up. Over a view of 7200 s on 600 pixels, 50 pixels to the right
            // give 10 minutes, a shift of 600 s.
            const double minutes = static_cast<double>(g.view_end - g.view_start) *
                                   static_cast<double>(x - s.drag_anchor_x) / plot_w / 60.0;
            s.drag_shift = 60 * drag_minutes(minutes);
            return ui::canvas::Action::request_redraw().and_capture();
        }
        if (s.panning) {
            // The pan is sent step by step, hence the update of `pan_last_x`. The sign makes the
            // content follow the pointer: 10 pixels to the right in that same view give -120 s.
            const float delta = (g.view_end - g.view_start) * (-(x - s.pan_last_x) / plot_w);
            s.pan_last_x = x;
            return publish(app::GraphPan{delta});
        }
        return ui::canvas::Action::request_redraw();
    }
    if (const auto* ws = std::get_if<WheelScrolled>(&e)) {
        const float dy = ws->unit == ui::ScrollUnit::Pixels ? ws->dy / 30 : ws->dy;
        if (g.vehicle_lanes_view && x <= kGraphLabelWidth) {
            scroll_lanes(g, s, dy, size.height);
            return ui::canvas::Action::request_redraw().and_capture();
        }
        const float factor = dy > 0 ? 0.85f : 1.18f;
        const float span = std::max(g.view_end - g.view_start, 1800.0f);
        // The time under the pointer.
        const float anchor = g.view_start + (x - kGraphLabelWidth) / plot_w * span;
        return publish(app::GraphZoomAt{factor, anchor});
    }
    return {};
}

// A drag or a pan keeps its cursor even when the pointer has left the canvas, as `graph_event`
// goes on following it there.
ui::MouseInteraction graph_cursor(const TimeDistanceGraphState& s, bool over) {
    if (s.dragging) return ui::MouseInteraction::ResizeHorizontal;
    if (s.panning) return ui::MouseInteraction::Grabbing;
    return over ? ui::MouseInteraction::Crosshair : ui::MouseInteraction::None;
}

}  // namespace melvora::views
