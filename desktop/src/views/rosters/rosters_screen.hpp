#pragma once
/// The "Roulements" screen (cyclic rosters: creation, toolbar, brush, grid and side panel) and
/// the "Services agents" screen (the agent service of every trip, filtered and typed), with the
/// texts and choices they are drawn from.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

using theme::UiPalette;

[[nodiscard]] ui::Element rosters_screen_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element agent_services_screen_view(const app::App& app, const UiPalette& p);

// Rosters.

/// The side panel's width: the setting kept within the panel's range.
[[nodiscard]] float roster_panel_width(float setting);

/// At most this many duties get a brush chip.
inline constexpr std::size_t kRosterBrushChips = 28;
/// At most this many issues are listed under "ANOMALIES ({})".
inline constexpr std::size_t kRosterIssuesListed = 12;

/// "{code} ({sign on}-{sign off})".
[[nodiscard]] std::string roster_brush_label(const DutySummaryDto& d);

/// The duties by id; a later summary of one id replaces an earlier one.
using DutyIndex = std::unordered_map<Uuid, const DutySummaryDto*>;
[[nodiscard]] DutyIndex duty_index(const std::vector<DutySummaryDto>& duties);

/// What one cell shows.
struct RosterCellLook {
    enum class Kind { Missing, Empty, Rest, Duty };
    Kind kind = Kind::Missing;
    std::string main = "\u2014";
    std::string second;
    bool marked = false;  ///< an issue of the roster names this cell
};
/// The grid positions (7 × week + day) the roster's issues mark: a week from 0, a day from 0 to 6.
using IssueCells = std::unordered_set<std::int64_t>;
[[nodiscard]] IssueCells issue_cells(const RosterDto& r);
[[nodiscard]] RosterCellLook roster_cell_look(const RosterDto& r, std::size_t index, const DutyIndex& duties,
                                              const IssueCells& issues);
[[nodiscard]] RosterCellLook roster_cell_look(const RosterDto& r, std::size_t index, const DutyIndex& duties);

/// "Sem. {} ↻" with the member's start week counted from 1.
[[nodiscard]] std::string roster_member_week_label(const RosterMemberDto& m);

/// The drivers offered by "+ Affecter un conducteur…": active and not yet in the roster, with
/// the id each option stands for.
struct DriverOptions {
    std::vector<std::string> labels;
    std::vector<Uuid> ids;
};
[[nodiscard]] DriverOptions roster_driver_options(const std::vector<Driver>& drivers, const RosterDto& r);

// Agent services.

/// The agent service a row shows: the text typed since the load, else the stored one.
[[nodiscard]] std::string crew_effective_service(const app::App& app, const CrewTripDto& row);

/// One walk over the board's rows: each call of `crew_trip_filter_next` returns the next row
/// that matches the query, or none at the end.
struct CrewTripFilter {
    const app::App* app = nullptr;
    std::vector<CrewTripDto>::const_iterator at;
    std::vector<CrewTripDto>::const_iterator end;
    std::string query;  ///< trimmed and lower-cased
};
/// The walk of the loaded board for `App.list_search`; the board must be loaded.
[[nodiscard]] CrewTripFilter crew_trip_filter(const app::App& app);
[[nodiscard]] const CrewTripDto* crew_trip_filter_next(CrewTripFilter& f);
/// Every matching row, in the board's order.
[[nodiscard]] std::vector<const CrewTripDto*> filtered_crew_trips(const app::App& app);

}  // namespace melvora::views
