#pragma once
/// The map's lines and routes: the line form, the itinerary drawn and the routes' renames.

#include <span>
#include <string_view>

#include "app/update/map/common.hpp"
#include "app/update/unanswered_create.hpp"

namespace melvora::app::map_update {

/// A new line of the network as a kind of create (unanswered_create.hpp): the loaded map's lines,
/// the line form.
struct LineCreate {
    using Listed = MapLineDto;
    static constexpr std::string_view key = kLineForm;
    [[nodiscard]] static const std::vector<MapLineDto>* list(App& app, const SentCreate& c);
    [[nodiscard]] static bool moved_on(App& app, const SentCreate& c);
    static void adopt(App& app, const MapLineDto& made, const SentCreate& c);
    [[nodiscard]] static std::vector<std::string> channels();
    [[nodiscard]] static Task load(App& app, const SentCreate& c);
};

/// A new route of a line: that line's routes in the loaded map, the drawing, which then redraws
/// the route made. The server numbers the route's code.
struct RouteCreate {
    using Listed = MapRouteDto;
    static constexpr std::string_view key = kRouteDraftForm;
    static constexpr std::string_view filled_by_server[] = {"code"};
    [[nodiscard]] static const std::vector<MapRouteDto>* list(App& app, const SentCreate& c);
    [[nodiscard]] static bool moved_on(App& app, const SentCreate& c);
    static void adopt(App& app, const MapRouteDto& made, const SentCreate& c);
    [[nodiscard]] static std::vector<std::string> channels() { return LineCreate::channels(); }
    [[nodiscard]] static Task load(App& app, const SentCreate& c) { return LineCreate::load(app, c); }
};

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
