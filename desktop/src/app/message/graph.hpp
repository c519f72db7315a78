#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/payloads.hpp"

namespace melvora::app {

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
struct GenerateTrips {};
struct TripCreated {
    api::ApiResult<TripBatchResultDto> result;
};
struct TripShiftMinutesChanged {
    std::string text;
};
struct ShiftSelectedTrip {
    std::int32_t shift = 0;
};
struct DuplicateSelectedTrip {};
struct DeleteSelectedTrip {};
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
struct SaveRegime {};
struct EditRegime {
    Uuid id;
};
struct CancelRegimeEdit {};
struct DuplicateRegime {
    Uuid id;
};
struct UndoGraphAction {};
struct TripsDeleted {
    api::ApiResult<DeletedTrips> result;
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
};
struct RenumberSelectedTrips {};
struct DeleteSelectedTrips {};
struct ScaleSelectedRunningTimes {
    std::int32_t percent = 0;
    /// The ratio typed in the custom field: its text is read again before anything is sent.
    bool custom = false;
};
struct RunningTimePercentChanged {
    std::string text;
};
struct ApplyPeakProfile {};
struct PreviewTrips {};
struct TripPreviewLoaded {
    api::ApiResult<std::vector<GraphTripDto>> result;
};
struct ClearTripPreview {};
struct ExportCensusCsv {};
struct ExportTimetableGridCsv {};
struct ImportCensusCsv {};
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
struct SaveTripForm {};
struct ApplyPartialTerminus {};
struct RenumberFieldChanged {
    std::string key;
    std::string text;
};
struct RenumberTrips {};
struct GeneratorPrefixChanged {
    std::string text;
};
struct GeneratorSlicesChanged {
    std::string text;
};
struct ExtendRegime {
    Uuid id;
};
struct DeleteRegime {
    Uuid id;
};
struct RunOfferAudit {};
struct OfferAuditLoaded {
    api::ApiResult<OfferAuditReportDto> result;
};
struct LoadTrackReport {};
struct TrackReportLoaded {
    api::ApiResult<TrackReportDto> result;
};
struct AssignTrackPlatforms {};
struct ImportTimetableCsv {};
struct SelectTripFormRegime {
    Uuid id;
};
/// An edit of trips came back: on success its undo entry is filed, then it ends as `TaskDone`.
struct TripEditDone {
    std::optional<UndoEntry> undo;
    api::ApiResult<std::string> result;
    /// The trip whose sheet sent the save: the sheet's edits go only when the server took it.
    std::optional<Uuid> sheet{};
};

/// A regime save came back: the form is emptied only on success.
struct RegimeSaved {
    api::ApiResult<std::string> result;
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
};

/// The 81 messages of this group, in declaration order.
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
/// The update step of this group, in `app/update/update_graph.cpp`.
Task update_graph(App& app, Message m);

}  // namespace melvora::app
