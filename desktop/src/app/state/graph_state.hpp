#pragma once
/// The timetable graph screen's own state beyond the fields of `ScreenState`.

#include <optional>
#include <string>

#include "api/endpoints/scheduling.hpp"
#include "app/state/context.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

/// The regime form's save: one at a time, its button waits for the answer.
inline constexpr const char* kRegimeSave = "regimes.save";

struct GraphScreenState {
    /// Line and day of the graph last stored: another pair drops the choices made on the old one.
    std::optional<Uuid> shown_line;
    std::optional<Date> shown_day;
    /// The whole network's boards of the annual costing, apart from the filtered boards of the
    /// block and duty screens.
    Scoped<std::optional<BlockBoardDto>, Scope::Network | Scope::Day> costing_blocks;
    Scoped<std::optional<DutyBoardDto>, Scope::Network | Scope::Day> costing_duties;
};

}  // namespace melvora::app
