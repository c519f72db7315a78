#pragma once
/// State of the day-planning and control-station screens beyond the shared members.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "app/chrome/edited_fields.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"
#include "app/message/day_planning.hpp"
#include "app/state/loaded.hpp"

namespace melvora::app {

struct DayScreenState {
    /// Driver and vehicle chosen in the item panel, by id.
    std::optional<Uuid> item_driver;
    std::optional<Uuid> item_vehicle;
    /// The item whose replacement candidates `item_replacements` holds.
    std::optional<Uuid> item_replacements_for;
    /// The day note as typed since it was last loaded ("note"), for this day: its save's answer
    /// settles only the typing it sent.
    EditedFields day_note_edits;
    std::optional<Date> day_note_day;

    /// Driver chosen in the unavailability form, by id.
    std::optional<Uuid> unavailability_driver;

    /// Incident form: the ids and the flag beside its texts (`App.incident_form`).
    std::optional<Uuid> incident_driver;
    std::optional<Uuid> incident_vehicle;
    bool incident_closed = false;
    /// The write keys (`day_item_op`) of the items changed on the board (a drop, an assignment)
    /// whose change the day plan does not show yet: the item panel's save waits for it, lest it send the old values.
    AwaitingRead<std::string> awaiting_reload;
};

}  // namespace melvora::app
