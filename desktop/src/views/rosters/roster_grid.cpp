// "Roulements": the brush bar and the cyclic grid of the current roster, and the texts they show.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/message/rosters.hpp"
#include "app/update/rosters/roster_rules.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "ui/widgets/lazy_list.hpp"
#include "views/common/blocks.hpp"
#include "views/rosters/roster_parts.hpp"
#include "views/rosters/rosters_screen.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

// The label is built whole, however long the duty's code; the chip that shows it in the brush bar
// does the cutting.
std::string roster_brush_label(const DutySummaryDto& d) {
    return d.code + " (" + text::format_hhmm(d.signOn) + "-" + text::format_hhmm(d.signOff) + ")";
}

// The index stores pointers into `duties`, not copies. The vector must outlive the index and must
// not gain, lose or reallocate elements while the index is in use.
DutyIndex duty_index(const std::vector<DutySummaryDto>& duties) {
    DutyIndex index;
    for (const auto& d : duties) index[d.id] = &d;
    return index;
}

// Week 2, day 3 gives 2 × 7 + 3 = 17. An issue with a negative week or a day outside 0 to 6 marks
// no cell but still appears in the side panel's list. Several issues on one cell collapse into one
// entry, and the week is widened to 64 bits before the multiplication so that a large week cannot
// overflow.
IssueCells issue_cells(const RosterDto& r) {
    IssueCells cells;
    for (const auto& issue : r.issues)
        if (issue.week >= 0 && issue.day >= 0 && issue.day < 7)
            cells.insert(std::int64_t{issue.week} * 7 + issue.day);
    return cells;
}

// This form rebuilds the issue set at each call, which suits a single cell. `week_row` uses the
// other overload with a set built once for the whole grid.
RosterCellLook roster_cell_look(const RosterDto& r, std::size_t index, const DutyIndex& duties) {
    return roster_cell_look(r, index, duties, issue_cells(r));
}

RosterCellLook roster_cell_look(const RosterDto& r, std::size_t index, const DutyIndex& duties,
                                const IssueCells& issues) {
    RosterCellLook look;
    // Set before the range check, so an issue on a position the roster has no cell for is still
    // marked.
    look.marked = issues.contains(static_cast<std::int64_t>(index));
    // Past the last cell the defaults stand: kind Missing and a dash as the main text.
    if (index >= r.cells.size()) return look;
    const RosterCellDto& c = r.cells[index];
    // Rest is tested first, so a cell that is both a rest and carries a duty id shows "REPOS".
    if (c.rest) {
        look.kind = RosterCellLook::Kind::Rest;
        look.main = "REPOS";
    } else if (c.dutyId) {
        look.kind = RosterCellLook::Kind::Duty;
        // A duty id absent from the index keeps the kind Duty, with the default dash and an empty
        // second line.
        if (auto it = duties.find(*c.dutyId); it != duties.end()) {
            look.main = it->second->code;
            look.second = text::format_hhmm(it->second->signOn);
        }
    } else {
        // The text stays the same dash as for a missing cell; only the kind tells the two apart.
        look.kind = RosterCellLook::Kind::Empty;
    }
    return look;
}

// An empty brush means rest, so there is no state without a brush: the "Repos" chip is on exactly
// when no duty id is held.
Element roster_brush_bar(const app::App& app, const UiPalette& p) {
    auto chip = [&](std::string label, Padding pad, bool on, std::optional<Uuid> brush) {
        // One line at most 160 wide, whatever the code the server sent.
        return button(container(block_text(std::move(label), 11, on ? p.accent : p.text_muted).one_line()).max_width(160))
            .padding(pad)
            .style(theme::toggle_button_style(p, on))
            .on_press(Message{app::SelectRosterBrush{brush}});
    };
    Row chips = row().spacing(6).align_y(Alignment::Center);
    chips.push(chip("Pinceau : Repos", Padding(5, 10), !app.read(app.roster_brush), std::nullopt));
    // With 40 duties the first 28 get a chip, in the order of the summaries. If the current brush
    // is a duty beyond them, no chip appears on.
    const std::size_t n = std::min(app.duty_summaries.size(), kRosterBrushChips);
    for (std::size_t i = 0; i < n; ++i) {
        const DutySummaryDto& d = app.duty_summaries[i];
        // An empty brush compares unequal to any id, so the duty chips are off while "Repos" is
        // on.
        chips.push(chip(roster_brush_label(d), Padding(5, 9), app.read(app.roster_brush) == d.id, d.id));
    }
    return container(container(scrollable_row(std::move(chips), p)).padding(Padding(6, 8)).width(Fill)
                         .style(theme::inset_panel_style(p)))
        .padding(Padding(8, 12))
        .width(Fill)
        .style(theme::raised_card_style(p));
}

