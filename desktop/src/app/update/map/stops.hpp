#pragma once
/// The map's stops: their creation, drags, form and saves, usage and merges.

#include "app/update/map/common.hpp"

namespace melvora::app::map_update {

void select_stop(App& app, const std::optional<Uuid>& id);

/// The open stop form after a reload: the fields the user did not edit from the reloaded stop,
/// the position always (a drag moves the stop under its open form). A stop the reload no longer
/// holds (deleted by another user) closes its form: a save could only fail.
void refresh_stop_form(App& app, bool same_network);

[[nodiscard]] Task map_clicked(App& app, MapClicked& x);
[[nodiscard]] Task create_stop_at_geocode(App& app, CreateStopAtGeocode& x);
[[nodiscard]] Task move_stop(App& app, MoveStop& x);
[[nodiscard]] Task stop_field_changed(App& app, StopFieldChanged& x);
[[nodiscard]] Task stop_kind_chosen(App& app, StopKindChosen& x);
[[nodiscard]] Task set_stop_direction_tag(App& app, SetStopDirectionTag& x);
[[nodiscard]] Task toggle_stop_relief_point(App& app, ToggleStopReliefPoint& x);
[[nodiscard]] Task toggle_stop_flag(App& app, ToggleStopFlag& x);
[[nodiscard]] Task save_stop(App& app, SaveStop& x);
[[nodiscard]] Task delete_stop(App& app, DeleteStop& x);
[[nodiscard]] Task load_stop_usage(App& app, LoadStopUsage& x);
[[nodiscard]] Task stop_usage_loaded(App& app, StopUsageLoaded& x);
[[nodiscard]] Task focus_stop(App& app, FocusStop& x);
[[nodiscard]] Task load_stop_merges(App& app);
[[nodiscard]] Task stop_merges_loaded(App& app, StopMergesLoaded& x);
[[nodiscard]] Task merge_stops(App& app, MergeStops& x);

}  // namespace melvora::app::map_update
