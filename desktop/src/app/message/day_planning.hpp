#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
#include "app/message/payloads.hpp"

namespace melvora::app {

/// The key of the item panel's save and reset of one planning item. A drop and "Affecter" have
/// keys of their own: asked while another write of the item is out, they wait for it (the item
/// is the record they carry) rather than being dropped.
[[nodiscard]] inline Confirms day_item_op(const Uuid& item) { return Confirms::of("day.item", item); }

struct NetworksLoaded {
    api::ApiResult<std::vector<NetworkSummaryDto>> result;
};
struct DayPlanLoaded {
    LoadKey key;
    api::ApiResult<DayPlanDto> result;
};
struct AlertsLoaded {
    api::ApiResult<std::vector<AlertDto>> result;
};
struct ReplacementsLoaded {
    [[nodiscard]] std::string channel_key() const { return segment_id.to_string(); }
    Uuid segment_id;
    api::ApiResult<std::vector<ReplacementDto>> result;
};
struct AssignReplacement {
    Uuid segment_id;
    Uuid driver_id;
    [[nodiscard]] Confirms op() const { return Confirms::of("day.assign", segment_id); }
};
struct SetPlanningBoardMode {
    PlanningBoardMode mode = PlanningBoardMode::ByDriver;
};
struct SelectDayPlanningTab {
    DayPlanningTab tab{};
};
struct PlanningSearchChanged {
    std::string text;
};
struct PlanningZoom {
    float factor = 1.0f;
};
struct PlanningZoomAt {
    float factor = 1.0f;
    float anchor = 0;
};
struct PlanningPan {
    float delta = 0;
};
struct PlanningResetView {};
struct SelectPlanningItem {
    std::optional<Uuid> id;
};
struct PlanningItemDropped {
    std::optional<Uuid> lane_id;  ///< absent: the "unassigned" lane
    Uuid segment_id;
    [[nodiscard]] Confirms op() const { return Confirms::of("day.drop", segment_id); }
};
struct ItemReplacementsLoaded {
    Uuid segment_id;
    api::ApiResult<std::vector<ReplacementDto>> result;
};
struct SelectItemDriver {
    std::optional<Uuid> id;
};
struct SelectItemVehicle {
    std::optional<Uuid> id;
};
struct ClearItemDriver {};
struct ClearItemVehicle {};
struct ItemNotesChanged {
    std::string text;
};
struct ItemCancelledToggled {
    bool value = false;
};
struct ItemCancellationReasonChosen {
    std::string text;
};
struct ItemBillableToggled {
    bool value = false;
};
struct ItemPaidToggled {
    bool value = false;
};
/// The item panel's save and reset, of the item it shows.
struct SaveItemOverride {
    Uuid segment_id;
    [[nodiscard]] Confirms op() const { return day_item_op(segment_id); }
};
struct ResetItemOverride {
    Uuid segment_id;
    [[nodiscard]] Confirms op() const { return day_item_op(segment_id); }
};
struct PlanningSegmentSaved {
    api::ApiResult<std::string> result;
    /// The save or reset came from the item panel, whose edits it settles.
    bool from_panel = false;
    [[nodiscard]] WriteOutcome outcome() const { return WriteOutcome::of(result, "Affectation mise à jour"); }
};
struct AutoAssignDrivers {
    [[nodiscard]] Confirms op() const { return Confirms::of("day.assign-drivers"); }
};
struct AutoAssignVehicles {
    [[nodiscard]] Confirms op() const { return Confirms::of("day.assign-vehicles"); }
};
/// The server's summary of an automatic assignment.
struct AutoAssignDone {
    api::ApiResult<std::string> result;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done(*result);
    }
};
struct DownloadRoadSheets {};
struct DayNoteChanged {
    std::string text;
};
struct SaveDayNote {
    /// The day of the note it was pressed on ("2026-03-05"); empty: the day shown.
    std::string day{};
    [[nodiscard]] Confirms op() const { return day.empty() ? Confirms::of("day.note") : Confirms::of("day.note", std::string_view(day)); }
};
struct DayNoteSaved {
    api::ApiResult<OperationalDayNoteDto> result;
    /// The note shows as typed: nothing to reload.
    [[nodiscard]] WriteOutcome outcome() const { return WriteOutcome::of(result, "Main courante enregistrée", false); }
};
struct AdaptedPlansLoaded {
    LoadKey key;
    api::ApiResult<std::vector<AdaptedTransportPlanDto>> result;
};
/// Applying a plan and reverting it share one key: one change of the day's plan at a time.
struct ApplyAdaptedPlan {
    Uuid id;
    [[nodiscard]] Confirms op() const { return Confirms::of("pta.apply"); }
};
struct RevertAdaptedPlan {
    [[nodiscard]] Confirms op() const { return Confirms::of("pta.apply"); }
};
struct PlanningItemsLoaded {
    LoadKey key;
    api::ApiResult<std::vector<ActualRowDto>> result;
};
struct ActualFieldChanged {
    std::string key;
    std::string text;
    Uuid row_id;
};
struct SaveActuals {
    /// The day of the realised hours it was pressed on ("2026-03-05"); empty: the day shown.
    std::string day{};
    [[nodiscard]] Confirms op() const {
        return day.empty() ? Confirms::of("actuals.save") : Confirms::of("actuals.save", std::string_view(day));
    }
};
struct UnavailabilitiesLoaded {
    api::ApiResult<std::vector<Unavailability>> result;
};
struct UnavailabilityFieldChanged {
    std::string key;
    std::string text;
};
struct SelectUnavailabilityDriver {
    std::uint64_t index = 0;
};
struct UnavailabilityKindChosen {
    std::string text;
};
struct SaveUnavailability {
    [[nodiscard]] Creates op() const { return Creates::of("unavailabilities.save"); }
};
struct DeleteUnavailability {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("unavailabilities.delete", id); }
};
struct LeaveRequestsLoaded {
    api::ApiResult<std::vector<LeaveRequestDto>> result;
};
struct DecideLeaveRequest {
    bool approve = false;
    Uuid request_id;
    [[nodiscard]] Confirms op() const { return Confirms::of("leave.decide", request_id); }
};
struct DriverMessagesLoaded {
    api::ApiResult<std::vector<DriverMessageDto>> result;
};
struct DriverMessageTitleChanged {
    std::string text;
};
struct DriverMessageBodyChanged {
    std::string text;
};
struct DriverMessageImportantToggled {
    bool value = false;
};
struct SendDriverMessage {
    [[nodiscard]] Creates op() const { return Creates::of("messages.send"); }
};
struct SelectVehicleAssignStrategy {
    std::string text;
};
struct ExchangesLoaded {
    api::ApiResult<std::vector<DutyExchangeDto>> result;
};
struct DecideExchange {
    bool accept = false;
    Uuid exchange_id;
    [[nodiscard]] Confirms op() const { return Confirms::of("exchange.decide", exchange_id); }
};
struct UnproducedLoaded {
    api::ApiResult<UnproducedReportDto> result;
};
struct PtaFieldChanged {
    std::string key;
    std::string text;
};
struct SavePta {
    /// The plan of the form it was pressed on; none: a new plan.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("pta.save", *id) : Confirms::of("pta.save"); }
};
struct DeletePta {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("pta.delete", id); }
};
struct DownloadSubcontractingOrder {
    Uuid id;
};
struct DownloadCollectiveTicket {
    Uuid id;
};
struct EditPta {
    Uuid id;
};
struct NewPta {};
struct SelectMessageRecipient {
    std::optional<Uuid> id;
};
struct DeleteDriverMessage {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("messages.delete", id); }
};
struct IncidentsLoaded {
    api::ApiResult<std::vector<Incident>> result;
};
struct SelectIncident {
    std::optional<Uuid> id;
};
struct IncidentFieldChanged {
    std::string key;
    std::string text;
};
struct SelectIncidentKind {
    std::string value;
    std::string label;
};
struct SelectIncidentDriver {
    std::optional<Uuid> id;
};
struct SelectIncidentVehicle {
    std::optional<Uuid> id;
};
struct SetIncidentClosed {
    bool value = false;
};
struct SaveIncident {
    /// The record of the form it was pressed on; none: a new record.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("incidents.save", *id) : Confirms::of("incidents.save"); }
};
struct DeleteIncident {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("incidents.delete", id); }
};
struct SegmentChainsLoaded {
    api::ApiResult<std::vector<SegmentChain>> result;
};
struct SelectSegmentChain {
    std::optional<Uuid> id;
};
struct SegmentChainFieldChanged {
    std::string key;
    std::string text;
};
struct AddChainSegment {
    Uuid id;
};
struct RemoveChainSegment {
    std::uint64_t index = 0;
};
struct SaveSegmentChain {
    /// The chain of the form it was pressed on; none: a new chain.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("segment-chains.save", *id) : Confirms::of("segment-chains.save"); }
};
struct DeleteSegmentChain {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("segment-chains.delete", id); }
};
struct SelectChainDriver {
    std::optional<Uuid> id;
};
struct SelectChainVehicle {
    std::optional<Uuid> id;
};
struct AssignSegmentChain {
    Uuid id;
    [[nodiscard]] Confirms op() const { return Confirms::of("segment-chains.assign"); }
};
/// The day-planning forms whose saves report back to their form.
enum class DayForm : std::uint8_t { Actuals, Unavailability, DriverMessage, Pta, Chain };
/// A form's save came back: the toast text of a success and, for a record, the id the server
/// gave it.
struct DayFormSaved {
    DayForm form{};
    std::string text;
    api::ApiResult<std::optional<Uuid>> result;
    [[nodiscard]] WriteOutcome outcome() const { return WriteOutcome::of(result, text); }
};

