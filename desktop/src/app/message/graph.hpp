#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
#include "app/message/payloads.hpp"

namespace melvora::app {

/// The deletion of `trips`, keyed by them: one trip by its id, several by their ids in order;
/// none (the selection, named at the press) by the kind.
[[nodiscard]] inline Deletes trips_delete_op(const std::vector<Uuid>& trips) {
    if (trips.size() == 1) return Deletes::of("trips.delete", trips.front());
    std::string part;
    for (const Uuid& t : trips) part.append(part.empty() ? "" : ",").append(t.to_string());
    return part.empty() ? Deletes::of("trips.delete") : Deletes::of("trips.delete", std::string_view(part));
}

struct SelectGraphLine {
    Uuid id;
};
struct LineGraphLoaded {
    LoadKey key;
    api::ApiResult<TimeDistanceGraphDto> result;
};
struct GraphZoom {
    float factor = 1.0f;
};
struct GraphZoomAt {
    float factor = 1.0f;
    float anchor = 0;
};
struct GraphPan {
    float delta = 0;
};
struct GraphResetView {};
struct SelectGraphTrip {
    std::optional<Uuid> id;
};
struct DragGraphTrip {
    Uuid trip_id;
    std::int32_t shift = 0;
    [[nodiscard]] Confirms op() const { return Confirms::of("trips.shift", trip_id); }
};
struct SetGraphPerVehicle {
    bool value = false;
};
struct SetGraphFlatVehicles {
    bool value = false;
};
struct GeneratorFirstDepartureChanged {
    std::string text;
};
struct GeneratorLastDepartureChanged {
    std::string text;
};
struct GeneratorIntervalChanged {
    std::string text;
};
struct GeneratorFreeDeparturesChanged {
    std::string text;
};
struct GeneratorNumberStartChanged {
    std::string text;
};
struct GeneratorNumberStepChanged {
    std::string text;
};
struct SelectGeneratorRoute {
    Uuid id;
};
struct SelectGeneratorPattern {
    Uuid id;
};
struct GenerateTrips {
    [[nodiscard]] Creates op() const { return Creates::of("trips.generate"); }
};
struct TripCreated {
    api::ApiResult<TripBatchResultDto> result;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done(std::to_string(result->created) + " course(s) créée(s)");
    }
};
struct TripShiftMinutesChanged {
    std::string text;
};
struct ShiftSelectedTrip {
    std::int32_t shift = 0;
    [[nodiscard]] Confirms op() const { return Confirms::of("trips.shift"); }
};
struct DuplicateSelectedTrip {
    [[nodiscard]] Creates op() const { return Creates::of("trips.duplicate"); }
};
/// Deletes the trip selected, or the trips named: a deletion asked while another write of one of
/// them is out is asked again later for the trips it named.
struct DeleteSelectedTrip {
    std::vector<Uuid> trips{};
    [[nodiscard]] Deletes op() const { return trips_delete_op(trips); }
};
struct TripStopTimeChanged {
    std::string text;
    std::uint64_t index = 0;
};
struct RegimeNameChanged {
    std::string text;
};
struct RegimeWeekdaysChanged {
    std::string text;
};
struct ToggleRegimeWeekday {
    std::uint64_t day = 0;
};
struct RegimeFieldChanged {
    std::string key;
    std::string text;
};
struct AddFrenchHolidays {};
struct SaveRegime {
    /// The regime of the form it was pressed on; none: a new regime.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("regimes.save", *id) : Confirms::of("regimes.save"); }
};
struct EditRegime {
    Uuid id;
};
struct CancelRegimeEdit {};
struct DuplicateRegime {
    Uuid id;
    [[nodiscard]] Creates op() const { return Creates::of("regimes.duplicate", id); }
};
struct UndoGraphAction {
    [[nodiscard]] Confirms op() const { return Confirms::of("graph.undo"); }
};
struct TripsDeleted {
    api::ApiResult<DeletedTrips> result;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        // Without the copy taken before the deletion nothing could bring the trips back.
        if (result->trips.empty()) return WriteOutcome::partly("Course supprimée (copie impossible : suppression non annulable)");
        // The undo is filed on the graph the deletion was made on: answered elsewhere, none is.
        return WriteOutcome::done("Course supprimée (Ctrl+Z pour annuler)")
            .unless_left("Course supprimée (graphique quitté depuis : suppression non annulable)");
    }
};
struct SetGraphDirection {
    std::int32_t direction = 0;
};
struct SelectGraphTab {
    std::uint32_t tab = 0;
};
struct CalendarDayClicked {
    Date date;
};
struct SetCalendarYear {
    std::int32_t year = 0;
};
struct ExcludeSchoolHolidays {
    std::string text;
};
struct PrefillSchoolHolidayRegime {
    std::string text;
};
struct ToggleTripInSelection {
    Uuid id;
};
struct SelectDirectionTrips {
    std::optional<std::int32_t> direction;
};
struct ShiftSelectedTrips {
    std::int32_t shift = 0;
    [[nodiscard]] Confirms op() const { return Confirms::of("trips.shift"); }
};
struct RenumberSelectedTrips {
    [[nodiscard]] Confirms op() const { return Confirms::of("trips.renumber"); }
};
/// Deletes the trips selected, or the trips named.
struct DeleteSelectedTrips {
    std::vector<Uuid> trips{};
    [[nodiscard]] Deletes op() const { return trips_delete_op(trips); }
};
struct ScaleSelectedRunningTimes {
    std::int32_t percent = 0;
    /// The ratio typed in the custom field: its text is read again before anything is sent.
    bool custom = false;
    [[nodiscard]] Confirms op() const { return Confirms::of("trips.running-times"); }
};
struct RunningTimePercentChanged {
    std::string text;
};
struct ApplyPeakProfile {};
struct PreviewTrips {
    [[nodiscard]] TouchesNone op() const { return TouchesNone::of("trips.preview"); }
};
struct TripPreviewLoaded {
    api::ApiResult<std::vector<GraphTripDto>> result;
    /// The simulated trips are drawn, and counted, by the update arm: nothing to reload.
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done({}, false);
    }
};
struct ClearTripPreview {};
struct ExportCensusCsv {};
struct ExportTimetableGridCsv {};
struct ImportCensusCsv {
    [[nodiscard]] Creates op() const { return Creates::of("graph.census-import"); }
};
struct CostingFieldChanged {
    std::string key;
    std::string text;
};
struct LoadCostingData {};
/// The whole network's block and duty boards of the day, for the annual costing.
struct CostingBoardsLoaded {
    LoadKey key;
    api::ApiResult<BlockBoardDto> blocks;
    api::ApiResult<DutyBoardDto> duties;
    [[nodiscard]] bool succeeded() const { return blocks.ok() && duties.ok(); }
};
struct ExportCostingCsv {};
struct DownloadLineTimetablePdf {};
struct TripFormFieldChanged {
    std::string key;
    std::string text;
};
struct SetTripDuplicate {
    bool value = false;
};
struct SaveTripForm {
    [[nodiscard]] Confirms op() const { return Confirms::of("trips.sheet"); }
};
struct ApplyPartialTerminus {
    [[nodiscard]] Confirms op() const { return Confirms::of("trips.terminus"); }
};
struct RenumberFieldChanged {
    std::string key;
    std::string text;
};
struct RenumberTrips {
    [[nodiscard]] Confirms op() const { return Confirms::of("trips.renumber"); }
};
struct GeneratorPrefixChanged {
    std::string text;
};
struct GeneratorSlicesChanged {
    std::string text;
};
struct ExtendRegime {
    Uuid id;
    [[nodiscard]] Confirms op() const { return Confirms::of("regimes.extend", id); }
};
/// A regime extended: the server's calendar of it (its holidays too), as its reply holds it.
struct RegimeExtended {
    static constexpr bool kUnordered = true;
    api::ApiResult<ServicePatternDto> result;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done("Régime prolongé d'un an");
    }
};
struct DeleteRegime {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("regimes.delete", id); }
};
struct RunOfferAudit {};
struct OfferAuditLoaded {
    api::ApiResult<OfferAuditReportDto> result;
};
struct LoadTrackReport {};
struct TrackReportLoaded {
    api::ApiResult<TrackReportDto> result;
};
struct AssignTrackPlatforms {
    [[nodiscard]] Confirms op() const { return Confirms::of("graph.track-platforms"); }
};
struct ImportTimetableCsv {
    [[nodiscard]] Creates op() const { return Creates::of("graph.timetable-import"); }
};
struct SelectTripFormRegime {
    Uuid id;
};
/// An edit of trips came back: on success its undo entry is filed and the sheet's sent edits settle.
struct TripEditDone {
    std::optional<UndoEntry> undo;
    api::ApiResult<std::string> result;
    /// The trip whose sheet sent the save: the sheet's edits go only when the server took it.
    std::optional<Uuid> sheet{};
    /// The trip as the server made it, when only the server knows (a partial terminus).
    std::optional<GraphTripDto> trip{};
    /// A batch of trips refused midway: the trips saved before the refusal (`undo` takes back
    /// that part).
    std::optional<BatchPart> part{};
    /// The reply of an undo: `undo` is what it did not take back (refused midway), filed again.
    bool undoing = false;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result && part) return WriteOutcome::failed_in(result.error(), *part);
        return WriteOutcome::of(result, result ? *result : std::string());
    }
};

