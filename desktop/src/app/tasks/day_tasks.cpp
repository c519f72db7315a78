/*
 * Builds the background jobs of the day-planning screens and the pure functions that prepare their
 * requests and move their time window. As with the other tasks, a function returns a job owning
 * its arguments, which sends one request and turns the reply into a `Message`. Small helpers bring
 * different replies to common shapes: `as_text`, `summary_of` and `summary_or` give a text result,
 * while `form_saved` gives a form outcome with an optional id. The override builders at the end
 * turn a circulation, a drop or the panel's values into the body that `task_save_segment_override`
 * sends. They differ in which existing values they carry over, so they are not interchangeable.
 */
#include "app/tasks/day_tasks.hpp"

#include <algorithm>

#include "api/calls.hpp"
#include "api/endpoints/paths.hpp"
#include "app/tasks/saved_reply.hpp"
#include "json/codec.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/records.hpp"
#include "app/message/results.hpp"
#include "app/tasks/task_log.hpp"
#include "records/operations_replies.hpp"
#include "records/staff.hpp"

namespace melvora::app {

namespace {

// Address of one segment's override on one day; the same segment on another day has a different
// path.
std::string segment_path(const Date& day, const Uuid& segment) {
    return "api/planning/" + day.to_string() + "/segments/" + segment.to_string();
}

// Success becomes an empty string, so a call without a reply body fits the messages and helpers
// that expect a text result.
api::ApiResult<std::string> as_text(api::ApiResult<void> r) {
    if (!r) return failure(std::move(r).error());
    return std::string{};
}

// Works for a reply type with a `message` member. The text is moved out and the rest of the reply
// is dropped.
template <class T>
api::ApiResult<std::string> summary_of(api::ApiResult<T> r) {
    if (!r) return failure(std::move(r).error());
    return std::move(r->message);
}

/// The same, or `fallback` when the server says nothing: the change is made all the same, so it
/// is told and the screen reloads.
template <class T>
api::ApiResult<std::string> summary_or(api::ApiResult<T> r, std::string fallback) {
    // A refusal passes through untouched: `fallback` replaces only a successful reply whose text
    // is empty or all whitespace. The test on `s` must come first, as a refused result has no text
    // to read.
    api::ApiResult<std::string> s = summary_of(std::move(r));
    if (s && trim_unicode_whitespace(*s).empty()) return fallback;
    return s;
}

// 28 hours in seconds, the upper end of the planning window, so that times after midnight continue
// the same axis.
constexpr float kMaxSeconds = 100800.0f;

/// Body of the assignment of a whole chain.
struct ChainAssignBody {
    // Filled by position, driver first and vehicle second. Both have the same type, so swapping
    // them would compile without a warning.
    std::optional<Uuid> driverId;
    std::optional<Uuid> vehicleId;

    static constexpr std::string_view json_name = "ChainAssignBody";
    template <class S = ChainAssignBody>
    static constexpr auto json_fields() {
        return json::Fields{json::field("driverId", &S::driverId), json::field("vehicleId", &S::vehicleId)};
    }
};

/// A form's save result: the reply's id when it has one, else the id sent.
template <class T>
Message form_saved(DayForm form, std::string text, api::ApiResult<T> r, std::optional<Uuid> sent = std::nullopt) {
    // On refusal the id in `sent` is not reported; the message carries the error in its place.
    if (!r) return DayFormSaved{form, std::move(text), failure(std::move(r).error())};
    // Checked at compile time, so replies without an `id`, such as a list of rows or plain text,
    // can use this helper too. A nil id in the reply counts as absent and leaves `sent` as it was.
    if constexpr (requires(const T& t) { t.id; }) {
        if (!r->id.is_nil()) sent = r->id;
    }
    return DayFormSaved{form, std::move(text), sent};
}

/// One create or replace of a record of the day screens; the reply must read as the record.
template <class T>
WriteJob save_day_record(const char* name, Client c, std::string resource, T record, bool existing, DayForm form,
                         std::string text) {
    return write_job(name, [c = std::move(c), resource = std::move(resource), record = std::move(record), existing, form,
                            text = std::move(text)]() -> Message {
        // `existing` picks between replacing the record at its own address and posting it to the
        // collection. The record's id is also handed to `form_saved`, so it is still reported when
        // the reply has a nil one.
        auto reply = existing ? api::put_json<T>(*c, "api/" + resource + "/" + record.id.to_string(), record)
                              : api::post_json<T>(*c, "api/" + resource, record);
        return form_saved(form, text, std::move(reply), record.id);
    });
}

/// Body of the day-note save.
struct DayNoteBody {
    std::string summary;

