#pragma once
/// State of the day-planning and control-station screens beyond the shared members.

#include <optional>
#include <string>

#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

struct DayScreenState {
    /// Driver and vehicle chosen in the item panel, by id.
    std::optional<Uuid> item_driver;
    std::optional<Uuid> item_vehicle;
    /// The item whose replacement candidates `item_replacements` holds.
    std::optional<Uuid> item_replacements_for;
    /// A day override (save or reset) is on its way.
    bool override_in_flight = false;
    /// The day note was typed into since it was last loaded, for this day.
    bool day_note_edited = false;
    std::optional<Date> day_note_day;
    /// The note text on its way to the server; one save at a time.
    std::optional<std::string> day_note_sending;
};

}  // namespace melvora::app
