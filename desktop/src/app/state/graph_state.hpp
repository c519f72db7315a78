#pragma once
/// The timetable graph screen's own state beyond the fields of `ScreenState`.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/endpoints/scheduling.hpp"
#include "app/state/context.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

/// The regime form's save: one at a time, its button waits for the answer.
inline constexpr const char* kRegimeSave = "regimes.save";

/// A write in flight as the write registry holds it: its operation key and token.
using WriteMark = std::pair<std::string, std::uint64_t>;

struct App;
/// Whether this write is still in flight (replies.cpp).
[[nodiscard]] bool still_out(const App& app, const WriteMark& w);

/// An undo asked while edits that file an undo entry were on their way: it runs once they all
/// answered, so it takes back the newest edit and not the one before it.
struct UndoAfterEdits {
    std::vector<WriteMark> edits;
    /// Why nothing is undone once they answered (one was refused, or filed no entry); empty: undo.
    std::string nothing{};
};

/// The timetable grid's columns as last worked out, with what they were worked out from: the
/// graph's revision, its trips and the direction shown.
struct GridColumnsCache {
    std::uint64_t revision = 0;
    const GraphTripDto* trips = nullptr;
    std::size_t trip_count = 0;
    std::int32_t direction = -1;
    std::size_t outbound = 0;
    std::shared_ptr<const std::vector<const GraphTripDto*>> shown;
};

struct GraphScreenState {
    /// Line and day of the graph last stored: another pair drops the choices made on the old one.
    std::optional<Uuid> shown_line;
    std::optional<Date> shown_day;
    /// The trip the sheet was filled for: its texts are that trip's, whatever the selection became.
    std::optional<Uuid> sheet_trip;
    /// The undo asked while edits were out, for the graph it was asked on.
    Scoped<std::optional<UndoAfterEdits>, Scope::Network | Scope::GraphLine | Scope::Day> undo_after;
    /// Bumped whenever the update step stores a graph: what is derived from the graph goes with it.
    std::uint64_t graph_revision = 0;
    /// Worked out by the grid's view from the graph shown, again on another revision (hence mutable).
    mutable GridColumnsCache grid_columns;
    /// What the costing boards are read for: the network and the working day, whatever the year
    /// or the line shown.
    static constexpr Scope kCostingBoardScopes = Scope::Network | Scope::Day;
    /// The whole network's boards of the annual costing, apart from the filtered boards of the
    /// block and duty screens.
    Scoped<std::optional<BlockBoardDto>, kCostingBoardScopes> costing_blocks;
    Scoped<std::optional<DutyBoardDto>, kCostingBoardScopes> costing_duties;
};

}  // namespace melvora::app