/// The 86 messages of this group, in declaration order.
using DayPlanningMessage = std::variant<
    NetworksLoaded,
    DayPlanLoaded,
    AlertsLoaded,
    ReplacementsLoaded,
    AssignReplacement,
    SetPlanningBoardMode,
    SelectDayPlanningTab,
    PlanningSearchChanged,
    PlanningZoom,
    PlanningZoomAt,
    PlanningPan,
    PlanningResetView,
    SelectPlanningItem,
    PlanningItemDropped,
    ItemReplacementsLoaded,
    SelectItemDriver,
    SelectItemVehicle,
    ClearItemDriver,
    ClearItemVehicle,
    ItemNotesChanged,
    ItemCancelledToggled,
    ItemCancellationReasonChosen,
    ItemBillableToggled,
    ItemPaidToggled,
    SaveItemOverride,
    ResetItemOverride,
    PlanningSegmentSaved,
    AutoAssignDrivers,
    AutoAssignVehicles,
    AutoAssignDone,
    DownloadRoadSheets,
    DayNoteChanged,
    SaveDayNote,
    DayNoteSaved,
    AdaptedPlansLoaded,
    ApplyAdaptedPlan,
    RevertAdaptedPlan,
    PlanningItemsLoaded,
    ActualFieldChanged,
    SaveActuals,
    UnavailabilitiesLoaded,
    UnavailabilityFieldChanged,
    SelectUnavailabilityDriver,
    UnavailabilityKindChosen,
    SaveUnavailability,
    DeleteUnavailability,
    LeaveRequestsLoaded,
    DecideLeaveRequest,
    DriverMessagesLoaded,
    DriverMessageTitleChanged,
    DriverMessageBodyChanged,
    DriverMessageImportantToggled,
    SendDriverMessage,
    SelectVehicleAssignStrategy,
    ExchangesLoaded,
    DecideExchange,
    UnproducedLoaded,
    PtaFieldChanged,
    SavePta,
    DeletePta,
    DownloadSubcontractingOrder,
    DownloadCollectiveTicket,
    EditPta,
    NewPta,
    SelectMessageRecipient,
    DeleteDriverMessage,
    IncidentsLoaded,
    SelectIncident,
    IncidentFieldChanged,
    SelectIncidentKind,
    SelectIncidentDriver,
    SelectIncidentVehicle,
    SetIncidentClosed,
    SaveIncident,
    DeleteIncident,
    SegmentChainsLoaded,
    SelectSegmentChain,
    SegmentChainFieldChanged,
    AddChainSegment,
    RemoveChainSegment,
    SaveSegmentChain,
    DeleteSegmentChain,
    SelectChainDriver,
    SelectChainVehicle,
    AssignSegmentChain,
    DayFormSaved>;

template <class T>
    requires is_alternative_v<T, DayPlanningMessage>
struct message_group_of<T> : group_member<T, DayPlanningMessage, MessageGroup::DayPlanning> {};

struct App;
class Task;
/// The update step of this group, in `app/update/day_planning/day_planning.cpp`.
Task update_day_planning(App& app, Message m);

}  // namespace melvora::app