namespace {

/// What the week rows are drawn from, owned by the grid for as long as its rows are built.
struct GridSource {
    RosterDto roster;
    std::vector<DutySummaryDto> duties;
    // Points into `duties` above. A copy of this struct would still point into the original's
    // vector, so the grid shares one instance instead of copying it.
    DutyIndex by_id;
    IssueCells issues;
};

// Serves both as the row height told to `lazy_list` and as the height of the cell buttons, which
// keeps the two equal. The week label, 38 high, fits inside.
constexpr float kWeekHeight = 42;

Element week_row(const GridSource& g, std::size_t w, const UiPalette& p) {
    Row line = row(container(block_text("Sem. " + std::to_string(w + 1), 12, p.text_muted))
                       .width(Fixed(84))
                       .height(Fixed(38))
                       .align_y(Alignment::Center))
                   .spacing(6)
                   .width(Fill)
                   .align_y(Alignment::Center);
    for (std::size_t d = 0; d < 7; ++d) {
        // Cells lie week after week in one flat list: the third week (w = 2) on Thursday (d = 3)
        // is index 17. The same index looks up the cell and goes out in the paint message.
        const std::size_t index = w * 7 + d;
        const RosterCellLook look = roster_cell_look(g.roster, index, g.by_id, g.issues);
        Color main = p.text_muted;
        // An issue's colour wins over the colour of the cell's kind; missing and empty cells keep
        // the muted one.
        if (look.marked) main = p.danger;
        else if (look.kind == RosterCellLook::Kind::Rest) main = p.text_faint;
        else if (look.kind == RosterCellLook::Kind::Duty) main = p.accent;
        // A server's code of any length stays inside its cell.
        line.push(button(column(block_text(look.main, 12, main).width(Fill).align_x(Alignment::Center).one_line(),
                                block_text(look.second, 10, p.text_faint).width(Fill).align_x(Alignment::Center).one_line())
                             .spacing(1)
                             .width(Fill)
                             .align_x(Alignment::Center))
                      .width(FillPortion(1))
                      .height(Fixed(kWeekHeight))
                      .padding(Padding(4, 4))
                      .style(theme::list_row_style(p, look.marked))
                      .on_press(Message{app::PaintRosterCell{index}}));
    }
    return line;
}

}  // namespace

Element roster_grid_panel(const app::App& app, const RosterDto& r, const UiPalette& p) {
    static const char* const kDays[] = {"Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim"};
    // The first column's width of 84 and the spacing of 6 repeat those of `week_row`, so each day
    // name stands above its cells. Change them together.
    Row header = row(container(block_text("Semaine", 11, p.text_faint)).width(Fixed(84))).spacing(6).width(Fill);
    for (const char* d : kDays)
        header.push(container(block_text(d, 11, p.text_muted)).width(FillPortion(1)).align_x(Alignment::Center));
    // Rows are built after this function has returned, when `r` may be gone: the screen passes a
    // roster held in a local variable. The row builder therefore shares ownership of copies.
    auto source = std::make_shared<GridSource>();
    source->roster = r;
    source->duties = app.duty_summaries;
    // Built from the copied summaries, and only once they are in place; assigning `duties` again
    // afterwards would leave the index pointing at freed elements.
    source->by_id = duty_index(source->duties);
    source->issues = issue_cells(r);
    // Every week of the cycle, each built as it comes into view.
    const auto count = static_cast<std::size_t>(app::shown_weeks(r));
    Element weeks = lazy_list(count, kWeekHeight, [](std::size_t w) { return ui::RowKey(static_cast<std::uint64_t>(w)); },
                              [g = std::shared_ptr<const GridSource>(std::move(source)), p](std::size_t w) {
                                  return week_row(*g, w, p);
                              })
                        .spacing(6)
                        .width(Fill);
    // Below seven cells wide enough for a duty's code and times the grid scrolls across.
    constexpr float kCell = 82;
    // Across a narrow room the weeks' scroll bar lies past the visible edge: the chevrons at the
    // top and bottom say there are more weeks.
    Element grid = column(std::move(header), scrollable_column(std::move(weeks), p).edge_cues(true).height(Fill))
                       .spacing(6)
                       .width(Fill)
                       .height(Fill);
    // The table's least width is 84 + 7 × 82 + 7 × 6 + 12 = 712: the week label, seven cells, the
    // seven gaps between those eight columns, and 12 more.
    return container(container(wide_table(std::move(grid), 84 + 7 * kCell + 7 * 6 + 12, p))
                         .padding(10)
                         .width(Fill)
                         .height(Fill)
                         .style(theme::inset_panel_style(p)))
        .padding(14)
        .width(Fill)
        .height(Fill)
        .style(theme::raised_card_style(p));
}

}  // namespace melvora::views
