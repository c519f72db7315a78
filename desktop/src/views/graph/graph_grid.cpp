// The timetable grid tab: one row per stop of the axis, one column per trip.
#include "app/message/graph.hpp"
#include "app/state/graph_state.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/graph/graph_canvas.hpp"
#include "views/graph/graph_screen.hpp"

#include <algorithm>
#include <memory>

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

// Sorts each trip into one of two groups: 1 when its route is found and runs in direction 1,
// otherwise 0. A trip without a route, or with another direction value, therefore counts as
// outbound, and `timetable_grid_view` relies on this when it gets the return count by subtracting
// the outbound one from the total.
std::int32_t trip_direction(const TimeDistanceGraphDto& g, const GraphTripDto& t) {
    const GraphRouteDto* r = trip_route(g, t);
    return r && r->direction == 1 ? 1 : 0;
}

// `direction` travels unchanged in the message: 0 and 1 select one direction, while -1 is the
// "Toutes" value, which `grid_columns` does not filter on.
Element filter_button(std::string label, bool selected, std::int32_t direction, const theme::UiPalette& p) {
    return button(block_text(std::move(label), 11, p.text))
        .padding(Padding(4, 9))
        .style(theme::toggle_button_style(p, selected))
        .on_press(Message{app::SetGraphDirection{direction}});
}

/// The columns of the graph shown and the direction chosen, worked out again only when the graph
/// was stored anew, was replaced, or the direction changed.
const app::GridColumnsCache& shown_columns(const app::App& app) {
    const TimeDistanceGraphDto& g = *app.line_graph;
    const std::int32_t direction = app.graph_direction;
    // The cache is reached through a pointer held by `app`, which is why it can be rewritten here
    // although `app` itself is const.
    app::GridColumnsCache& c = app.graph_screen->grid_columns;
    const std::uint64_t revision = app.graph_screen->graph_revision;
    // All the inputs must match. The revision catches a graph stored anew, the data pointer and
    // the count catch a trip list that was replaced or resized, and an empty `shown` forces the
    // first computation.
    if (c.shown && c.revision == revision && c.trips == g.trips.data() && c.trip_count == g.trips.size() &&
        c.direction == direction)
        return c;
    c.revision = revision;
    c.trips = g.trips.data();
    c.trip_count = g.trips.size();
    c.direction = direction;
    // Counted over all the trips and not over the filtered columns, so that the numbers on the
    // filter buttons stay the same whichever direction is chosen.
    c.outbound = static_cast<std::size_t>(
        std::count_if(g.trips.begin(), g.trips.end(), [&](const GraphTripDto& t) { return trip_direction(g, t) == 0; }));
    // A new vector is made instead of refilling the old one: row builders still holding the
    // previous shared pointer keep reading a list that does not change under them.
    c.shown = std::make_shared<const std::vector<const GraphTripDto*>>(grid_columns(g, direction));
    return c;
}

}  // namespace

// Returns pointers into `g.trips`, not copies, so the result holds only while that vector is
// neither resized nor replaced. Columns run by start time, and trips with the same start keep the
// graph's order.
std::vector<const GraphTripDto*> grid_columns(const TimeDistanceGraphDto& g, std::int32_t direction) {
    std::vector<const GraphTripDto*> cols;
    for (const GraphTripDto& t : g.trips) cols.push_back(&t);
    const auto earlier = [](const GraphTripDto* a, const GraphTripDto* b) { return trip_start(*a) < trip_start(*b); };
    // Trips usually come in order: checked first, which is cheaper than sorting them again every frame.
    if (!std::is_sorted(cols.begin(), cols.end(), earlier)) std::stable_sort(cols.begin(), cols.end(), earlier);
    // Erasing keeps the sorted order of what remains. Any value other than 0 or 1, such as -1,
    // keeps every trip.
    if (direction == 0 || direction == 1)
        std::erase_if(cols, [&](const GraphTripDto* t) { return trip_direction(g, *t) != direction; });
    return cols;
}

// `stop` is a place on the graph's axis, whereas departures are stored by position along the
// trip's route, so the one is first turned into the other. With `axisIndexes` {0, 2, 5}, stop 2 is
// at position 1 and shows `departures[1]`; stop 3 is not on the route and shows a dash.
std::string grid_cell_text(const TimeDistanceGraphDto& g, const GraphTripDto& t, std::size_t stop) {
    const GraphRouteDto* r = trip_route(g, t);
    if (!r || r->axisIndexes.empty()) return "—";
    // Only the first match is used: a route that passes the same axis stop twice shows its first
    // passage.
    auto it = std::find(r->axisIndexes.begin(), r->axisIndexes.end(), stop);
    if (it == r->axisIndexes.end()) return "—";
    const auto k = static_cast<std::size_t>(it - r->axisIndexes.begin());
    // A trip may hold fewer departures than its route has stops; the places beyond them show a
    // dash too.
    if (k >= t.departures.size()) return "—";
    return text::format_hhmm(t.departures[k]);
}

