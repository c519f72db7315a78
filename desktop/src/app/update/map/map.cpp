// Network map: the update step dispatches each message to the arms of what it edits (app/update/map/).
#include "app/message/map.hpp"
#include "app/state/app.hpp"
#include "app/chrome/map_tiles.hpp"
#include "app/state/map_state.hpp"
#include "app/tasks/map_tasks.hpp"
#include "app/update/create_forms.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/map/lines.hpp"
#include "app/update/map/links.hpp"
#include "app/update/map/revisions.hpp"
#include "app/update/map/stops.hpp"
#include "app/update/map/tracings.hpp"
#include "app/update/map/travel_times.hpp"
#include "app/update/map/view.hpp"
#include "app/message/overloaded.hpp"

namespace melvora::app {

namespace map_update {

// Each arm is chosen by the type of its parameter, so a message reaches one handler here. The arms
// take their message by mutable reference and many move its text into the app state, so the
// payload must not be read again after its arm ran. Two arms also hand the whole message m on:
// map_saved for a form save and empty_created_form for a changed network. Short state changes are
// written in place and return Task::none(); the rest goes to the functions of the other map files.
Task dispatch(App& app, Message& m) {
    return m.visit<MapMessage>(
        Arms{
            // Form saves (map/common.cpp).
            [&](MapSaved& x) { return map_saved(app, x, m); },

            // The loaded map, the view, the address search and the health report (map/view.cpp).
            [&](NetworkLoaded& x) { return network_loaded(app, x); },
            [&](MapPanned& x) { return map_panned(app, x); },
            [&](MapViewChanged& x) {
                // The whole camera is replaced: centre, zoom and viewport size come from one
                // message, so they cannot mix with values of an earlier view. Unlike the zoom arm
                // below, this one takes the zoom as given, without clamping.
                app.map_camera = MapCamera{x.x, x.y, x.zoom, ui::Size{x.width, x.height}};
                // The request receives only the app, so the new camera must be stored before it is
                // made; the other way round it would ask for the tiles of the previous view.
                return request_visible_tiles(app);
            },
            [&](MapZoomed& x) {
                // The delta is added to the present zoom and the sum held between the two limits:
                // from 14.0 a delta of 0.5 gives 14.5, while at kMaxZoom a positive delta changes
                // nothing. The centre and the viewport size stay as they were.
                app.map_camera.zoom = std::clamp(app.map_camera.zoom + double(x.delta), vm::kMinZoom, vm::kMaxZoom);
                return request_visible_tiles(app);
            },
            [&](MapFitNetwork&) { return map_fit_network(app); },
            [&](FocusLine& x) { return focus_line(app, x); },
            [&](SelectLine& x) { return select_line(app, x); },
            [&](SelectBasemap& x) { return select_basemap(app, x); },
            [&](SetMapTool& x) { return set_map_tool(app, x); },
            [&](ToggleAllStopNames& x) { return toggle_all_stop_names(app, x); },
            [&](SetMapArrows& x) {
                app.map_arrows = x.value;
                return Task::none();
            },
            [&](TileLoaded& x) { return tile_loaded(app, x); },
            [&](GeocodeQueryChanged& x) {
                // Typing only stores the text and starts no request; the search has its own
                // message, Geocode.
                app.geocode_query = std::move(x.text);
                return Task::none();
            },
            [&](GeocodeResultChosen& x) { return geocode_result_chosen(app, x); },
            [&](Geocode&) { return geocode(app); },
            [&](GeocodeLoaded& x) {
                store(app, x.result, app.geocode_results, OnError::Report);
                return Task::none();
            },
            [&](LoadNetworkHealth&) { return load_network_health(app); },
            [&](NetworkHealthLoaded& x) { return network_health_loaded(app, x); },
            [&](LinesLoaded& x) { return lines_loaded(app, x); },

            // Stops (map/stops.cpp).
            [&](SelectStop& x) {
                // select_stop may leave the selection as it is: for a stop the loaded map does not
                // hold it shows a warning and keeps the open form. It returns nothing, hence the
                // empty task here.
                select_stop(app, x.id);
                return Task::none();
            },
            [&](MapClicked& x) { return map_clicked(app, x); },
            [&](CreateStopAtGeocode& x) { return create_stop_at_geocode(app, x); },
            [&](MoveStop& x) { return move_stop(app, x); },
            [&](StopFieldChanged& x) { return stop_field_changed(app, x); },
            [&](StopKindChosen& x) { return stop_kind_chosen(app, x); },
            [&](SetStopDirectionTag& x) { return set_stop_direction_tag(app, x); },
            [&](ToggleStopReliefPoint& x) { return toggle_stop_relief_point(app, x); },
            [&](ToggleStopFlag& x) { return toggle_stop_flag(app, x); },
            [&](SaveStop& x) { return save_stop(app, x); },
            [&](DeleteStop& x) { return delete_stop(app, x); },
            [&](LoadStopUsage& x) { return load_stop_usage(app, x); },
            [&](StopUsageLoaded& x) { return stop_usage_loaded(app, x); },
            [&](FocusStop& x) { return focus_stop(app, x); },
            [&](LoadStopMerges&) { return load_stop_merges(app); },
            [&](StopMergesLoaded& x) { return stop_merges_loaded(app, x); },
            [&](MergeStops& x) { return merge_stops(app, x); },
            [&](StopSearchChanged& x) {
                app.stop_search = std::move(x.text);
                return Task::none();
            },
            [&](SelectStopFilter& x) {
                app.stop_filter = std::move(x.text);
                return Task::none();
            },
            [&](SelectNetworkPanelTab& x) {
                app.network_panel_tab = x.tab;
                return Task::none();
            },

            // Links (map/links.cpp).
            [&](SelectLink& x) {
                select_link(app, x.id);
                return Task::none();
            },
            [&](LinkTravelTimeChanged& x) {
                app.link_travel_time_text = std::move(x.text);
                // The mark records that the user typed this field, so that fill_link_texts, run
                // for a reloaded link, leaves the text alone. Without it a reload could replace
                // what is being typed.
                app.link_form_edited.mark("travel_time");
                return Task::none();
            },
            [&](SaveLinkTravelTime& x) { return save_link_travel_time(app, x); },
            [&](ResetLinkTravelTime& x) { return reset_link_travel_time(app, x); },
            [&](LinkLengthChanged& x) {
                app.link_length_text = std::move(x.text);
                // Time and length carry separate marks: editing the length alone still lets a
                // reload refresh the travel time.
                app.link_form_edited.mark("length");
                return Task::none();
            },
            [&](SaveLinkLength& x) { return save_link_length(app, x); },
            [&](LinkTrackFieldChanged& x) { return link_track_field_changed(app, x); },
            [&](SaveLinkTracks& x) { return save_link_tracks(app, x); },
            [&](RouteLinkByRoad& x) { return route_link_by_road(app, x); },
            [&](AddStreetRetouchPoint& x) { return add_street_retouch_point(app, x); },
            [&](LinkRouteByRoadDone& x) { return link_route_by_road_done(app, x); },
            [&](ApplyStreetRetouch& x) { return apply_street_retouch(app, x); },
            [&](TraceLinkByRoad& x) { return trace_link_by_road(app, x); },
            [&](CopyReverseGeometry& x) { return copy_reverse_geometry(app, x); },

            // Lines and routes (map/lines.cpp).
            [&](RouteDraftStopClicked& x) { return route_draft_stop_clicked(app, x); },
            [&](RemoveRouteDraftStop& x) {
                // An index past the end is ignored, which also covers an empty draft: with 3
                // stops, 0 to 2 remove one and 3 does nothing. Removing a stop moves the later
                // ones down by one, so after index 1 is removed the former stop 2 answers to 1.
                if (x.index < app.route_draft_stops.size())
                    app.route_draft_stops.erase(app.route_draft_stops.begin() + static_cast<std::ptrdiff_t>(x.index));
                return Task::none();
            },
            [&](ClearRouteDraft&) { return clear_route_draft(app); },
            [&](RouteDraftNameChanged& x) {
                app.route_draft_name = std::move(x.text);
                // The marks of the new route's draft are kept apart from those of the rename form
                // below, although both use the keys "name" and "direction"; a shared set would let
                // an edit in one form count as an edit in the other.
                app.map_screen->draft_edited.mark("name");
                return Task::none();
            },
            [&](RouteDraftDirectionChanged& x) {
                app.route_draft_direction = x.direction;
                app.map_screen->draft_edited.mark("direction");
                return Task::none();
            },
            [&](NewLine&) { return new_line(app); },
            [&](EditLine&) { return edit_line(app); },
            [&](CloseLineForm&) {
                // select_stop calls the same function directly when it opens a stop, so a change
                // to how the line form closes also affects choosing a stop.
                close_line_form(app);
                return Task::none();
            },
            [&](LineFieldChanged& x) { return line_field_changed(app, x); },
            [&](LineModeChosen& x) { return line_mode_chosen(app, x); },
            [&](ToggleLineFlag& x) { return toggle_line_flag(app, x); },
            [&](SelectLineDepot& x) { return select_line_depot(app, x); },
            [&](SaveLine& x) { return save_line(app, x); },
            [&](DeleteLine& x) { return delete_line(app, x); },
            [&](SelectRoute& x) { return select_route(app, x); },
            [&](SelectVehicleGauge& x) {
                app.vehicle_gauge = std::move(x.text);
                return Task::none();
            },
            [&](SetIncludeLowBridges& x) {
                app.include_low_bridges = x.value;
                return Task::none();
            },
            [&](CreateRoute& x) { return create_route(app, x); },
            [&](RouteRenameChanged& x) {
                app.route_rename = std::move(x.text);
                // Marked in rename_edited, not draft_edited: this is the name of an existing
                // route, not of the one being drawn.
                app.map_screen->rename_edited.mark("name");
                return Task::none();
            },
            [&](RouteRenameDirectionChanged& x) {
                app.route_rename_direction = x.direction;
                app.map_screen->rename_edited.mark("direction");
                return Task::none();
            },
            [&](RenameRoute& x) { return rename_route(app, x); },
            [&](EditRouteStops& x) { return edit_route_stops(app, x); },
            [&](StartRouteVariant&) { return start_route_variant(app); },
            [&](DeleteRoute& x) { return delete_route(app, x); },

            // Road tracings and analyses (map/tracings.cpp).
            [&](AnalyzeRoute&) { return analyze_route(app); },
            [&](RouteAnalysisLoaded& x) { return route_analysis_loaded(app, x); },
            [&](RouteByRoad& x) { return route_by_road(app, x); },
            [&](TraceRouteByRoad& x) { return trace_route_by_road(app, x); },
            [&](TraceLineRoutesByRoad& x) { return trace_line_routes_by_road(app, x); },
            [&](RouteByRoadDone& x) { return route_by_road_done(app, x); },

            // Travel-time rules (map/travel_times.cpp).
            [&](TravelTimeRulesLoaded& x) { return travel_time_rules_loaded(app, x); },
            [&](SelectTravelTimeMode& x) {
                // The form is reached through app.edit for the value and again for its mark; both
                // writes belong together, since the mark is what tells a chosen mode from a loaded
                // one.
                app.edit(app.travel_time_form).mode = std::move(x.text);
                app.edit(app.travel_time_form).edited.mark("mode");
                return Task::none();
            },
            [&](TravelTimeRuleFieldChanged& x) { return travel_time_rule_field_changed(app, x); },
            [&](SetOverwriteImportedTimes& x) {
                app.edit(app.travel_time_form).overwrite_imported_times = x.value;
                return Task::none();
            },
            [&](SaveTravelTimeRules& x) { return save_travel_time_rules(app, x); },
            [&](RecomputeTravelTimes& x) { return recompute_travel_times(app, x); },

            // Drafts, adoption, revisions, imports and exports (map/revisions.cpp).
            [&](DraftNameChanged& x) {
                // The raw text is kept, spaces included; create_draft trims it at the press.
                // Typing on while a creation is out can make DraftCreate::moved_on true, as it
                // compares this field with the name sent.
                app.draft_name = std::move(x.text);
                return Task::none();
            },
            [&](CreateDraft& x) { return create_draft(app, x); },
            [&](NetworkChanged&) {
                // This takes the whole message rather than its payload, which is why the arm's
                // parameter has no name.
                empty_created_form(app, m);
                // The toast and the network list's reload came with its outcome.
                return Task::none();
            },
            [&](LoadOfferDiff&) { return load_offer_diff(app); },
            [&](OfferDiffLoaded& x) {
                // A loaded result is written through app.edit, as are the comparison, the adoption
                // preview and the history below; a failed one is dealt with by store under
                // OnError::Report.
                store(app, x.result, app.edit(app.offer_diff), OnError::Report);
                return Task::none();
            },
            [&](LoadOfferCompare&) { return load_offer_compare(app); },
            [&](OfferCompareLoaded& x) {
                store(app, x.result, app.edit(app.offer_compare), OnError::Report);
                return Task::none();
            },
            [&](ApplyDraft& x) { return apply_draft(app, x); },
            [&](AdoptionDateChanged& x) {
                // The date is not read while it is typed, so a half-written one raises no warning.
                // preview_adoption and adopt_at_date each parse this text when pressed.
                app.adoption_date_text = std::move(x.text);
                return Task::none();
            },
            [&](PreviewAdoption&) { return preview_adoption(app); },
            [&](AdoptionPreviewLoaded& x) {
                store(app, x.result, app.edit(app.adoption_preview), OnError::Report);
                return Task::none();
            },
            [&](AdoptAtDate& x) { return adopt_at_date(app, x); },
            [&](CancelAdoption& x) { return cancel_adoption(app, x); },
            [&](LoadNetworkHistory&) { return load_network_history(app); },
            [&](NetworkHistoryLoaded& x) {
                // undo_revision looks up the summary of a revision in this history to name its
                // write, so what is stored here also serves beyond the history's own display.
                store(app, x.result, app.edit(app.network_history), OnError::Report);
                return Task::none();
            },
            [&](UndoRevision& x) { return undo_revision(app, x); },
            [&](ImportNetwork& x) { return import_network(app, x); },
            [&](ExportGtfs&) { return export_gtfs(app); },
            [&](ExportNetwork& x) { return export_network(app, x); },
            [&](ExportStopsCsv&) { return export_stops_csv(app); },
            no_arm,
        });
}

}  // namespace map_update

// Entry point for map messages. The message is taken by value, so the arms can move out of it
// without touching the caller's copy. Its type is examined before dispatch, while the payload is
// still whole, and an arm therefore already sees frame_on_size lowered when it runs.
Task update_map(App& app, Message m) {
    // Any camera change but a size report keeps the view as the user left it.
    if (const auto* pan = m.get_if<MapPanned>(); !pan || pan->dx != 0 || pan->dy != 0) {
        // A message other than a pan passes the outer test because pan is null, then counts only
        // if it is in this list. A pan by (0, 12) lowers the flag, one by (0, 0) leaves it as it
        // was. FocusStop is absent because focus_stop lowers the flag itself, and only once it has
        // found the stop in the scene; a new message that moves the camera needs one of these two
        // ways.
        if (m.get_if<MapPanned>() || m.get_if<MapViewChanged>() || m.get_if<MapZoomed>() || m.get_if<MapFitNetwork>() ||
            m.get_if<FocusLine>() || m.get_if<SelectLine>() || m.get_if<GeocodeResultChosen>())
            app.map_screen->frame_on_size = false;
    }
    return map_update::dispatch(app, m);
}

}  // namespace melvora::app
