#pragma once
/// The rules the roster screen and its update arms share: which roster is current, the week
/// count read from a text, resizing and painting a grid, the user's changes on top of the
/// loaded rosters, the proposal's regimes, and the body of a roster save.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/endpoints/scheduling.hpp"
#include "app/state/rosters_state.hpp"
#include "bodies/scheduling_bodies.hpp"
#include "records/staff.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

struct App;

/// The selected roster as loaded when it is listed, the first one while nothing is selected,
/// else none.
[[nodiscard]] const RosterDto* current_roster(const App& app);

/// The loaded roster with the user's changes on top: what the screen shows and a save sends.
[[nodiscard]] RosterDto merged_roster(const RosterDto& loaded, const RosterEdits& edits);
/// `merged_roster` of the current roster.
[[nodiscard]] std::optional<RosterDto> shown_roster(const App& app);

/// The weeks of a roster's cycle, which members' start weeks turn in: its count, at least 1.
[[nodiscard]] std::int32_t effective_weeks(const RosterDto& r);
/// The weeks a roster is drawn and painted with: its count within the bounds of its field.
[[nodiscard]] std::int32_t shown_weeks(const RosterDto& r);

/// The text trimmed and read as a signed 32-bit integer, kept within 1..26; none when it does
/// not read.
[[nodiscard]] std::optional<std::int32_t> read_week_count(std::string_view text);

/// `a` modulo `n` (n ≥ 1), always within 0..n−1.
[[nodiscard]] std::int32_t euclid_mod(std::int64_t a, std::int32_t n);

/// New week count: the cells cut or extended to weeks × 7, members past the end brought back
/// into the cycle.
void resize_roster_weeks(RosterDto& r, std::int32_t weeks);

/// Paints cell `index` with the brush (none: a rest day), first growing a short grid to its
/// weeks × 7 cells; an index past the end changes nothing more.
void paint_roster_cell(RosterDto& r, std::uint64_t index, const std::optional<Uuid>& brush);

/// The regimes of the duties, in ascending byte order, each once.
[[nodiscard]] std::vector<Uuid> proposal_pattern_ids(const std::vector<DutySummaryDto>& duties);

/// The session ends: a member change of a roster whose save is still on its way is sent by no
/// answer of this session; it is taken back, the roster shows the server's drivers at the next
/// load, and a warning names it.
void forget_unconfirmed_members(App& app);

/// The save body of a roster as held, with `fallback` as its start date when it has none.
[[nodiscard]] RosterInput roster_save_input(const RosterDto& r, const Date& fallback);

}  // namespace melvora::app