// Needs a graph in `app.line_graph`, which is dereferenced without a test. The header and each
// stop row use the same column list, column width, label width and spacing, and that is what keeps
// the cells under their trip; change one of these and the others must follow.
Element timetable_grid_view(const app::App& app, const theme::UiPalette& p) {
    const TimeDistanceGraphDto& g = *app.line_graph;
    const app::GridColumnsCache& columns = shown_columns(app);
    const std::size_t outbound = columns.outbound;
    const std::size_t all = g.trips.size();
    // Shared with the rows' builders, which may outlive a renewal of the cache.
    const std::shared_ptr<const std::vector<const GraphTripDto*>> shown = columns.shown;
    const std::int32_t dir = app.graph_direction;
    Row filters = row(block_text("SENS :", 10, p.text_faint),
                      filter_button("Toutes (" + std::to_string(all) + ")", dir < 0, -1, p),
                      filter_button("Aller (" + std::to_string(outbound) + ")", dir == 0, 0, p),
                      filter_button("Retour (" + std::to_string(all - outbound) + ")", dir == 1, 1, p),
                      horizontal_space(),
                      block_text(std::to_string(shown->size()) + " course(s) affichée(s)", 11, p.text_muted))
                      .spacing(6)
                      .width(Fill)
                      .align_y(Alignment::Center);

    // A line may have tens of thousands of trips: each row builds only the columns near the view.
    const std::optional<Uuid> chosen = app.selected_trip;
    // Given to `lazy_row` as the width of one column and to each cell as its fixed width; the two
    // must agree, since the row is told this width instead of measuring cells it has not built.
    constexpr float kColumn = 62;
    Column table = column().spacing(3);
    table.push(row(container(block_text("Arrêt / Course", 11, p.text_faint)).width(Fixed(185)),
                   lazy_row(shown->size(), kColumn, [shown](std::size_t i) { return RowKey((*shown)[i]->id.bytes); },
                            [g = &g, shown, chosen, p](std::size_t i) {
                                // `i` is a place in `shown`, not in `g.trips`: sorting and
                                // filtering may have moved the trip.
                                const GraphTripDto& t = *(*shown)[i];
                                const std::string mark = trip_direction(*g, t) == 1 ? "◀" : "▶";
                                return Element(button(block_text(mark + t.code, 10, p.text))
                                                   .width(Fixed(kColumn))
                                                   .padding(4)
                                                   .style(theme::toggle_button_style(p, chosen == t.id))
                                                   .on_press(Message{app::SelectGraphTrip{t.id}}));
                            })
                       .spacing(4))
                   .spacing(4)
                   .align_y(Alignment::Center));
    // Each row captures its own `s` by value, because its builder can run after the loop has moved
    // on.
    for (std::size_t s = 0; s < g.stops.size(); ++s) {
        table.push(row(container(block_text(g.stops[s].name, 11, p.text)).width(Fixed(185)),
                       lazy_row(shown->size(), kColumn, [shown](std::size_t i) { return RowKey((*shown)[i]->id.bytes); },
                                [g = &g, shown, chosen, p, s](std::size_t i) {
                                    const GraphTripDto& t = *(*shown)[i];
                                    return Element(container(block_text(grid_cell_text(*g, t, s), 11, chosen == t.id ? p.accent : p.text_muted))
                                                       .width(Fixed(kColumn))
                                                       .padding(Padding(3, 4))
                                                       .style(theme::inset_panel_style(p)));
                                })
                           .spacing(4))
                       .spacing(4)
                       .align_y(Alignment::Center));
    }
    // Room below the last row for the horizontal scroll bar, which is drawn over the content.
    Element scroller = scrollable(scrollable(std::move(table).padding(Padding(0, 0, 14, 0)), Scrollable::Direction::Horizontal)
                                      .style(theme::scrollbar_style(p))
                                      .width(Fill),
                                  Scrollable::Direction::Vertical)
                           .style(theme::scrollbar_style(p))
                           .width(Fill)
                           .height(Fill);
    return container(column(std::move(filters), std::move(scroller)).spacing(8).width(Fill).height(Fill))
        .padding(12)
        .width(Fill)
        .height(Fill)
        .style(theme::raised_card_style(p));
}

}  // namespace melvora::views