    static constexpr std::string_view json_name = "DayNoteBody";
    template <class S = DayNoteBody>
    static constexpr auto json_fields() {
        return json::Fields{json::field("summary", &S::summary)};
    }
};

}  // namespace

Task task_load_replacements(Client c, Date day, Uuid segment) {
    return job("task_load_replacements", [c = std::move(c), day, segment]() -> Message {
        return ReplacementsLoaded{segment, api::api_get_replacements(*c, day, segment)};
    });
}

// Sends the same request as `task_load_replacements`; only the message type differs, and that
// decides which part of the screen receives the list.
Task task_load_item_replacements(Client c, Date day, Uuid segment) {
    return job("task_load_item_replacements", [c = std::move(c), day, segment]() -> Message {
        return ItemReplacementsLoaded{segment, api::api_get_replacements(*c, day, segment)};
    });
}

WriteJob task_save_segment_override(Client c, Date day, Uuid segment, SegmentOverrideInput body, bool from_panel) {
    return write_job("task_save_segment_override",
               [c = std::move(c), day, segment, body = std::move(body), from_panel]() -> Message {
                   // `from_panel` is not sent to the server. It returns with the outcome so that
                   // the receiver knows where the save was started.
                   return PlanningSegmentSaved{as_text(api::api_save_segment_override(*c, day, segment, body)), from_panel};
               });
}

WriteJob task_reset_segment_override(Client c, Date day, Uuid segment) {
    return write_job("task_reset_segment_override", [c = std::move(c), day, segment]() -> Message {
        // A reset has no caller's flag to pass on and is reported as coming from the panel.
        return PlanningSegmentSaved{as_text(api::send_no_content(*c, "DELETE", segment_path(day, segment))), true};
    });
}

WriteJob task_auto_assign_drivers(Client c, Date day) {
    return write_job("task_auto_assign_drivers", [c = std::move(c), day]() -> Message {
        return AutoAssignDone{
            summary_of(api::post_empty<DriverAutoAssignDto>(*c, "api/planning/" + day.to_string() + "/drivers/auto"))};
    });
}

WriteJob task_auto_assign_vehicles(Client c, Date day, std::string strategy) {
    std::string path = "api/planning/" + day.to_string() + "/vehicles/auto";
    // The path is completed before the job is built, while `strategy`, which `s` points into, is
    // still alive. A blank strategy leaves the parameter out; " Economic " gives
    // "?strategy=Economic". Other characters are escaped, as this is free text going into a query.
    const std::string_view s = trim_unicode_whitespace(strategy);
    if (!s.empty()) path += "?strategy=" + api::percent_encode(s);
    return write_job("task_auto_assign_vehicles", [c = std::move(c), path = std::move(path)]() -> Message {
        return AutoAssignDone{summary_of(api::post_empty<VehicleAutoAssignDto>(*c, path))};
    });
}

WriteJob task_save_day_note(Client c, Date day, std::string summary) {
    return write_job("task_save_day_note", [c = std::move(c), day, summary = std::move(summary)]() -> Message {
        // Read as an optional because a successful reply may hold no note. In that case a
        // default-built note is reported, so the receiver gets a note on each success.
        auto r = api::put_json<std::optional<OperationalDayNoteDto>>(*c, "api/planning/" + day.to_string() + "/day-note",
                                                                     DayNoteBody{summary});
        if (!r) return DayNoteSaved{failure(std::move(r).error())};
        return DayNoteSaved{r->value_or(OperationalDayNoteDto{})};
    });
}

WriteJob task_apply_pta(Client c, Uuid plan, Date day) {
    return write_job("task_apply_pta", [c = std::move(c), plan, day]() -> Message {
        return TaskDone{summary_or(api::api_post_pta(*c, "api/pta/" + plan.to_string() + "/apply?date=" + day.to_string()),
                                   "PTA appliqué sur la journée")};
    });
}

// Addressed by the day alone: the caller does not have to know which plan was applied.
WriteJob task_revert_pta(Client c, Date day) {
    return write_job("task_revert_pta", [c = std::move(c), day]() -> Message {
        return TaskDone{summary_or(api::api_post_pta(*c, "api/planning/" + day.to_string() + "/pta/revert"),
                                   "PTA annulé sur la journée")};
    });
}

WriteJob task_save_pta(Client c, std::optional<Uuid> plan, Uuid network, AdaptedTransportPlanInput body) {
    // The presence of `plan` decides between update and creation, and also the name under which
    // the job is started.
    return write_job(plan ? "task_save_pta" : "task_create_pta", [c = std::move(c), plan, network, body = std::move(body)]() -> Message {
        // An update is addressed by the plan itself and does not use `network`. It passes `plan`
        // on as the id to report if the reply has none; a creation has no such id and relies on
        // the reply.
        if (plan)
            return form_saved(DayForm::Pta, "Plan de transport adapté (PTA) mis à jour",
                              api::put_json<AdaptedTransportPlanDto>(*c, "api/pta/" + plan->to_string(), body), plan);
        return form_saved(DayForm::Pta, "Plan de transport adapté (PTA) créé",
                          api::post_json<AdaptedTransportPlanDto>(*c, "api/networks/" + network.to_string() + "/pta", body));
    });
}

WriteJob task_save_actuals(Client c, Date day, std::vector<ActualRowInput> rows) {
    return write_job("task_save_actuals", [c = std::move(c), day, rows = std::move(rows)]() -> Message {
        // The reply is a list of rows, so there is no id to pick up and the form is reported as
        // saved without one.
        return form_saved(DayForm::Actuals, "Réalisé du jour enregistré",
                          api::put_json<std::vector<ActualRowDto>>(*c, "api/planning/" + day.to_string() + "/actuals", rows));
    });
}

WriteJob task_save_unavailability(Client c, Unavailability record) {
    return write_job("task_save_unavailability", [c = std::move(c), record = std::move(record)]() -> Message {
        return form_saved(DayForm::Unavailability, "Indisponibilité ajoutée",
                          api::post_json<Unavailability>(*c, "api/unavailabilities", record));
    });
}

WriteJob task_decide_leave_request(Client c, Uuid id, bool accept) {
    return write_job("task_decide_leave_request", [c = std::move(c), id, accept]() -> Message {
        // The decision is sent with its second value left empty. The reply must read as a leave
        // request for the call to succeed, though its content is not used; the text shown depends
        // on `accept` alone.
        auto r = api::post_json<LeaveRequestDto>(*c, "api/leave-requests/" + id.to_string() + "/decision",
                                                 DecisionInput{accept, std::nullopt});
        if (!r) return TaskDone{failure(std::move(r).error())};
        return TaskDone{std::string(accept ? "Demande acceptée" : "Demande refusée")};
    });
}

WriteJob task_decide_exchange(Client c, Uuid id, bool accept) {
    return write_job("task_decide_exchange", [c = std::move(c), id, accept]() -> Message {
        auto r = api::post_json<DutyExchangeDto>(*c, "api/exchanges/" + id.to_string() + "/decision",
                                                 DecisionInput{accept, std::nullopt});
        if (!r) return TaskDone{failure(std::move(r).error())};
        return TaskDone{std::string(accept ? "Échange validé" : "Échange refusé")};
    });
}

WriteJob task_send_driver_message(Client c, DriverMessageInput body) {
    return write_job("task_send_driver_message", [c = std::move(c), body = std::move(body)]() -> Message {
        // `as_text` gives the reply a value type that `form_saved` accepts; being plain text, it
        // yields no id.
        return form_saved(DayForm::DriverMessage, "Message envoyé", as_text(api::api_send_driver_message(*c, body)));
    });
}

WriteJob task_save_incident(Client c, Incident record, bool existing) {
    return write_job("task_save_incident", [c = std::move(c), record = std::move(record), existing]() -> Message {
        // Both branches return the same result type, so the refusal and the id are handled once
        // for creation and replacement.
        auto reply = existing ? api::send_record(*c, "PUT", "api/incidents/" + record.id.to_string(), record)
                              : api::send_record(*c, "POST", "api/incidents", record);
        if (!reply) return RecordSaved{"incidents", "Incident enregistré", failure(std::move(reply).error())};
        // A server that leaves the id out of its reply keeps the one sent.
        const Uuid id = reply->id.is_nil() ? record.id : reply->id;
        // `id` was copied out beforehand because the reply is moved into `saved_reply` here. The
        // receiver gets the record as the server returned it, along with the id.
        return RecordSaved{"incidents", "Incident enregistré", id, saved_reply(std::move(*reply))};
    });
}

WriteJob task_save_segment_chain(Client c, SegmentChain record, bool existing) {
    return save_day_record("task_save_segment_chain", std::move(c), "segment-chains", std::move(record), existing,
                           DayForm::Chain, "Enchaînement enregistré");
}

// Driver and vehicle travel together in one request, and an absent one is sent as an empty value
// in the body, not as a separate call.
WriteJob task_assign_segment_chain(Client c, Uuid chain, std::optional<Uuid> driver, std::optional<Uuid> vehicle) {
    return write_job("task_assign_segment_chain", [c = std::move(c), chain, driver, vehicle]() -> Message {
        auto r = api::send_json_no_content(*c, "POST", "api/segment-chains/" + chain.to_string() + "/assign",
                                           ChainAssignBody{driver, vehicle});
        if (!r) return TaskDone{failure(std::move(r).error())};
        return TaskDone{std::string("Conducteur et véhicule affectés à tout l'enchaînement")};
    });
}

// Keeps the time under the anchor at the same relative place. For 28800 .. 72000, factor 0.5 and
// anchor 39600: the span goes from 43200 to 21600, the anchor sits at a quarter, and the result is
// 34200 .. 55800.
PlanningWindow planning_zoom_at(PlanningWindow w, float factor, float anchor) {
    const float span = std::max(w.second - w.first, 1800.0f);
    const float next = std::min(std::max(factor * span, 3600.0f), kMaxSeconds);
    const float r = std::clamp((anchor - w.first) / span, 0.0f, 1.0f);
    // The start is limited so that the whole span fits, which shifts the window at an edge instead
    // of cutting it. The floor of 0 on the upper bound keeps the range valid, as `std::clamp`
    // requires the lower bound not to exceed the upper one.
    const float start = std::clamp(anchor - r * next, 0.0f, std::max(kMaxSeconds - next, 0.0f));
    return {start, start + next};
}

// Here the ends are cut separately, so the span can shrink at an edge: 0 .. 21600 with factor 2
// gives a half-span of 21600 around 10800, and so 0 .. 32400. The largest half-span, 50400, is
// half of the 28-hour axis.
PlanningWindow planning_zoom_centre(PlanningWindow w, float factor) {
    const float centre = (w.first + w.second) / 2;
    const float half = std::clamp((w.second - w.first) / 2 * factor, 1800.0f, 50400.0f);
    return {std::max(centre - half, 0.0f), std::min(centre + half, kMaxSeconds)};
}

// Limiting the start before deriving the end keeps the span unchanged when the move reaches an
// edge.
PlanningWindow planning_pan(PlanningWindow w, float shift) {
    const float span = w.second - w.first;
    const float start = std::clamp(w.first + shift, 0.0f, std::max(kMaxSeconds - span, 0.0f));
    return {start, start + span};
}

// The first five circulations, in plan order, that still need a driver: those already driven,
// cancelled or given to a subcontractor are skipped and do not count towards the five.
std::vector<Uuid> replacement_targets(const DayPlanDto& plan) {
    std::vector<Uuid> out;
    for (const auto& c : plan.circulations) {
        if (out.size() == 5) break;
        if (c.driverId || c.cancelled || c.subcontractorId) continue;
        out.push_back(c.segmentId);
    }
    return out;
}

// Returns a pointer into `plan`, or null when the segment is not there. It is valid only as long
// as the plan's list is left unchanged.
const CirculationDto* find_circulation(const DayPlanDto& plan, const Uuid& segment) {
    auto it = std::find_if(plan.circulations.begin(), plan.circulations.end(),
                           [&](const CirculationDto& c) { return c.segmentId == segment; });
    return it == plan.circulations.end() ? nullptr : &*it;
}

// Copies the circulation's current values, so a caller can change one field and send the others
// back as they were.
SegmentOverrideInput override_of(const CirculationDto& c) {
    SegmentOverrideInput in;
    in.driverId = c.driverId;
    in.vehicleId = c.vehicleId;
    in.cancelled = c.cancelled;
    in.notes = c.notes;
    in.subcontractorId = c.subcontractorId;
    in.subcontractPrice = c.subcontractPrice;
    // The override expects a named reason, so an empty one is written as "None".
    in.cancellationReason = c.cancellationReason.empty() ? "None" : c.cancellationReason;
    in.billableIfCancelled = c.billableIfCancelled;
    in.paidIfCancelled = c.paidIfCancelled;
    return in;
}

// Starts from a blank override, not from `override_of`: only the vehicle and the notes are kept.
// Cancellation and subcontracting fall back to their defaults when a driver is assigned this way.
SegmentOverrideInput assign_driver_body(const CirculationDto& c, const Uuid& driver) {
    SegmentOverrideInput in;
    in.driverId = driver;
    in.vehicleId = c.vehicleId;
    in.notes = c.notes;
    return in;
}

// Changes only the resource the board's lanes stand for: the vehicle in `ByVehicle` mode, the
// driver in any other. An empty `lane` clears that resource, and the remaining values stay as they
// were.
SegmentOverrideInput drop_body(const CirculationDto& c, PlanningBoardMode mode, const std::optional<Uuid>& lane) {
    SegmentOverrideInput in = override_of(c);
    (mode == PlanningBoardMode::ByVehicle ? in.vehicleId : in.driverId) = lane;
    return in;
}

SegmentOverrideInput panel_body(const DayPlanDto& plan, const ItemPanelValues& v) {
    // An id missing from the plan's own list becomes empty, so a selection left over from another
    // day's plan is not sent.
    auto listed = [](const std::vector<PlanResourceDto>& list, const std::optional<Uuid>& id) -> std::optional<Uuid> {
        if (!id) return std::nullopt;
        const bool found = std::any_of(list.begin(), list.end(), [&](const PlanResourceDto& r) { return r.id == *id; });
        return found ? id : std::nullopt;
    };
    SegmentOverrideInput in;
    in.driverId = listed(plan.drivers, v.driver);
    in.vehicleId = listed(plan.vehicles, v.vehicle);
    in.cancelled = v.cancelled;
    // Notes made only of whitespace are left out, and others are sent trimmed.
    const std::string_view notes = trim_unicode_whitespace(v.notes);
    if (!notes.empty()) in.notes = std::string(notes);
    // Keeps reason and flag consistent: "None" whenever the circulation runs, whatever the panel
    // still holds, and "Other" when it is cancelled without a chosen reason.
    in.cancellationReason = !v.cancelled ? "None" : (v.reason == "None" || v.reason.empty() ? "Other" : v.reason);
    in.billableIfCancelled = v.billable;
    in.paidIfCancelled = v.paid;
    // Unlike the driver and the vehicle, the subcontractor is passed on without being looked up in
    // the plan.
    in.subcontractorId = v.subcontractor;
    in.subcontractPrice = v.subcontract_price;
    return in;
}

}  // namespace melvora::app
