// Timetable graph: the update step dispatches each message to the arms of what it edits (app/update/graph/).
#include "app/message/graph.hpp"
#include "app/state/app.hpp"
#include "app/update/graph/batch.hpp"
#include "app/update/graph/files.hpp"
#include "app/update/graph/loads.hpp"
#include "app/update/graph/regimes.hpp"
#include "app/update/graph/trips.hpp"
#include "app/update/graph/view.hpp"
#include "app/message/overloaded.hpp"

namespace melvora::app {

namespace graph_update {

// Routes each timetable graph message to the code that handles it and returns the task that code
// starts, or none. Arms that only store a value do it in place; the others call a function of the
// matching source file. Form fields follow one pattern: typing stores the text in the app, and a
// later message such as a save or a generation reads it from there. Where a form can be refilled
// after a reload, the arm also marks the field as edited, so that the refill leaves it alone.
Task dispatch(App& app, Message& m) {
    // The arms receive references into `m`, so they may move text out of it. Those that also pass
    // `m` on need the reply around the result: trip_created hands it to undo_after_landing, which
    // finds in its context which write was answered.
    return m.visit<GraphMessage>(
        Arms{
            // The graph shown, its window, the trips chosen, the tabs (graph/view.cpp).
            [&](LineGraphLoaded& x) { return line_graph_loaded(app, x); },
            [&](SelectGraphLine& x) { return select_graph_line(app, x); },
            [&](GraphZoom& x) { return graph_zoom(app, x); },
            [&](GraphZoomAt& x) { return graph_zoom_at(app, x); },
            [&](GraphPan& x) { return graph_pan(app, x); },
            [&](GraphResetView&) { return graph_reset_view(app); },
            [&](SelectGraphTrip& x) { return select_graph_trip(app, x); },
            [&](ToggleTripInSelection& x) { return toggle_trip_in_selection(app, x); },
            [&](SelectDirectionTrips& x) { return select_direction_trips(app, x); },
            [&](SetGraphPerVehicle& x) {
                // The message carries the wanted state rather than a toggle, so receiving it twice
                // does no harm.
                app.graph_per_vehicle = x.value;
                return Task::none();
            },
            [&](SetGraphFlatVehicles& x) {
                app.graph_flat_vehicles = x.value;
                return Task::none();
            },
            [&](SetGraphDirection& x) {
                app.graph_direction = x.direction;
                return Task::none();
            },
            [&](SelectGraphTab& x) { return select_graph_tab(app, x); },
            [&](CalendarDayClicked& x) { return calendar_day_clicked(app, x); },

            // Trips (graph/trips.cpp).
            [&](DragGraphTrip& x) { return drag_graph_trip(app, x); },
            [&](TripShiftMinutesChanged& x) {
                // The text is stored unchecked, so a half-typed number raises no error while the
                // user is typing.
                app.shift_minutes = x.text;
                return Task::none();
            },
            [&](ShiftSelectedTrip& x) { return shift_selected_trip(app, x); },
            [&](ShiftSelectedTrips& x) { return shift_selected_trips(app, x); },
            [&](DuplicateSelectedTrip& x) { return duplicate_selected_trip(app, x); },
            [&](DeleteSelectedTrip& x) { return delete_selected_trip(app, x); },
            [&](DeleteSelectedTrips& x) { return delete_selected_trips(app, x); },
            [&](TripsDeleted& x) { return trips_deleted(app, x, m); },
            [&](TripEditDone& x) { return trip_edit_done(app, x, m); },
            [&](UndoGraphAction& x) { return undo_graph_action(app, x); },
            [&](TripFormFieldChanged& x) { return trip_form_field_changed(app, x); },
            [&](TripStopTimeChanged& x) { return trip_stop_time_changed(app, x); },
            [&](SetTripDuplicate& x) {
                app.trip_form_duplicate = x.value;
                // The key must be the one fill_trip_form uses for this field. Without the mark,
                // the next accepted edit or reload would put the loaded trip's value back over the
                // user's choice.
                app.trip_form_edited.mark("duplicate");
                return Task::none();
            },
            [&](SelectTripFormRegime& x) {
                app.trip_form_regime_id = x.id;
                // As for the duplicate flag, the mark lasts until a whole fill of the sheet clears
                // it, for instance when another trip is chosen.
                app.trip_form_edited.mark("regime");
                return Task::none();
            },
            [&](SaveTripForm& x) { return save_trip_form(app, x); },
            [&](ApplyPartialTerminus& x) { return apply_partial_terminus(app, x); },

            // Batch tools (graph/batch.cpp).
            [&](RunningTimePercentChanged& x) {
                // Typing starts no write. The text is read when a scaling is asked for with a
                // custom percentage, and an unreadable value is refused there.
                app.running_time_percent = x.text;
                return Task::none();
            },
            [&](RenumberFieldChanged& x) { return renumber_field_changed(app, x); },
            [&](RenumberSelectedTrips& x) { return renumber(app, false, 10, x.op()); },
            [&](RenumberTrips& x) { return renumber(app, true, 101, x.op()); },
            [&](ScaleSelectedRunningTimes& x) { return scale_selected_running_times(app, x); },
            [&](TripCreated& x) { return trip_created(app, x, m); },
            [&](TripPreviewLoaded& x) { return trip_preview_loaded(app, x); },
            [&](ClearTripPreview&) {
                // The preview also goes when a creation is answered and when the choices are
                // cleared, so this arm only serves an explicit request.
                app.drop(app.trip_preview);
                return Task::none();
            },
            [&](GeneratorFirstDepartureChanged& x) {
                // Preview and generation both build their request from the app alone, so what
                // these generator fields hold is what both of them use. Changing a field does not
                // redraw a preview already shown.
                app.generator_first_departure = std::move(x.text);
                return Task::none();
            },
            [&](GeneratorLastDepartureChanged& x) {
                app.generator_last_departure = std::move(x.text);
                return Task::none();
            },
            [&](GeneratorIntervalChanged& x) {
                app.generator_interval = std::move(x.text);
                return Task::none();
            },
            [&](GeneratorFreeDeparturesChanged& x) {
                // Applying the peak profile empties this text.
                app.generator_free_departures = std::move(x.text);
                return Task::none();
            },
            [&](GeneratorNumberStartChanged& x) {
                app.generator_number_start = std::move(x.text);
                return Task::none();
            },
            [&](GeneratorNumberStepChanged& x) {
                app.generator_number_step = std::move(x.text);
                return Task::none();
            },
            [&](GeneratorPrefixChanged& x) {
                app.generator_prefix = std::move(x.text);
                return Task::none();
            },
            [&](GeneratorSlicesChanged& x) {
                // Slices are written as in the peak preset, for example "07:00-09:00=15@115%",
                // with commas between them. Applying that preset replaces whatever was typed here.
                app.generator_slices = std::move(x.text);
                return Task::none();
            },
            [&](SelectGeneratorRoute& x) {
                // Choosing a route sends nothing by itself, and generate stops without a task as
                // long as its request has no route.
                app.generator_route = x.id;
                return Task::none();
            },
            [&](SelectGeneratorPattern& x) {
                app.generator_pattern = x.id;
                return Task::none();
            },
            [&](ApplyPeakProfile&) { return apply_peak_profile(app); },
            [&](GenerateTrips& x) { return generate(app, x, false); },
            [&](PreviewTrips& x) { return generate(app, x, true); },
            [&](AssignTrackPlatforms& x) { return assign_track_platforms(app, x); },

            // Regimes (graph/regimes.cpp).
            [&](RegimeNameChanged& x) {
                // The text is moved into the form and the field marked under "name", the key
                // fill_regime_form checks before it puts the saved name back.
                regime(app).name = std::move(x.text);
                regime(app).edited.mark("name");
                return Task::none();
            },
            [&](RegimeWeekdaysChanged& x) { return regime_weekdays_changed(app, x); },
            [&](ToggleRegimeWeekday& x) { return toggle_regime_weekday(app, x); },
            [&](RegimeFieldChanged& x) { return regime_field_changed(app, x); },
            [&](AddFrenchHolidays&) {
                // The holidays replace the whole list of added dates, so dates typed there before
                // are lost. They are worked out from the selected date.
                regime(app).added = french_holidays_text(app.selected_date);
                // The app filled this field, yet it counts as a user's edit: unmarked, a refill
                // from the saved regime would bring the old dates back.
                regime(app).edited.mark("added");
                return Task::none();
            },
            [&](ExcludeSchoolHolidays& x) { return exclude_school_holidays(app, x); },
            [&](PrefillSchoolHolidayRegime& x) { return prefill_school_holiday_regime(app, x); },
            [&](EditRegime& x) { return edit_regime(app, x); },
            [&](CancelRegimeEdit&) { return cancel_regime_edit(app); },
            [&](SaveRegime& x) { return save_regime(app, x); },
            [&](RegimeSaved& x) { return regime_saved(app, x, m); },
            [&](DuplicateRegime& x) { return duplicate_regime(app, x); },
            [&](ExtendRegime& x) { return extend_regime(app, x); },
            [&](DeleteRegime& x) { return delete_regime(app, x); },

            // The year's audit, the track report, the costing (graph/loads.cpp).
            [&](RunOfferAudit&) { return run_offer_audit(app); },
            [&](OfferAuditLoaded& x) { return offer_audit_loaded(app, x); },
            [&](LoadTrackReport&) { return load_track_report(app); },
            [&](TrackReportLoaded& x) { return track_report_loaded(app, x); },
            [&](SetCalendarYear& x) {
                // Only the year changes; the month on display is kept. This has to come before the
                // audit, which receives nothing but the app and so must find the new year in it.
                app.enter_month(x.year, app.period_month);
                // Sending the message through the app's update runs the audit by the same path as
                // a direct request for it.
                return app.update(Message{RunOfferAudit{}});
            },
            [&](CostingFieldChanged& x) { return costing_field_changed(app, x); },
            [&](LoadCostingData&) { return load_costing_data(app); },
            [&](CostingBoardsLoaded& x) { return costing_boards_loaded(app, x); },

            // Imports and exports (graph/files.cpp).
            [&](ExportCensusCsv&) { return export_census_csv(app); },
            [&](ExportTimetableGridCsv&) { return export_timetable_grid_csv(app); },
            [&](ImportCensusCsv& x) { return import_census_csv(app, x); },
            [&](ExportCostingCsv&) { return export_costing_csv(app); },
            [&](CensusImported& x) { return census_imported(app, x); },
            [&](ImportTimetableCsv& x) { return import_timetable_csv(app, x); },
            [&](DownloadLineTimetablePdf&) { return download_line_timetable_pdf(app); },
            no_arm,
        });
}

}  // namespace graph_update

// The message is taken by value, so it is this function's own: the arms can empty it, and the
// references they hold stay valid until the dispatch returns.
Task update_graph(App& app, Message m) { return graph_update::dispatch(app, m); }

}  // namespace melvora::app
