#include "app/tasks/day_tasks.hpp"

#include <algorithm>

#include "api/calls.hpp"
#include "api/endpoints/paths.hpp"
#include "json/codec.hpp"
#include "app/message/day_planning.hpp"
#include "app/tasks/task_log.hpp"
#include "records/operations_replies.hpp"

namespace melvora::app {

namespace {

std::string segment_path(const Date& day, const Uuid& segment) {
    return "api/planning/" + day.to_string() + "/segments/" + segment.to_string();
}

api::ApiResult<std::string> as_text(api::ApiResult<void> r) {
    if (!r) return failure(std::move(r).error());
    return std::string{};
}

template <class T>
api::ApiResult<std::string> summary_of(api::ApiResult<T> r) {
    if (!r) return failure(std::move(r).error());
    return std::move(r->message);
}

constexpr float kMaxSeconds = 100800.0f;

/// Body of the day-note save.
struct DayNoteBody {
    std::string summary;

    static constexpr std::string_view json_name = "DayNoteBody";
    template <class S = DayNoteBody>
    static constexpr auto json_fields() {
        return std::tuple{json::field("summary", &S::summary)};
    }
};

}  // namespace

Task task_load_replacements(Client c, Date day, Uuid segment) {
    return job("task_load_replacements", [c = std::move(c), day, segment]() -> Message {
        return ReplacementsLoaded{segment, api::api_get_replacements(*c, day, segment)};
    });
}

Task task_load_item_replacements(Client c, Date day, Uuid segment) {
    return job("task_load_item_replacements", [c = std::move(c), day, segment]() -> Message {
        return ItemReplacementsLoaded{segment, api::api_get_replacements(*c, day, segment)};
    });
}

Task task_save_segment_override(Client c, Date day, Uuid segment, SegmentOverrideInput body) {
    return job("task_save_segment_override", [c = std::move(c), day, segment, body = std::move(body)]() -> Message {
        return PlanningSegmentSaved{as_text(api::api_save_segment_override(*c, day, segment, body))};
    });
}

Task task_reset_segment_override(Client c, Date day, Uuid segment) {
    return job("task_reset_segment_override", [c = std::move(c), day, segment]() -> Message {
        return PlanningSegmentSaved{as_text(api::send_no_content(*c, "DELETE", segment_path(day, segment)))};
    });
}

Task task_auto_assign_drivers(Client c, Date day) {
    return job("task_auto_assign_drivers", [c = std::move(c), day]() -> Message {
        return AutoAssignDone{
            summary_of(api::post_empty<DriverAutoAssignDto>(*c, "api/planning/" + day.to_string() + "/drivers/auto"))};
    });
}

Task task_auto_assign_vehicles(Client c, Date day, std::string strategy) {
    std::string path = "api/planning/" + day.to_string() + "/vehicles/auto";
    const std::string_view s = trim_unicode_whitespace(strategy);
    if (!s.empty()) path += "?strategy=" + api::percent_encode(s);
    return job("task_auto_assign_vehicles", [c = std::move(c), path = std::move(path)]() -> Message {
        return AutoAssignDone{summary_of(api::post_empty<VehicleAutoAssignDto>(*c, path))};
    });
}

Task task_save_day_note(Client c, Date day, std::string summary) {
    return job("task_save_day_note", [c = std::move(c), day, summary = std::move(summary)]() -> Message {
        auto r = api::put_json<std::optional<OperationalDayNoteDto>>(*c, "api/planning/" + day.to_string() + "/day-note",
                                                                     DayNoteBody{summary});
        if (!r) return DayNoteSaved{failure(std::move(r).error())};
        return DayNoteSaved{r->value_or(OperationalDayNoteDto{})};
    });
}

PlanningWindow planning_zoom_at(PlanningWindow w, float factor, float anchor) {
    const float span = std::max(w.second - w.first, 1800.0f);
    const float next = std::min(std::max(factor * span, 3600.0f), kMaxSeconds);
    const float r = std::clamp((anchor - w.first) / span, 0.0f, 1.0f);
    const float start = std::clamp(anchor - r * next, 0.0f, std::max(kMaxSeconds - next, 0.0f));
    return {start, start + next};
}

PlanningWindow planning_zoom_centre(PlanningWindow w, float factor) {
    const float centre = (w.first + w.second) / 2;
    const float half = std::clamp((w.second - w.first) / 2 * factor, 1800.0f, 50400.0f);
    return {std::max(centre - half, 0.0f), std::min(centre + half, kMaxSeconds)};
}

PlanningWindow planning_pan(PlanningWindow w, float shift) {
    const float span = w.second - w.first;
    const float start = std::clamp(w.first + shift, 0.0f, std::max(kMaxSeconds - span, 0.0f));
    return {start, start + span};
}

std::vector<Uuid> replacement_targets(const DayPlanDto& plan) {
    std::vector<Uuid> out;
    for (const auto& c : plan.circulations) {
        if (out.size() == 5) break;
        if (c.driverId || c.cancelled || c.subcontractorId) continue;
        out.push_back(c.segmentId);
    }
    return out;
}

const CirculationDto* find_circulation(const DayPlanDto& plan, const Uuid& segment) {
    auto it = std::find_if(plan.circulations.begin(), plan.circulations.end(),
                           [&](const CirculationDto& c) { return c.segmentId == segment; });
    return it == plan.circulations.end() ? nullptr : &*it;
}

SegmentOverrideInput override_of(const CirculationDto& c) {
    SegmentOverrideInput in;
    in.driverId = c.driverId;
    in.vehicleId = c.vehicleId;
    in.cancelled = c.cancelled;
    in.notes = c.notes;
    in.subcontractorId = c.subcontractorId;
    in.subcontractPrice = c.subcontractPrice;
    in.cancellationReason = c.cancellationReason.empty() ? "None" : c.cancellationReason;
    in.billableIfCancelled = c.billableIfCancelled;
    in.paidIfCancelled = c.paidIfCancelled;
    return in;
}

SegmentOverrideInput assign_driver_body(const CirculationDto& c, const Uuid& driver) {
    SegmentOverrideInput in;
    in.driverId = driver;
    in.vehicleId = c.vehicleId;
    in.notes = c.notes;
    return in;
}

SegmentOverrideInput drop_body(const CirculationDto& c, PlanningBoardMode mode, const std::optional<Uuid>& lane) {
    SegmentOverrideInput in = override_of(c);
    (mode == PlanningBoardMode::ByVehicle ? in.vehicleId : in.driverId) = lane;
    return in;
}

SegmentOverrideInput panel_body(const DayPlanDto& plan, const ItemPanelValues& v) {
    auto listed = [](const std::vector<PlanResourceDto>& list, const std::optional<Uuid>& id) -> std::optional<Uuid> {
        if (!id) return std::nullopt;
        const bool found = std::any_of(list.begin(), list.end(), [&](const PlanResourceDto& r) { return r.id == *id; });
        return found ? id : std::nullopt;
    };
    SegmentOverrideInput in;
    in.driverId = listed(plan.drivers, v.driver);
    in.vehicleId = listed(plan.vehicles, v.vehicle);
    in.cancelled = v.cancelled;
    const std::string_view notes = trim_unicode_whitespace(v.notes);
    if (!notes.empty()) in.notes = std::string(notes);
    in.cancellationReason = !v.cancelled ? "None" : (v.reason == "None" || v.reason.empty() ? "Other" : v.reason);
    in.billableIfCancelled = v.billable;
    in.paidIfCancelled = v.paid;
    return in;
}

}  // namespace melvora::app
