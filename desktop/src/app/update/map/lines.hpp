#pragma once
/// The map's lines and routes: the line form, the itinerary drawn and the routes' renames.

#include "app/update/map/common.hpp"

namespace melvora::app::map_update {

/// The open line form after a reload: the fields the user did not edit from the reloaded line.
void refresh_line_form(App& app);

/// The selected route's rename from the loaded route, over what the user typed in it.
void refresh_rename(App& app);

[[nodiscard]] Task route_draft_stop_clicked(App& app, RouteDraftStopClicked& x);
[[nodiscard]] Task clear_route_draft(App& app);
[[nodiscard]] Task new_line(App& app);
[[nodiscard]] Task edit_line(App& app);
[[nodiscard]] Task line_field_changed(App& app, LineFieldChanged& x);
[[nodiscard]] Task line_mode_chosen(App& app, LineModeChosen& x);
[[nodiscard]] Task toggle_line_flag(App& app, ToggleLineFlag& x);
[[nodiscard]] Task select_line_depot(App& app, SelectLineDepot& x);
[[nodiscard]] Task save_line(App& app, SaveLine& x);
[[nodiscard]] Task delete_line(App& app, DeleteLine& x);
[[nodiscard]] Task select_route(App& app, SelectRoute& x);
[[nodiscard]] Task create_route(App& app, CreateRoute& x);
[[nodiscard]] Task rename_route(App& app, RenameRoute& x);
[[nodiscard]] Task edit_route_stops(App& app, EditRouteStops& x);
[[nodiscard]] Task start_route_variant(App& app);
[[nodiscard]] Task delete_route(App& app, DeleteRoute& x);

}  // namespace melvora::app::map_update
