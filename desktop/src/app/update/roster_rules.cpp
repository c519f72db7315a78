/*
 * Finds the roster in view and keeps its grid consistent while it is resized, painted and turned
 * into save input. The cells are one flat list, seven per week, so a change of week count must
 * resize them and bring members' start weeks back into range together.
 */
#include "app/update/roster_rules.hpp"

#include <algorithm>
#include <type_traits>

#include "app/state/app.hpp"
#include "text/trip_times.hpp"

namespace melvora::app {

namespace {

// One body serves const and mutable callers. Without a selection the first roster is taken, but a
// selected id that is not listed gives null, not the first.
template <class A>
auto* find_current(A& app) {
    using R = std::conditional_t<std::is_const_v<A>, const RosterDto, RosterDto>;
    R* none = nullptr;
    if (app.rosters.empty()) return none;
    if (!app.selected_roster_id) return &app.rosters.front();
    for (auto& r : app.rosters)
        if (r.id == *app.selected_roster_id) return &r;
    return none;
}

}  // namespace

const RosterDto* current_roster(const App& app) { return find_current(app); }
RosterDto* current_roster(App& app) { return find_current(app); }

std::int32_t effective_weeks(const RosterDto& r) { return std::max(r.weekCount, 1); }

std::optional<std::int32_t> read_week_count(std::string_view text) {
    const auto n = text::parse_trimmed_i32(trim_unicode_whitespace(text));
    if (!n) return std::nullopt;
    return std::clamp(*n, 1, 26);
}

std::int32_t euclid_mod(std::int64_t a, std::int32_t n) {
    const std::int64_t m = std::max<std::int32_t>(n, 1);
    // The second modulo makes negative results positive: for -1 and 4, -1 + 4 gives 3.
    return static_cast<std::int32_t>(((a % m) + m) % m);
}

void resize_roster_weeks(RosterDto& r, std::int32_t weeks) {
    r.weekCount = weeks;
    r.cells.resize(static_cast<std::size_t>(weeks) * 7);
    for (auto& m : r.members)
        if (m.startWeek >= weeks || m.startWeek < 0) m.startWeek = euclid_mod(m.startWeek, weeks);
}

void paint_roster_cell(RosterDto& r, std::uint64_t index, const std::optional<Uuid>& brush) {
    const std::size_t want = static_cast<std::size_t>(effective_weeks(r)) * 7;
    if (r.cells.size() < want) r.cells.resize(want);
    // With 2 weeks and 14 cells, index 14 is ignored.
    if (index >= r.cells.size()) return;
    RosterCellDto& c = r.cells[static_cast<std::size_t>(index)];
    c.dutyId = brush;
    c.rest = !brush.has_value();
}

std::vector<Uuid> proposal_pattern_ids(const std::vector<DutySummaryDto>& duties) {
    std::vector<Uuid> ids;
    ids.reserve(duties.size());
    for (const auto& d : duties) ids.push_back(d.servicePatternId);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

RosterInput roster_save_input(const RosterDto& r, const Date& fallback) {
    return RosterInput{r.networkId, r.name, r.startDate.value_or(fallback), r.weekCount, r.cells, r.members};
}

}  // namespace melvora::app
