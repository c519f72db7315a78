#pragma once
/// The middle map canvas: the network drawn over the base map, and the pointer gestures of the
/// map (pan, wheel and double-click zoom, stop drag, picking, the tools' clicks).

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"
#include "views/network_map/draw_cache.hpp"

#include <chrono>
#include <optional>
#include <vector>

namespace melvora::views::map {

using GestureClock = std::chrono::steady_clock;

/// The canvas's own gesture state, kept between events.
struct MapGestureState {
    std::optional<std::pair<GestureClock::time_point, ui::Point>> last_click;
    ui::Point drag_point{};
    ui::Point press_point{};
    ui::Point last_pan_point{};
    bool panning = false;
    bool dragging_stop = false;
    Uuid dragged_stop;
    /// The camera the view held when the last camera message was published, and the camera that
    /// message leads to: events that come before the view is rebuilt build on the latter, so two
    /// wheel notches or a pan and its release in one frame lose nothing.
    std::optional<std::pair<app::MapCamera, app::MapCamera>> ahead;
    /// The drawing kept for the next frames (the draw step keeps it, hence mutable).
    mutable MapDrawCache draw_cache;
};

/// What the network layer reads of the application state, copied out once per view build.
struct NetworkLayerInputs {
    const NetworkMapDto* map = nullptr;
    const app::MapScene* scene = nullptr;
    app::MapCamera camera;
    app::MapTool tool = app::MapTool::Select;
    app::Basemap basemap = app::Basemap::OsmDark;
    std::optional<Uuid> selected_stop;
    std::optional<Uuid> selected_link;
    std::optional<Uuid> selected_line;
    std::optional<Uuid> selected_route;
    bool show_stop_names = false;
    bool show_arrows = true;
    const std::vector<Uuid>* itinerary = nullptr;
    const std::vector<app::LonLat>* retouch_points = nullptr;
    const std::optional<std::vector<app::MapPoint>>* retouch_preview = nullptr;
    const std::vector<RouteRiskDto>* route_risks = nullptr;
    const std::optional<GeocodeResultDto>* address = nullptr;
    /// The base map's credit line, shown by the overlay; empty when there is none.
    std::string attribution;
    theme::UiPalette palette;
};

/// The credit line the base map's provider asks for.
[[nodiscard]] std::string basemap_attribution(app::Basemap basemap, const std::optional<MapConfigDto>& config);

[[nodiscard]] NetworkLayerInputs network_layer_inputs(const app::App& app, const theme::UiPalette& palette);

/// The nearest scene point within 12 px of (x, y); the earlier one on equal distances.
[[nodiscard]] std::optional<std::size_t> pick_map_stop(const std::vector<app::MapScenePoint>& points,
                                                       const app::MapCamera& camera, float x, float y, float w,
                                                       float h);
/// The segment with a piece nearest to (x, y) within 8 px.
[[nodiscard]] std::optional<std::size_t> pick_map_link(const std::vector<app::MapSegment>& segments,
                                                       const app::MapCamera& camera, float x, float y, float w,
                                                       float h);

/// (zoom − 10) × 1.05 within 2.8..6.2.
[[nodiscard]] float stop_radius(double zoom);

/// Draws the network layer in canvas-local coordinates; `pointer` is local, absent outside.
void draw_network_map(ui::canvas::Frame& frame, const NetworkLayerInputs& in, const MapGestureState& gesture,
                      std::optional<ui::Point> pointer);

/// Result of one pointer event on the map.
struct GestureOutcome {
    std::optional<app::Message> message;
    bool capture = false;
    bool redraw = false;
};

/// One event through the gestures of the map; `bounds` is the canvas in window coordinates.
[[nodiscard]] GestureOutcome update_map_gestures(const NetworkLayerInputs& in, MapGestureState& state,
                                                 const ui::Event& event, ui::Rect bounds, ui::Cursor cursor,
                                                 GestureClock::time_point now);

/// The message that tells the update step the canvas's drawn size when the camera holds another
/// one, so that the tiles cover the canvas before any pointer event.
[[nodiscard]] std::optional<app::Message> canvas_size_report(const app::MapCamera& camera, ui::Size size);

/// The pointer shape over the map.
[[nodiscard]] ui::MouseInteraction map_pointer_shape(const NetworkLayerInputs& in, const MapGestureState& state,
                                                     ui::Rect bounds, ui::Cursor cursor);

[[nodiscard]] ui::Element network_map_layer(NetworkLayerInputs in);

}  // namespace melvora::views::map
