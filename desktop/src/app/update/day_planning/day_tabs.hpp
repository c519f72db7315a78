#pragma once
/// The update arms of the day-planning tabs beside the board: adapted transport plans, realised
/// hours, unavailabilities, requests and exchanges, messages to drivers and segment chains, and
/// the result of their form saves (the incidents are a declared form: declared_forms.hpp).

#include <cstdint>
#include <optional>
#include <string>

#include "app/message/day_planning.hpp"
#include "app/runtime/task.hpp"

namespace melvora::app {

struct App;

// Adapted transport plans.
[[nodiscard]] Task apply_pta(App& app, const ApplyAdaptedPlan& m);
[[nodiscard]] Task revert_pta(App& app, const RevertAdaptedPlan& m);
void edit_pta(App& app, const Uuid& plan);
void new_pta(App& app);
/// The plan being edited, reloaded: its values in the fields the user did not type.
void refill_pta(App& app);
void pta_field(App& app, const std::string& key, std::string text);
[[nodiscard]] Task save_pta(App& app, const SavePta& m);
[[nodiscard]] Task delete_pta(App& app, const Uuid& plan);
/// The coverage as typed: trimmed, 70 when blank, kept within 0..100; none when it does not read.
[[nodiscard]] std::optional<std::int32_t> pta_coverage(std::string_view text);

/// The unavailabilities loaded tell what an unavailability sent in an earlier session made.
void tell_unanswered_unavailability(App& app);
/// The plans or chains loaded tell what became of a new PTA or chain sent as a session ended.
void tell_unanswered_pta(App& app);
void tell_unanswered_segment_chain(App& app);

// Realised hours.
void actual_field(App& app, const ActualFieldChanged& m);
[[nodiscard]] Task save_actuals(App& app, SaveActuals& m);

// Unavailabilities.
void unavailability_field(App& app, const std::string& key, std::string text);
void select_unavailability_driver(App& app, std::uint64_t index);
[[nodiscard]] Task save_unavailability(App& app, const SaveUnavailability& m);
[[nodiscard]] Task delete_unavailability(App& app, const Uuid& id);

// Requests and exchanges.
[[nodiscard]] Task decide_leave_request(App& app, const DecideLeaveRequest& m);
[[nodiscard]] Task decide_exchange(App& app, const DecideExchange& m);

// Messages to drivers.
[[nodiscard]] Task send_driver_message(App& app, const SendDriverMessage& m);
[[nodiscard]] Task delete_driver_message(App& app, const Uuid& id);

// Segment chains.
void select_segment_chain(App& app, const std::optional<Uuid>& id);
/// After a reload of the chains: the open chain's fields the user did not edit show it.
void refill_segment_chain(App& app);
void chain_field(App& app, const std::string& key, std::string text);
void add_chain_segment(App& app, const Uuid& segment);
void remove_chain_segment(App& app, std::uint64_t index);
[[nodiscard]] Task save_segment_chain(App& app, const SaveSegmentChain& m);
[[nodiscard]] Task delete_segment_chain(App& app, const Uuid& id);
[[nodiscard]] Task assign_segment_chain(App& app, const AssignSegmentChain& m);

/// A form's save came back (its outcome toasts and reloads): a success clears what was sent and
/// takes the new record's id; a refusal leaves the form as typed.
[[nodiscard]] Task day_form_saved(App& app, DayFormSaved& m, const Message& msg);
/// After a reload of the realised hours: the edits of rows still listed stay.
void keep_listed_actual_edits(App& app);

}  // namespace melvora::app