/// A regime save came back: the form is emptied only on success.
struct RegimeSaved {
    api::ApiResult<std::string> result;
    /// The regime's name, for a refusal that lands after the form moved on.
    std::string name{};
    /// The regime saved.
    std::optional<Uuid> id{};
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error(), name.empty() ? std::string() : "Régime « " + name + " »");
        return WriteOutcome::done(*result);
    }
};
/// What a census import did, direction by direction.
struct CensusImportReport {
    bool cancelled = false;
    std::int32_t outbound_created = 0;
    std::int32_t return_created = 0;
    /// Departures read for a direction that has no route on the line: not sent.
    std::size_t outbound_unrouted = 0;
    std::size_t return_unrouted = 0;
    bool outbound_sent = false;
    bool return_sent = false;
    /// The refusal that stopped the import after the trips counted above were created.
    std::optional<api::ApiError> error;
};
struct CensusImported {
    api::ApiResult<CensusImportReport> result;
    /// The refusal, or the count of trips created; the warnings of what was not sent stay with the
    /// update arm.
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        const CensusImportReport& r = *result;
        if (r.cancelled) return WriteOutcome::done({}, false);
        if (r.error) return WriteOutcome::failed(*r.error);
        const std::int32_t created = r.outbound_created + r.return_created;
        if (created > 0) return WriteOutcome::done(std::to_string(created) + " course(s) BEM importée(s) avec succès");
        WriteOutcome none = WriteOutcome::partly("Aucune course BEM importée depuis ce fichier.");
        none.reload = false;
        return none;
    }
};

