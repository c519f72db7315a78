#pragma once
/// The map's links: their editor's times, lengths and tracks, passing points and tracings of one link.

#include "app/update/map/common.hpp"

namespace melvora::app::map_update {

/// The link panel's texts from the loaded link, over the fields the user did not edit.
void fill_link_texts(App& app, const MapLinkDto& link);

void select_link(App& app, const std::optional<Uuid>& id);

[[nodiscard]] Task save_link_travel_time(App& app, SaveLinkTravelTime& x);
[[nodiscard]] Task reset_link_travel_time(App& app, ResetLinkTravelTime& x);
[[nodiscard]] Task save_link_length(App& app, SaveLinkLength& x);
[[nodiscard]] Task link_track_field_changed(App& app, LinkTrackFieldChanged& x);
[[nodiscard]] Task save_link_tracks(App& app, SaveLinkTracks& x);
[[nodiscard]] Task route_link_by_road(App& app, RouteLinkByRoad& x);
[[nodiscard]] Task add_street_retouch_point(App& app, AddStreetRetouchPoint& x);
[[nodiscard]] Task link_route_by_road_done(App& app, LinkRouteByRoadDone& x);
[[nodiscard]] Task apply_street_retouch(App& app, ApplyStreetRetouch& x);
[[nodiscard]] Task trace_link_by_road(App& app, TraceLinkByRoad& x);
[[nodiscard]] Task copy_reverse_geometry(App& app, CopyReverseGeometry& x);

}  // namespace melvora::app::map_update
