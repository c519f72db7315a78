/*
 * Declares the handlers for messages that move, copy, delete or edit trips on the timetable graph.
 * Each takes the app state and its own message by mutable reference and returns a Task that is
 * nodiscard, so the caller has to pass it on. The two that follow a finished deletion or edit also
 * receive the general Message, read-only.
 */
#pragma once
/// The timetable graph's trips: drags, shifts, copies, deletions, the trip sheet and the undo.

#include "app/update/graph/common.hpp"

namespace melvora::app::graph_update {

[[nodiscard]] Task drag_graph_trip(App& app, DragGraphTrip& x);
[[nodiscard]] Task shift_selected_trip(App& app, ShiftSelectedTrip& x);
[[nodiscard]] Task shift_selected_trips(App& app, ShiftSelectedTrips& x);
[[nodiscard]] Task duplicate_selected_trip(App& app, DuplicateSelectedTrip& x);
[[nodiscard]] Task delete_selected_trip(App& app, DeleteSelectedTrip& x);
[[nodiscard]] Task delete_selected_trips(App& app, DeleteSelectedTrips& x);
[[nodiscard]] Task trips_deleted(App& app, TripsDeleted& x, const Message& m);
[[nodiscard]] Task trip_edit_done(App& app, TripEditDone& x, const Message& m);
[[nodiscard]] Task undo_graph_action(App& app, UndoGraphAction& x);
[[nodiscard]] Task trip_form_field_changed(App& app, TripFormFieldChanged& x);
[[nodiscard]] Task trip_stop_time_changed(App& app, TripStopTimeChanged& x);
[[nodiscard]] Task save_trip_form(App& app, SaveTripForm& x);
[[nodiscard]] Task apply_partial_terminus(App& app, ApplyPartialTerminus& x);

}  // namespace melvora::app::graph_update