/// The 82 messages of this group, in declaration order.
using GraphMessage = std::variant<
    SelectGraphLine,
    LineGraphLoaded,
    GraphZoom,
    GraphZoomAt,
    GraphPan,
    GraphResetView,
    SelectGraphTrip,
    DragGraphTrip,
    SetGraphPerVehicle,
    SetGraphFlatVehicles,
    GeneratorFirstDepartureChanged,
    GeneratorLastDepartureChanged,
    GeneratorIntervalChanged,
    GeneratorFreeDeparturesChanged,
    GeneratorNumberStartChanged,
    GeneratorNumberStepChanged,
    SelectGeneratorRoute,
    SelectGeneratorPattern,
    GenerateTrips,
    TripCreated,
    TripShiftMinutesChanged,
    ShiftSelectedTrip,
    DuplicateSelectedTrip,
    DeleteSelectedTrip,
    TripStopTimeChanged,
    RegimeNameChanged,
    RegimeWeekdaysChanged,
    ToggleRegimeWeekday,
    RegimeFieldChanged,
    AddFrenchHolidays,
    SaveRegime,
    EditRegime,
    CancelRegimeEdit,
    DuplicateRegime,
    UndoGraphAction,
    TripsDeleted,
    SetGraphDirection,
    SelectGraphTab,
    CalendarDayClicked,
    SetCalendarYear,
    ExcludeSchoolHolidays,
    PrefillSchoolHolidayRegime,
    ToggleTripInSelection,
    SelectDirectionTrips,
    ShiftSelectedTrips,
    RenumberSelectedTrips,
    DeleteSelectedTrips,
    ScaleSelectedRunningTimes,
    RunningTimePercentChanged,
    ApplyPeakProfile,
    PreviewTrips,
    TripPreviewLoaded,
    ClearTripPreview,
    ExportCensusCsv,
    ExportTimetableGridCsv,
    ImportCensusCsv,
    CostingFieldChanged,
    LoadCostingData,
    CostingBoardsLoaded,
    ExportCostingCsv,
    DownloadLineTimetablePdf,
    TripFormFieldChanged,
    SetTripDuplicate,
    SaveTripForm,
    ApplyPartialTerminus,
    RenumberFieldChanged,
    RenumberTrips,
    GeneratorPrefixChanged,
    GeneratorSlicesChanged,
    ExtendRegime,
    RegimeExtended,
    DeleteRegime,
    RunOfferAudit,
    OfferAuditLoaded,
    LoadTrackReport,
    TrackReportLoaded,
    AssignTrackPlatforms,
    ImportTimetableCsv,
    SelectTripFormRegime,
    TripEditDone,
    RegimeSaved,
    CensusImported>;

template <class T>
    requires is_alternative_v<T, GraphMessage>
struct message_group_of<T> : group_member<T, GraphMessage, MessageGroup::Graph> {};

struct App;
class Task;
/// The update step of this group, in `app/update/graph/graph.cpp`.
Task update_graph(App& app, Message m);

}  // namespace melvora::app
