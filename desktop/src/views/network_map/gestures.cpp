/*
 * Turns pointer events on the map canvas into application messages, and finds the stop or link
 * under a point. The application supplies the inputs, while the press, drag, last click and
 * look-ahead camera live in `MapGestureState`, which carries them from one event to the next. A
 * press chooses between an immediate message, a pan and a stop drag; the moves and the release
 * then act on the flag that the press set. Picking and coordinate conversion in the gesture code
 * go through one camera, which may be ahead of the one in the inputs.
 */
#include "map/camera.hpp"
#include "views/network_map/network_layer.hpp"

#include "app/message/map.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace melvora::views::map {

using namespace melvora::map;

namespace {

float distance(ui::Point a, ui::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The size comes from the argument and not from `c.canvas_size`, so a camera that still holds an
// older size is reported with the present one.
app::Message camera_message(const app::MapCamera& c, ui::Size size) {
    return app::MapViewChanged{c.center_x, c.center_y, c.zoom, size.width, size.height};
}

// Adapter between the canvas and the free functions: it holds one set of inputs, and whatever a
// gesture changes goes into the state the canvas hands in. That is why `update` can be const.
class NetworkLayerProgram final : public ui::canvas::Program<MapGestureState> {
public:
    explicit NetworkLayerProgram(NetworkLayerInputs in) : in_(std::move(in)) {}

    void draw(const MapGestureState& state, ui::canvas::Frame& frame, const ui::Theme&, ui::Rect bounds,
              ui::Cursor cursor) const override {
        draw_network_map(frame, in_, state, cursor.position_in(bounds));
    }
    ui::canvas::Action update(MapGestureState& state, const ui::Event& event, ui::Rect bounds,
                              ui::Cursor cursor) const override {
        // The clock is read here and passed in, so the double-click test depends on its arguments
        // alone.
        GestureOutcome out = update_map_gestures(in_, state, event, bounds, cursor, GestureClock::now());
        ui::canvas::Action a;
        if (out.message) a.message = ui::AnyMessage(std::move(*out.message));
        a.capture = out.capture;
        a.redraw = out.redraw;
        return a;
    }
    [[nodiscard]] ui::MouseInteraction mouse_interaction(const MapGestureState& state, ui::Rect bounds,
                                                         ui::Cursor cursor) const override {
        return map_pointer_shape(in_, state, bounds, cursor);
    }
    [[nodiscard]] std::optional<ui::AnyMessage> sized(ui::Size size) const override {
        if (std::optional<app::Message> m = canvas_size_report(in_.camera, size)) return ui::AnyMessage(std::move(*m));
        return std::nullopt;
    }

private:
    NetworkLayerInputs in_;
};

}  // namespace

// Both axes must be within half a pixel for the size to count as unchanged: 800 to 800.3 reports
// nothing, 800 to 801 does. Once the camera holds the reported size, the next call returns
// nothing, which ends the exchange.
std::optional<app::Message> canvas_size_report(const app::MapCamera& camera, ui::Size size) {
    if (std::fabs(size.width - camera.canvas_size.width) < 0.5f && std::fabs(size.height - camera.canvas_size.height) < 0.5f)
        return std::nullopt;
    // A pan of nothing: only the size is stored, and the tiles of the whole canvas are asked for.
    return app::MapPanned{0, 0, size.width, size.height};
}

// Scans the points for the nearest one within 12 pixels of (x, y), working on squared distances to
// avoid the root. A stop 6 right and 8 below gives 36 + 64 = 100 and is a hit; 5 and 12 gives 169
// and is not. On a tie the earlier index stays, because the comparison is strict.
std::optional<std::size_t> pick_map_stop(const std::vector<app::MapScenePoint>& points, const app::MapCamera& camera,
                                         float x, float y, float w, float h) {
    std::optional<std::size_t> best;
    float best_d = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ui::Point q = map_to_screen(camera, w, h, points[i].x, points[i].y);
        const float dx = q.x - x, dy = q.y - y;
        const float d = dx * dx + dy * dy;
        if (d <= 144.0f && (!best || d < best_d)) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

// Returns the index of the segment whose drawn line passes nearest to (x, y), within 8 pixels. The
// index is into `segments`; the segment there may have no link id, so callers must check it before
// using it.
std::optional<std::size_t> pick_map_link(const std::vector<app::MapSegment>& segments, const app::MapCamera& camera,
                                         float x, float y, float w, float h) {
    std::optional<std::size_t> best;
    float best_d = 0;
    const ui::Point pt{x, y};
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& pts = segments[i].points;
        if (pts.size() < 2) continue;
        ui::Point a = map_to_screen(camera, w, h, pts[0].x, pts[0].y);
        for (std::size_t k = 1; k < pts.size(); ++k) {
            const ui::Point b = map_to_screen(camera, w, h, pts[k].x, pts[k].y);
            const float dx = b.x - a.x, dy = b.y - a.y;
            const float l2 = dx * dx + dy * dy;
            float d;
            // Two points that project to nearly the same pixel would make the division by `l2`
            // blow up, so the piece is treated as a single point.
            if (l2 < 0.0001f) {
                d = distance(pt, a);
            } else {
                // `t` is how far along the piece the nearest point lies, held to its ends. From
                // (0, 0) to (10, 0) with the pointer at (4, 3), t = 40 / 100 = 0.4, the nearest
                // point is (4, 0) and the distance 3.
                const float t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / l2, 0.0f, 1.0f);
                d = distance(pt, {a.x + t * dx, a.y + t * dy});
            }
            if (d <= 8.0f && (!best || d < best_d)) {
                best = i;
                best_d = d;
            }
            a = b;
        }
    }
    return best;
}

