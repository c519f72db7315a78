#pragma once
/// Tasks of the operating day (replacement candidates, day overrides, automatic assignment)
/// and the pure rules the update step applies around them: override bodies, the board's
/// visible window, the items whose candidates the control station asks for.

#include <cstdint>
#include <optional>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "api/endpoints/operations.hpp"
#include "api/endpoints/user_message_calls.hpp"
#include "bodies/day_ops_bodies.hpp"
#include "records/day_ops.hpp"
#include "records/regular_services.hpp"
#include "app/message/shell_types.hpp"
#include "app/runtime/write_job.hpp"
#include "app/tasks/session_tasks.hpp"

namespace melvora::app {

/// Candidates of one item for the control station (`ReplacementsLoaded`).
[[nodiscard]] Task task_load_replacements(Client c, Date day, Uuid segment);
/// Candidates of the item opened in the side panel (`ItemReplacementsLoaded`).
[[nodiscard]] Task task_load_item_replacements(Client c, Date day, Uuid segment);
/// PUT of one item's day override (`PlanningSegmentSaved`, marked as the panel's when `from_panel`).
[[nodiscard]] WriteJob task_save_segment_override(Client c, Date day, Uuid segment, SegmentOverrideInput body,
                                              bool from_panel = false);
/// DELETE of one item's day override, from the item panel (`PlanningSegmentSaved`).
[[nodiscard]] WriteJob task_reset_segment_override(Client c, Date day, Uuid segment);
[[nodiscard]] WriteJob task_auto_assign_drivers(Client c, Date day);
/// `strategy` trimmed; blank sends no strategy.
[[nodiscard]] WriteJob task_auto_assign_vehicles(Client c, Date day, std::string strategy);

/// PUT of the day note as typed (`DayNoteSaved`).
[[nodiscard]] WriteJob task_save_day_note(Client c, Date day, std::string summary);

/// POST "api/pta/{id}/apply?date="; answers `TaskDone` with the server's summary.
[[nodiscard]] WriteJob task_apply_pta(Client c, Uuid plan, Date day);
/// POST "api/planning/{day}/pta/revert"; answers `TaskDone` with the server's summary.
[[nodiscard]] WriteJob task_revert_pta(Client c, Date day);
/// PUT "api/pta/{id}" when `plan` is given, else POST "api/networks/{network}/pta"; the reply
/// must read as a plan. Answers `DayFormSaved` for the PTA form.
[[nodiscard]] WriteJob task_save_pta(Client c, std::optional<Uuid> plan, Uuid network, AdaptedTransportPlanInput body);

/// One realised-hours row as sent.
struct ActualRowInput {
    Uuid itemId;
    Uuid driverId;
    std::optional<std::int32_t> start;
    std::optional<std::int32_t> end;
    std::optional<std::string> reason;

    static constexpr std::string_view json_name = "ActualRowInput";
    template <class S = ActualRowInput>
    static constexpr auto json_fields() {
        return json::Fields{json::field("itemId", &S::itemId), json::field("driverId", &S::driverId),
                          json::field("start", &S::start), json::field("end", &S::end),
                          json::field("reason", &S::reason)};
    }
};
/// PUT "api/planning/{day}/actuals" with the rows as one array; answers `DayFormSaved`.
[[nodiscard]] WriteJob task_save_actuals(Client c, Date day, std::vector<ActualRowInput> rows);

/// POST "api/unavailabilities"; the reply must read as one; answers `DayFormSaved`.
[[nodiscard]] WriteJob task_save_unavailability(Client c, Unavailability record);

/// POST "api/leave-requests/{id}/decision" or "api/exchanges/{id}/decision" with the decision and
/// no answer; answers `TaskDone` with the outcome named after the decision sent.
[[nodiscard]] WriteJob task_decide_leave_request(Client c, Uuid id, bool accept);
[[nodiscard]] WriteJob task_decide_exchange(Client c, Uuid id, bool accept);

/// POST "api/messages" (the reply is not read); answers `DayFormSaved` for the message composer,
/// with "Message envoyé" or the error.
[[nodiscard]] WriteJob task_send_driver_message(Client c, DriverMessageInput body);

/// POST "api/incidents" or PUT "api/incidents/{id}"; answers `RecordSaved` with the id the
/// server gave the incident.
[[nodiscard]] WriteJob task_save_incident(Client c, Incident record, bool existing);
/// POST "api/segment-chains" or PUT "api/segment-chains/{id}"; as for incidents.
[[nodiscard]] WriteJob task_save_segment_chain(Client c, SegmentChain record, bool existing);
/// POST "api/segment-chains/{id}/assign" with {driverId, vehicleId}; answers `TaskDone`.
[[nodiscard]] WriteJob task_assign_segment_chain(Client c, Uuid chain, std::optional<Uuid> driver, std::optional<Uuid> vehicle);

/// Visible window of the planning board, seconds from midnight.
using PlanningWindow = std::pair<float, float>;
inline constexpr PlanningWindow kPlanningDayWindow{18000.0f, 79200.0f};

/// Zoom by `factor` keeping `anchor` at its relative place; span held within 1 h and 28 h.
[[nodiscard]] PlanningWindow planning_zoom_at(PlanningWindow w, float factor, float anchor);
/// Zoom around the centre; the half span held within 1800 and 50400 s, then cut at 0 and 100800.
[[nodiscard]] PlanningWindow planning_zoom_centre(PlanningWindow w, float factor);
/// Shift by `shift` seconds, kept within 0 and 100800.
[[nodiscard]] PlanningWindow planning_pan(PlanningWindow w, float shift);

/// The first five active, unassigned, not subcontracted items, in plan order.
[[nodiscard]] std::vector<Uuid> replacement_targets(const DayPlanDto& plan);

/// The item of the plan with this segment id.
[[nodiscard]] const CirculationDto* find_circulation(const DayPlanDto& plan, const Uuid& segment);

/// The override an item has now, as loaded.
[[nodiscard]] SegmentOverrideInput override_of(const CirculationDto& c);
/// A proposed driver on an item: its vehicle and notes kept, everything else cleared.
[[nodiscard]] SegmentOverrideInput assign_driver_body(const CirculationDto& c, const Uuid& driver);
/// An item moved to a lane: its driver (or vehicle) becomes the lane's id, none on "unassigned".
[[nodiscard]] SegmentOverrideInput drop_body(const CirculationDto& c, PlanningBoardMode mode,
                                             const std::optional<Uuid>& lane);

/// What the item panel holds when saved.
struct ItemPanelValues {
    std::optional<Uuid> driver;
    std::optional<Uuid> vehicle;
    bool cancelled = false;
    std::string reason;
    bool billable = false;
    bool paid = false;
    std::string notes;
    /// The item's subcontracting as loaded: the panel does not edit it.
    std::optional<Uuid> subcontractor{};
    std::optional<double> subcontract_price{};
};
/// The panel's override: ids only when still in the plan, notes trimmed (none when blank), a
/// cancelled item without reason sent as "Other", a kept item always "None", the subcontracting
/// as loaded.
[[nodiscard]] SegmentOverrideInput panel_body(const DayPlanDto& plan, const ItemPanelValues& v);

}  // namespace melvora::app
