#pragma once
/// The map's road tracings and analyses of lines and routes.

#include "app/update/map/common.hpp"

namespace melvora::app::map_update {

[[nodiscard]] Task analyze_route(App& app);
[[nodiscard]] Task route_analysis_loaded(App& app, RouteAnalysisLoaded& x);
[[nodiscard]] Task route_by_road(App& app, RouteByRoad& x);
[[nodiscard]] Task trace_route_by_road(App& app, TraceRouteByRoad& x);
[[nodiscard]] Task trace_line_routes_by_road(App& app, TraceLineRoutesByRoad& x);
[[nodiscard]] Task route_by_road_done(App& app, RouteByRoadDone& x);

}  // namespace melvora::app::map_update
