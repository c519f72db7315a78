// The working context: its values and what entering a new one leaves behind.
#include "app/state/app.hpp"

#include <algorithm>
#include <string>
#include "app/state/day_state.hpp"
#include "app/state/graph_state.hpp"

namespace melvora::app {

// A new login of the same user on the same server keeps the screens; another user or server
// enters every context anew (`reset_screens`).
ContextStamp App::context_stamp() const { return ContextStamp{entered_}; }

namespace {

/// What was loaded for the network and chosen in it: the new network's loads fill it again.
void forget_network_data(App& app) {
    app.line_graph.reset();
    app.lines.clear();
    app.network_map.reset();
    app.map_scene = MapScene{};
    app.stop_form.reset();
    app.line_form.reset();
    app.selected_stop.reset();
    app.selected_link.reset();
    app.route_draft_stops.clear();
    app.selected_trip.reset();
    app.selected_trips.clear();
    app.block_board.reset();
    app.selected_block.reset();
    app.duty_board.reset();
    app.selected_duty.reset();
    app.rosters.clear();
}

/// The day's plan and what the item panel and the day note took from it: the plan shows as
/// loading, and refuses writes, until the new day's plan is there.
void forget_day_data(App& app) {
    app.day_plan.reset();
    app.planning_item.reset();
    app.item_driver.reset();
    app.item_vehicle.reset();
    app.item_notes.clear();
    app.item_reason = "None";
    app.item_cancelled = false;
    app.item_billable = false;
    app.item_paid = false;
    app.item_replacements.clear();
    app.actual_rows.clear();
    DayScreenState& day = *app.day_screen;
    day.item_driver.reset();
    day.item_vehicle.reset();
    day.item_replacements_for.reset();
    day.day_note_edits = EditedFields{};
    day.day_note_day.reset();
}

}  // namespace

namespace {

// A Ctrl+Z waiting for an edit of the graph shown would find nothing of it once that edit
// answers under another line, day or network: it is said when the graph is left, and dropped.
void tell_waiting_undo_left(App& app, Scope scope) {
    const char* shown = scope == Scope::GraphLine ? "une autre ligne est affichée"
                        : scope == Scope::Day     ? "un autre jour est affiché"
                        : scope == Scope::Network ? "un autre réseau est affiché"
                                                  : nullptr;
    if (!shown) return;
    const std::optional<UndoAfterEdits>& after = app.read(app.graph_screen->undo_after);
    if (!after) return;
    if (std::any_of(after->edits.begin(), after->edits.end(), [&](const WriteMark& w) { return still_out(app, w); }))
        app.push_toast(ToastKind::Warning,
                       std::string("Rien n'est annulé : ") + shown + " avant la réponse de la modification en cours.");
    app.edit(app.graph_screen->undo_after).reset();
}

}  // namespace

void App::left(Scope scope) {
    tell_waiting_undo_left(*this, scope);
    ++entered_[scope_index(scope)];
    // What lies inside a context goes with it.
    switch (scope) {
        case Scope::Network:
            for (Scope inner : {Scope::GraphLine, Scope::MapLine, Scope::Roster, Scope::BlockLine, Scope::DutyPattern}) {
                enter(inner, std::nullopt);
                left(inner);
            }
            forget_network_data(*this);
            break;
        case Scope::Day: forget_day_data(*this); break;
        case Scope::MapLine:
            enter(Scope::MapRoute, std::nullopt);
            left(Scope::MapRoute);
            break;
        case Scope::Year: left(Scope::Month); break;
        default: break;
    }
}

void App::enter(Scope scope, std::optional<Uuid> id) {
    ContextValue<std::optional<Uuid>>* field = nullptr;
    switch (scope) {
        case Scope::Network: field = &selected_network; break;
        case Scope::GraphLine: field = &graph_line; break;
        case Scope::MapLine: field = &selected_line; break;
        case Scope::MapRoute: field = &selected_route; break;
        case Scope::Roster: field = &selected_roster_id; break;
        case Scope::BlockLine: field = &block_line_filter; break;
        case Scope::DutyPattern: field = &duty_pattern; break;
        default: return;
    }
    if (field->value_ == id) return;
    // No state belongs to no network: the first one chosen leaves nothing behind.
    const bool first_network = scope == Scope::Network && !field->value_;
    field->value_ = std::move(id);
    if (!first_network) left(scope);
}

void App::enter_day(const Date& day) {
    if (selected_date.value_ == day) return;
    selected_date.value_ = day;
    left(Scope::Day);
}

void App::enter_month(std::int32_t year, std::uint32_t month) {
    const bool new_year = period_year.value_ != year;
    if (!new_year && period_month.value_ == month) return;
    period_year.value_ = year;
    period_month.value_ = month;
    left(new_year ? Scope::Year : Scope::Month);
}

void App::enter_screen(Screen target) {
    if (screen.value_ == target) return;
    screen.value_ = target;
    left(Scope::Screen);
}

void App::enter_server(std::string address) {
    if (server_url.value_ == address) return;
    server_url.value_ = std::move(address);
    left(Scope::Server);
}

}  // namespace melvora::app
