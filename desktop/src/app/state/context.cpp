// The working context: its values and what entering a new one leaves behind.
#include "app/state/app.hpp"

namespace melvora::app {

// A new login of the same user on the same server keeps the screens; another user or server
// enters every context anew (`reset_screens`).
ContextStamp App::context_stamp() const { return ContextStamp{0, entered_}; }

void App::left(Scope scope) {
    ++entered_[scope_index(scope)];
    // What lies inside a context goes with it.
    switch (scope) {
        case Scope::Network:
            for (Scope inner : {Scope::GraphLine, Scope::MapLine, Scope::Roster, Scope::BlockLine, Scope::DutyPattern}) {
                enter(inner, std::nullopt);
                left(inner);
            }
            break;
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
    left(Scope::ServerAddress);
}

}  // namespace melvora::app
