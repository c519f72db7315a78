#pragma once
/// The "Roulements" and "Services agents" screens' own state beyond the fields of `ScreenState`.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/state/edited_fields.hpp"
#include "records/staff.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

/// A cell's last paint: its duty (none: a rest day), and the start number the next task had then
/// (`ReplyBook::next_token`): painted after a task started at `s` when `after > s`.
struct CellPaint {
    std::optional<Uuid> duty;
    std::uint64_t after = 0;
    friend bool operator==(const CellPaint&, const CellPaint&) = default;
};

/// What the user changed on the loaded rosters and did not save yet, by roster: a proposed grid
/// (in place of the cells as loaded), painted cells by index on top of it (a duty, or none: a rest
/// day), the name, the week count and the members (none: taken off). `painted` is each cell's
/// last paint, saved or not: a proposal that answers late lays those made since its ask on top.
struct RosterEdits {
    Edits<Uuid, std::vector<RosterCellDto>> grids;
    Edits<std::pair<Uuid, std::uint64_t>, std::optional<Uuid>> cells;
    Edits<Uuid, std::string> names;
    Edits<Uuid, std::int32_t> weeks;
    Edits<std::pair<Uuid, Uuid>, std::optional<RosterMemberDto>> members;
    std::map<std::pair<Uuid, std::uint64_t>, CellPaint> painted;

    /// The edits of `roster` as they are now, for its save.
    [[nodiscard]] SentEdits sent(const Uuid& roster) const;
    /// As `Edits::accepted` and `Edits::loaded`, for all of them (the painted cells kept when
    /// not `cells_too`).
    void accepted(const SentEdits& s, std::uint64_t from, bool cells_too = true);
    void loaded(std::uint64_t started);
    friend bool operator==(const RosterEdits&, const RosterEdits&) = default;
};

struct RostersScreenState {
    RosterEdits edits;
    /// The trip group of the crew board last chosen, and its network: reloads keep showing it.
    std::optional<Uuid> crew_pattern;
    std::optional<Uuid> crew_network;

    /// The trip group a crew board load of `network` asks for (none: the server's choice).
    [[nodiscard]] std::optional<Uuid> crew_pattern_of(const std::optional<Uuid>& network) const {
        return network && crew_network == network ? crew_pattern : std::nullopt;
    }
};

}  // namespace melvora::app
