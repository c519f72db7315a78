#pragma once
/// The map's road tracings and analyses of lines and routes.

#include "app/update/map/common.hpp"

namespace melvora::app::map_update {

/// The route a gauge analysis is asked for and shown on: the one chosen, else its line's first.
[[nodiscard]] std::optional<Uuid> analysed_route(const App& app);
/// Shows the last gauge analysis of the route analysed, when it has one.
void show_route_analysis(App& app);
[[nodiscard]] Task analyze_route(App& app);
[[nodiscard]] Task route_analysis_loaded(App& app, RouteAnalysisLoaded& x);
[[nodiscard]] Task route_by_road(App& app, RouteByRoad& x);
[[nodiscard]] Task trace_route_by_road(App& app, TraceRouteByRoad& x);
[[nodiscard]] Task trace_line_routes_by_road(App& app, TraceLineRoutesByRoad& x);
[[nodiscard]] Task route_by_road_done(App& app, RouteByRoadDone& x);

}  // namespace melvora::app::map_update
