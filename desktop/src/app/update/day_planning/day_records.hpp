#pragma once
/// The records the writes of the day planning carry, and what their acceptance makes the loaded
/// day plan.

#include <string>

#include "api/endpoints/operations.hpp"
#include "app/state/edited_fields.hpp"
#include "app/runtime/reply_context.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

struct App;
struct Message;

/// The day's plan as a whole: a write whose result only the server knows (an automatic
/// assignment, a PTA applied) holds the writes of every item of the day until the plan is read.
[[nodiscard]] std::string plan_record(const Date& day);
/// One item of the day's plan: its drops, "Affecter", the panel's save and reset.
[[nodiscard]] std::string item_record(const Date& day, const Uuid& item);

/// An accepted override of `item` (the record `record`, built on `base`): the loaded plan holds
/// what it sent at once (the panel, when it shows the item, over the fields the user did not edit).
[[nodiscard]] Confirm override_confirmed(const Uuid& item, std::string record, CirculationDto base, SegmentOverrideInput sent);
/// The item's next writes wait for a read of the plan started after this one was accepted.
[[nodiscard]] Confirm plan_read_after();

/// The item panel from the item as loaded: whole, or over the fields the user did not edit.
void fill_item_panel(App& app, const CirculationDto& c, FillMode mode);

/// The id a save of a day-planning form was answered with, or null (a refusal, another reply).
[[nodiscard]] const Uuid* day_form_id(const Message& m);

}  // namespace melvora::app
