#pragma once
/// The timetable graph screen's own state beyond the fields of `ScreenState`.

#include <optional>

#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

struct GraphScreenState {
    /// Line and day of the graph last stored: another pair drops the choices made on the old one.
    std::optional<Uuid> shown_line;
    std::optional<Date> shown_day;
};

}  // namespace melvora::app
