// The records the day planning's writes carry, and what their acceptance makes the day plan.
#include "app/update/day_planning/day_records.hpp"

#include <algorithm>
#include <any>

#include "app/message/day_planning.hpp"
#include "app/state/app.hpp"
#include "app/state/day_state.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "util/dates.hpp"

namespace melvora::app {

// The item keys below start with this text, and plan_read_after compares whole keys, so both must
// be built here and not by hand.
std::string plan_record(const Date& day) { return "day:" + day.to_string(); }

std::string item_record(const Date& day, const Uuid& item) { return plan_record(day) + "/item:" + item.to_string(); }

// Whole drops the edit marks before Refill is built on them, so marks left from the item shown
// before cannot hold back a field of the new one. KeepEdits hands Refill the marks as they stand.
void fill_item_panel(App& app, const CirculationDto& c, FillMode mode) {
    auto& day = *app.day_screen;
    if (mode == FillMode::Whole) app.item_edited = EditedFields{};
    const Refill put(app.item_edited);
    put("driver", day.item_driver, c.driverId);
    put("vehicle", day.item_vehicle, c.vehicleId);
    put("notes", app.item_notes, c.notes.value_or(""));
    put("cancelled", app.item_cancelled, c.cancelled);
    put("reason", app.item_reason, c.cancellationReason);
    put("billable", app.item_billable, c.billableIfCancelled);
    put("paid", app.item_paid, c.paidIfCancelled);
}

namespace {

/// The item as the override `sent` makes it; true when its subcontractor changed (its label, the
/// plan's, is cleared).
bool take_override(CirculationDto& c, const SegmentOverrideInput& sent) {
    // Compared before the ids are copied below: afterwards they would be equal and a stale label
    // would stay.
    const bool other = c.subcontractorId != sent.subcontractorId;
    if (other) c.subcontractor.reset();
    c.driverId = sent.driverId;
    c.vehicleId = sent.vehicleId;
    c.cancelled = sent.cancelled;
    c.notes = sent.notes;
    c.subcontractorId = sent.subcontractorId;
    c.subcontractPrice = sent.subcontractPrice;
    c.cancellationReason = sent.cancellationReason;
    c.billableIfCancelled = sent.billableIfCancelled;
    c.paidIfCancelled = sent.paidIfCancelled;
    c.isOverride = true;
    return other;
}

}  // namespace

// Both values are taken by copy: `base` becomes the item as the accepted write leaves it and is
// kept under `record`, while `sent` is applied again to the loaded plan. That first use must come
// before `sent` is moved into the patch.
Confirm override_confirmed(const Uuid& item, std::string record, CirculationDto base, SegmentOverrideInput sent) {
    take_override(base, sent);
    Confirm confirm = Confirm::patch({Message::channel_of<DayPlanLoaded>()}, [item, sent = std::move(sent)](App& a, const Message&) {
        // With no plan loaded, or the item not in it, the patch changes nothing and answers false.
        if (!a.day_plan) return false;
        auto& items = a.day_plan->circulations;
        const auto it = std::find_if(items.begin(), items.end(), [&](const CirculationDto& c) { return c.segmentId == item; });
        if (it == items.end()) return false;
        CirculationDto& c = *it;
        // take_override stands first because it must run whatever the other conditions give. Going
        // from subcontractor A to B clears A's label, then takes B's from the plan's list, or
        // leaves it empty if B is not listed; going from A to none only clears it.
        if (take_override(c, sent) && sent.subcontractorId && a.day_plan->subcontractors)
            for (const PlanResourceDto& s : *a.day_plan->subcontractors)
                if (s.id == *sent.subcontractorId) c.subcontractor = s.label;
        // Fields edited since the send must survive this refill, hence KeepEdits.
        if (a.planning_item == item) fill_item_panel(a, c, FillMode::KeepEdits);
        return true;
    });
    return std::move(confirm).sending(std::move(record), std::move(base));
}

Confirm plan_read_after() {
    Confirm confirm = Confirm::after_read({Message::channel_of<DayPlanLoaded>()});
    // Landed while another day is shown: the plan of its own day is read for the writes waiting on
    // its items, and its items as read are their bases.
    confirm.read_again = [](App& a, const ReplyContext& write) {
        // The day comes from the write's own scope, not from the day on screen; if it does not
        // parse or there is no api, nothing is loaded.
        for (const auto& [scope, value] : write.values)
            if (scope == Scope::Day)
                if (auto day = parse_date(value); day && a.api) return a.read_under(task_load_day_plan(a.api, *day), write);
        return Task::none();
    };
    confirm.keep_bases = [](App& a, const Message& m) {
        const DayPlanLoaded* read = m.get_if<DayPlanLoaded>();
        // A failed read, or one without a day, leaves the kept bases as they are.
        if (!read || !read->result || !read->key.day) return;
        // Only items named by a waiting write are copied: with one write waiting on one item, a
        // plan of 200 items keeps one copy.
        for (const WaitingWrite& w : a.replies.waiting)
            for (const std::string& record : w.within.records)
                for (const CirculationDto& c : read->result->circulations)
                    if (record == item_record(*read->key.day, c.segmentId))
                        a.keep_copy(record, std::any(c), m.context() ? m.context()->started : 0,
                                    {Message::channel_of<DayPlanLoaded>()}, {{Scope::Day, read->key.day->to_string()}});
    };
    return confirm;
}

// Null for another message, a failed save, or a missing or nil id. The pointer leads into the
// message's result, so use it only while `m` lives.
const Uuid* day_form_id(const Message& m) {
    const auto* saved = m.get_if<DayFormSaved>();
    return saved && saved->result && *saved->result && !(*saved->result)->is_nil() ? &**saved->result : nullptr;
}

}  // namespace melvora::app