// Handles one event: it updates `st` and returns at most one message with the capture and redraw
// wishes. Events inside the canvas do nothing without a scene; a left release outside still clears
// the drag and pan flags, as that is tested first.
GestureOutcome update_map_gestures(const NetworkLayerInputs& in, MapGestureState& st, const ui::Event& event,
                                   ui::Rect bounds, ui::Cursor cursor, GestureClock::time_point now) {
    GestureOutcome out;
    const auto local = cursor.position_in(bounds);
    if (!local) {
        // A drag or pan ends wherever the button is released; outside the canvas it publishes nothing.
        const auto* up = std::get_if<ui::event::ButtonReleased>(&event);
        if (up && up->button == ui::MouseButton::Left && (st.panning || st.dragging_stop)) {
            st.panning = st.dragging_stop = false;
            out.redraw = true;
        }
        return out;
    }
    if (!in.scene) return out;
    const ui::Point pos = *local;
    const float w = bounds.width, h = bounds.height;
    const ui::Size size{w, h};
    // Several events can arrive before the application's camera catches up. While the inputs still
    // show the camera that `ahead` was computed from, the predicted one is used, so two wheel
    // lines from zoom 12 reach 12.65 and then 13.3 instead of 12.65 twice. When the inputs' camera
    // changes, the prediction no longer matches and is ignored.
    const app::MapCamera cam = st.ahead && st.ahead->first == in.camera ? st.ahead->second : in.camera;
    const auto lonlat = [&] { return screen_to_lonlat(cam, pos.x, pos.y, w, h); };
    const auto pick_stop = [&] { return pick_map_stop(in.scene->points, cam, pos.x, pos.y, w, h); };

    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ui::event::ButtonPressed>) {
                if (e.button != ui::MouseButton::Left) return;
                // Both points start at the press: `press_point` stays for the click test on
                // release, while `last_pan_point` follows the moves so that each pan message
                // carries just the latest step.
                st.press_point = st.last_pan_point = pos;
                out.capture = true;
                switch (in.tool) {
                    case app::MapTool::AddStop:
                    case app::MapTool::AddDepot: {
                        // Placing happens on the press and sets no flag, so the matching release
                        // finds neither a drag nor a pan and does nothing.
                        const app::LonLat ll = lonlat();
                        out.message = app::MapClicked{ll.lon, ll.lat};
                        return;
                    }
                    case app::MapTool::DrawRoute:
                        if (const auto hit = pick_stop()) {
                            out.message = app::RouteDraftStopClicked{in.scene->points[*hit].stop_id};
                            return;
                        }
                        st.panning = true;
                        return;
                    case app::MapTool::Select:
                        // A drag can start only on the stop that is already selected. A press on
                        // another stop starts a pan, and its release without movement selects that
                        // stop.
                        if (in.selected_stop) {
                            const auto hit = pick_stop();
                            if (hit && in.scene->points[*hit].stop_id == *in.selected_stop) {
                                st.dragging_stop = true;
                                st.dragged_stop = *in.selected_stop;
                                st.drag_point = pos;
                                return;
                            }
                        }
                        st.panning = true;
                        return;
                    case app::MapTool::RetouchPath:
                        st.panning = true;
                        return;
                }
            } else if constexpr (std::is_same_v<E, ui::event::CursorMoved>) {
                if (st.dragging_stop) {
                    // Moves of a dragged stop are shown by redrawing at `drag_point`; its new
                    // position is published once, on release.
                    st.drag_point = pos;
                    out.redraw = out.capture = true;
                } else if (st.panning) {
                    const float dx = pos.x - st.last_pan_point.x, dy = pos.y - st.last_pan_point.y;
                    st.last_pan_point = pos;
                    if (std::fabs(dx) > 0.01f || std::fabs(dy) > 0.01f) out.message = app::MapPanned{dx, dy, w, h};
                    out.capture = true;
                } else {
                    // With no button gesture under way, the redraw lets the drawing work out the
                    // hovered stop again.
                    out.redraw = true;
                }
            } else if constexpr (std::is_same_v<E, ui::event::ButtonReleased>) {
                if (e.button != ui::MouseButton::Left) return;
                if (st.dragging_stop) {
                    st.dragging_stop = false;
                    // Less than 4 pixels between press and release is a click, not a move. The
                    // stop keeps its coordinates, and the redraw puts its symbol back in place.
                    if (distance(st.press_point, pos) >= 4.0f) {
                        const app::LonLat ll = lonlat();
                        out.message = app::MoveStop{st.dragged_stop, ll.lon, ll.lat};
                        out.capture = true;
                    } else {
                        out.redraw = true;
                    }
                    return;
                }
                if (!st.panning) return;
                st.panning = false;
                if (distance(st.press_point, pos) >= 4.0f) {
                    // The steps went out as `MapPanned`; the end of the pan sends the resulting
                    // camera whole. `cam` already includes the steps predicted in `ahead`.
                    out.message = camera_message(app::MapCamera{cam.center_x, cam.center_y, cam.zoom, size}, size);
                    out.capture = true;
                    return;
                }
                // A click on a link other than the selected one selects it. With a link selected,
                // a click elsewhere, or on that link itself, adds a point there. With no link hit
                // and none selected, it goes on as an ordinary click.
                if (in.tool == app::MapTool::RetouchPath) {
                    const auto link = pick_map_link(in.scene->segments, cam, pos.x, pos.y, w, h);
                    const std::optional<Uuid> hit_id = link ? in.scene->segments[*link].link_id : std::nullopt;
                    if (hit_id && hit_id != in.selected_link) {
                        out.message = app::SelectLink{hit_id};
                        return;
                    }
                    if (in.selected_link) {
                        const app::LonLat ll = lonlat();
                        out.message = app::AddStreetRetouchPoint{ll.lon, ll.lat};
                        return;
                    }
                }
                out.capture = true;
                if (st.last_click) {
                    const auto ms =
                        std::chrono::duration_cast<std::chrono::milliseconds>(now - st.last_click->first).count();
                    const float dx = pos.x - st.last_click->second.x, dy = pos.y - st.last_click->second.y;
                    // A second click within 340 ms and 8 pixels (64 squared) zooms in by 1.2 about
                    // the pointer. Forgetting the first click makes a third one start a new pair.
                    if (ms < 340 && dx * dx + dy * dy < 64.0f) {
                        st.last_click.reset();
                        const double z = std::clamp(cam.zoom + 1.2, kMinZoom, kMaxZoom);
                        out.message = camera_message(zoom_at(cam, z, pos, size), size);
                        return;
                    }
                }
                st.last_click = std::pair{now, pos};
                // Stops are tried before links, so a stop lying on a line wins. A click on
                // nothing, or on a segment without a link id, clears the stop selection.
                if (const auto hit = pick_stop()) {
                    out.message = app::SelectStop{in.scene->points[*hit].stop_id};
                } else if (const auto link = pick_map_link(in.scene->segments, cam, pos.x, pos.y, w, h)) {
                    const auto& id = in.scene->segments[*link].link_id;
                    if (id) out.message = app::SelectLink{id};
                    else out.message = app::SelectStop{std::nullopt};
                } else {
                    out.message = app::SelectStop{std::nullopt};
                }
            } else if constexpr (std::is_same_v<E, ui::event::WheelScrolled>) {
                // A line of scroll is 0.65 of a zoom level, and a pixel 0.008, so 100 pixels make
                // 0.8.
                const double step = e.unit == ui::ScrollUnit::Lines ? double(e.dy) * 0.65 : double(e.dy) * 0.008;
                const double z = std::clamp(cam.zoom + step, kMinZoom, kMaxZoom);
                out.message = camera_message(zoom_at(cam, z, pos, size), size);
                out.capture = true;
            }
        },
        event);
    // Whichever branch produced the message, a camera change is also recorded here against the
    // inputs' camera, for the next event to start from. A new message type that moves the camera
    // needs its case here too.
    if (out.message) {
        if (const auto* pan = out.message->get_if<app::MapPanned>()) {
            app::MapCamera next = cam;
            pan_camera(next, pan->dx, pan->dy, size);
            st.ahead = std::pair{in.camera, next};
        } else if (const auto* view = out.message->get_if<app::MapViewChanged>()) {
            st.ahead = std::pair{in.camera, app::MapCamera{view->x, view->y, view->zoom, size}};
        }
    }
    return out;
}

ui::MouseInteraction map_pointer_shape(const NetworkLayerInputs& in, const MapGestureState& st, ui::Rect bounds,
                                       ui::Cursor cursor) {
    // Tested before the bounds, so the grabbing hand stays while a gesture goes on outside the
    // canvas.
    if (st.panning || st.dragging_stop) return ui::MouseInteraction::Grabbing;
    if (!cursor.is_over(bounds)) return ui::MouseInteraction::None;
    return in.tool == app::MapTool::Select ? ui::MouseInteraction::Grab : ui::MouseInteraction::Crosshair;
}

ui::Element network_map_layer(NetworkLayerInputs in) {
    return ui::canvas_of(NetworkLayerProgram(std::move(in))).width(ui::Fill).height(ui::Fill);
}

}  // namespace melvora::views::map
