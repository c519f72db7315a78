/*
 * Lays the user's unsaved changes over a roster as loaded, without altering the loaded copy.
 * Changes live apart by kind (name, week count, proposed grid, cells, members), and merged_roster
 * applies them to a copy in a fixed order. A save notes which changes it carries through sent,
 * then accepted or loaded reports back to each kind. If the session ends, member changes of a save
 * still out are dropped and the user is told.
 */
#include "app/update/rosters/roster_rules.hpp"

#include <algorithm>

#include "app/message/rosters.hpp"
#include "app/state/app.hpp"
#include "app/state/rosters_state.hpp"
#include "json/codec.hpp"
#include "text/trip_times.hpp"

namespace melvora::app {

const RosterDto* current_roster(const App& app) {
    if (app.rosters.empty()) return nullptr;
    if (!app.selected_roster_id) return &app.rosters.front();
    for (const auto& r : app.rosters)
        if (r.id == *app.selected_roster_id) return &r;
    return nullptr;
}

SentEdits RosterEdits::sent(const Uuid& roster) const {
    SentEdits s;
    s.merge(grids.sent([&](const Uuid& k) { return k == roster; }));
    // Cells and members are keyed by a pair whose first part is the roster, so the filter looks at
    // that part alone.
    s.merge(cells.sent([&](const auto& k) { return k.first == roster; }));
    s.merge(names.sent([&](const Uuid& k) { return k == roster; }));
    s.merge(weeks.sent([&](const Uuid& k) { return k == roster; }));
    s.merge(members.sent([&](const auto& k) { return k.first == roster; }));
    return s;
}

void RosterEdits::accepted(const SentEdits& s, std::uint64_t from, bool cells_too) {
    grids.accepted(s, from);
    // With cells_too false the painted cells stay pending while the other kinds are settled.
    if (cells_too) cells.accepted(s, from);
    names.accepted(s, from);
    weeks.accepted(s, from);
    members.accepted(s, from);
}

void RosterEdits::loaded(std::uint64_t started) {
    grids.loaded(started);
    cells.loaded(started);
    names.loaded(started);
    weeks.loaded(started);
    members.loaded(started);
}

RosterDto merged_roster(const RosterDto& loaded, const RosterEdits& edits) {
    RosterDto r = loaded;
    if (const std::string* name = edits.names.get(r.id)) r.name = *name;
    std::vector<RosterMemberDto> members;
    members.reserve(r.members.size());
    for (auto& m : r.members) {
        // Three cases: no edit keeps the loaded member, an edit with a value replaces it, and an
        // edit holding nullopt leaves the member out.
        const auto* edit = edits.members.get({r.id, m.driverId});
        if (!edit) members.push_back(std::move(m));
        else if (*edit) members.push_back(**edit);
    }
    edits.members.each([&](const auto& key, const std::optional<RosterMemberDto>& m) {
        if (key.first != r.id || !m) return;
        // Checked against loaded, since the members of r may have been moved away. Without this
        // test an edited member already listed would appear twice.
        const bool listed = std::any_of(loaded.members.begin(), loaded.members.end(),
                                        [&](const RosterMemberDto& l) { return l.driverId == key.second; });
        if (!listed) members.push_back(*m);
    });
    r.members = std::move(members);
    // A proposed grid stands in for the cells as loaded, cell for cell and no longer.
    if (const std::vector<RosterCellDto>* grid = edits.grids.get(r.id)) r.cells = *grid;
    // After the grid and before the painted cells: resizing first lets a cell outside the
    // shortened grid be ignored instead of bringing weeks back.
    if (const std::int32_t* weeks = edits.weeks.get(r.id)) resize_roster_weeks(r, *weeks);
    edits.cells.each([&](const auto& key, const std::optional<Uuid>& duty) {
        if (key.first == r.id) paint_roster_cell(r, key.second, duty);
    });
    return r;
}

std::optional<RosterDto> shown_roster(const App& app) {
    const RosterDto* r = current_roster(app);
    if (!r) return std::nullopt;
    return merged_roster(*r, app.rosters_screen->edits);
}

std::int32_t effective_weeks(const RosterDto& r) { return std::max(r.weekCount, 1); }

// Takes the range declared for weekCount in the JSON codec, where effective_weeks sets only a
// lower limit of 1.
std::int32_t shown_weeks(const RosterDto& r) { return json::bounded<&RosterDto::weekCount>(r); }

std::optional<std::int32_t> read_week_count(std::string_view text) {
    const auto n = text::parse_trimmed_i32(trim_unicode_whitespace(text));
    if (!n) return std::nullopt;
    return std::clamp(*n, 1, 26);
}

std::int32_t euclid_mod(std::int64_t a, std::int32_t n) {
    const std::int64_t m = std::max<std::int32_t>(n, 1);
    return static_cast<std::int32_t>(((a % m) + m) % m);
}

void resize_roster_weeks(RosterDto& r, std::int32_t weeks) {
    r.weekCount = weeks;
    r.cells.resize(static_cast<std::size_t>(weeks) * 7);
    // In a roster of 4 weeks, a start week of 5 becomes 1 and one of -1 becomes 3.
    for (auto& m : r.members)
        if (m.startWeek >= weeks || m.startWeek < 0) m.startWeek = euclid_mod(m.startWeek, weeks);
}

void paint_roster_cell(RosterDto& r, std::uint64_t index, const std::optional<Uuid>& brush) {
    const std::size_t want = static_cast<std::size_t>(shown_weeks(r)) * 7;
    if (r.cells.size() < want) r.cells.resize(want);
    if (index >= r.cells.size()) return;
    RosterCellDto& c = r.cells[static_cast<std::size_t>(index)];
    c.dutyId = brush;
    c.rest = !brush.has_value();
}

std::vector<Uuid> proposal_pattern_ids(const std::vector<DutySummaryDto>& duties) {
    std::vector<Uuid> ids;
    ids.reserve(duties.size());
    for (const auto& d : duties) ids.push_back(d.servicePatternId);
    // Sorted first because std::unique removes only equal neighbours.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void forget_unconfirmed_members(App& app) {
    auto& members = app.rosters_screen->edits.members;
    std::vector<std::pair<Uuid, Uuid>> gone;
    members.each([&](const std::pair<Uuid, Uuid>& key, const auto&) {
        // Keys are collected here and dropped afterwards, so the edits do not change while they
        // are being walked through.
        if (app.writing(SaveRoster{key.first}.op())) gone.push_back(key);
    });
    std::optional<Uuid> told;
    for (const auto& key : gone) {
        members.drop(key);
        // Compares with the last roster told, so several members of one roster in a row give a
        // single toast.
        if (told == key.first) continue;
        told = key.first;
        std::string name = "ce roulement";
        for (const RosterDto& r : app.rosters)
            if (r.id == key.first) name = "« " + r.name + " »";
        app.push_toast(ToastKind::Warning,
                       "Changement des conducteurs de " + name + " non confirmé : la session a pris fin.");
    }
}

// A roster without a start date is saved with the fallback day.
RosterInput roster_save_input(const RosterDto& r, const Date& fallback) {
    return RosterInput{r.networkId, r.name, r.startDate.value_or(fallback), r.weekCount, r.cells, r.members};
}

}  // namespace melvora::app
