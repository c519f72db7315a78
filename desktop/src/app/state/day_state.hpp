#pragma once
/// State of the day-planning and control-station screens beyond the shared members.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "app/state/edited_fields.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"
#include "app/message/day_planning.hpp"

namespace melvora::app {

/// The form of one incident of the operations log ("Main courante").
struct IncidentForm {
    std::string kind = "Delay";  ///< an incident kind's name
    std::string time = "08:00";
    std::string delay;
    std::string desc;
    std::string answer;
    std::optional<Uuid> driver;
    std::optional<Uuid> vehicle;
    bool closed = false;
    std::optional<Uuid> editing_id;
    EditedFields edited{};
};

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

    IncidentForm incident_form;
};

}  // namespace melvora::app
