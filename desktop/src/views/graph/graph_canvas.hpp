#pragma once
/// The time-distance graph of one line: its geometry, its drawing, the trip under the pointer
/// and the pointer handling (selection, drag of a trip by whole minutes, pan and wheel zoom).

#include "app/message/graph.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"
#include "views/graph/graph_draw_cache.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace melvora::views {

using GraphClock = std::chrono::steady_clock;

inline constexpr float kGraphLabelWidth = 175;
inline constexpr float kGraphHeader = 34;
inline constexpr float kGraphLaneHeight = 28;

/// What the canvas draws, filled afresh on every view; the lists and the graph are borrowed.
struct TimeDistanceGraph {
    const std::vector<Uuid>* multi_selection = nullptr;
    const std::vector<GraphTripDto>* preview_trips = nullptr;
    const TimeDistanceGraphDto* graph = nullptr;
    float view_start = 18000;
    float view_end = 79200;
    theme::UiPalette palette;
    std::optional<Uuid> selected_trip;
    bool colour_by_vehicle = false;
    bool vehicle_lanes_view = false;
};

/// The canvas's own pointer state, kept by the toolkit between views.
struct TimeDistanceGraphState {
    std::optional<GraphClock::time_point> last_click;
    float drag_anchor_x = 0;
    std::int32_t drag_shift = 0;
    float pan_last_x = 0;
    float lane_scroll = 0;
    bool panning = false;
    bool dragging = false;
    Uuid dragged_trip;
    bool ctrl_held = false;
    mutable GraphDrawCache draw_cache;
};

/// The trips drawn highlighted, the selected one and those of the multi-selection, looked up
/// by id: built once a frame, so that a frame does not cost trips × selected trips.
class TripHighlight {
public:
    explicit TripHighlight(const TimeDistanceGraph& g);
    [[nodiscard]] bool operator()(const Uuid& id) const;

private:
    std::optional<Uuid> selected_;
    std::unordered_set<Uuid> multi_;
};

/// The plot's scales for a canvas of w × h.
struct GraphGeometry {
    float w = 0, h = 0;
    float plot_w = 0, plot_h = 0, span = 0, view_start = 0;
    std::size_t stop_count = 0;
    GraphGeometry(const TimeDistanceGraph& g, float width, float height);
    [[nodiscard]] float x_of(double t) const;
    [[nodiscard]] float y_of(double stop_index) const;
};

/// First departure, 0 without departures.
[[nodiscard]] std::int32_t trip_start(const GraphTripDto& t);
/// Last arrival, else last departure, else 0.
[[nodiscard]] std::int32_t trip_end(const GraphTripDto& t);
/// The arrival at stop k: from the arrivals when long enough, else from the departures.
[[nodiscard]] std::int32_t trip_arrival_at(const GraphTripDto& t, std::size_t k);
/// The trip's route when its index is valid.
[[nodiscard]] const GraphRouteDto* trip_route(const TimeDistanceGraphDto& g, const GraphTripDto& t);
/// Stops drawn for the trip: the shorter of its route's axis and its departures; 0 without route.
[[nodiscard]] std::size_t trip_drawn_stops(const TimeDistanceGraphDto& g, const GraphTripDto& t);

/// The line's colour, made readable on the theme's background.
[[nodiscard]] ui::Color graph_line_colour(std::optional<std::string_view> color, const theme::UiPalette& p);
/// A vehicle block's colour out of seven, by a hash of its code; the faint text colour without one.
[[nodiscard]] ui::Color graph_vehicle_colour(const std::optional<std::string>& code, const theme::UiPalette& p);

/// The colour of a trip: highlighted, by vehicle, return routes, else the line's.
[[nodiscard]] ui::Color graph_trip_colour(const TimeDistanceGraph& g, const GraphTripDto& t, ui::Color line,
                                          bool highlighted);
/// Text anchored at its top-left corner with the graph's line height.
void graph_text(ui::canvas::Frame& f, std::string s, ui::Point at, float size, ui::Color c);

/// "A101 · 06:30 → 07:15 · Voit. V1".
[[nodiscard]] std::string graph_hover_text(const GraphTripDto& t);

/// The trip under (x, y) of a canvas of w × h, in the view the program shows.
[[nodiscard]] const GraphTripDto* graph_hit_test(const TimeDistanceGraph& g, float x, float y, float w, float h,
                                                 float lane_scroll);

/// Draws one frame of the graph.
void draw_time_distance_graph(const TimeDistanceGraph& g, const TimeDistanceGraphState& s, ui::canvas::Frame& frame,
                              std::optional<ui::Point> pointer);

/// Handles one window event; `pointer` is relative to the canvas (outside it too), none when the
/// window has no pointer. Off the canvas only a drag or a pan in progress follows it.
[[nodiscard]] ui::canvas::Action graph_event(const TimeDistanceGraph& g, TimeDistanceGraphState& s,
                                             const ui::Event& e, ui::Size size, std::optional<ui::Point> pointer,
                                             GraphClock::time_point now);

/// The cursor: resize while dragging, closed hand while panning, crosshair over the canvas.
[[nodiscard]] ui::MouseInteraction graph_cursor(const TimeDistanceGraphState& s, bool over);

/// The canvas element of the graph, filling the space it is given.
[[nodiscard]] ui::Element graph_canvas_element(TimeDistanceGraph g);

}  // namespace melvora::views
