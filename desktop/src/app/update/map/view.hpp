#pragma once
/// The map's view: the loaded map, the camera and base map, the address search and the network's
/// health report.

#include "app/update/map/common.hpp"

namespace melvora::app::map_update {

[[nodiscard]] Task network_loaded(App& app, NetworkLoaded& x);
[[nodiscard]] Task map_panned(App& app, MapPanned& x);
[[nodiscard]] Task map_fit_network(App& app);
[[nodiscard]] Task focus_line(App& app, FocusLine& x);
[[nodiscard]] Task select_line(App& app, SelectLine& x);
[[nodiscard]] Task select_basemap(App& app, SelectBasemap& x);
[[nodiscard]] Task set_map_tool(App& app, SetMapTool& x);
[[nodiscard]] Task toggle_all_stop_names(App& app, ToggleAllStopNames& x);
[[nodiscard]] Task tile_loaded(App& app, TileLoaded& x);
[[nodiscard]] Task geocode_result_chosen(App& app, GeocodeResultChosen& x);
[[nodiscard]] Task geocode(App& app);
[[nodiscard]] Task load_network_health(App& app);
[[nodiscard]] Task network_health_loaded(App& app, NetworkHealthLoaded& x);
[[nodiscard]] Task lines_loaded(App& app, LinesLoaded& x);

}  // namespace melvora::app::map_update
