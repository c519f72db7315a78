/*
 * Starts, resets and advances the application state. A message enters `update`, which first
 * settles the write it may answer, then drops it if its context has moved on, or else passes it to
 * the handler of its group; the task returned carries the follow-up work, whose replies come back
 * as messages. Loads are tied to the network, day, month or line they were asked for, so a late
 * answer cannot fill a screen that now shows something else. `replies` is the state these steps
 * share: writes in flight, records awaiting a read and the newest read applied per channel.
 */
#include "app/state/app.hpp"
#include "app/state/laid_reads.hpp"
#include "app/message/groups.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdio>

#include "util/log.hpp"
#include "app/runtime/focus.hpp"
#include "app/state/graph_state.hpp"
#include "app/state/rosters_state.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/tasks/session_tasks.hpp"
#include "app/tasks/settings_tasks.hpp"
#include "platform/platform.hpp"

namespace melvora::app {

namespace {

// Gives none when the variable is unset or a byte sequence is malformed; the text is refused
// whole, never cut at the bad byte.
std::optional<std::string> server_from_environment() {
    const char* v = std::getenv("MELVORA_SERVER");
    if (!v) return std::nullopt;
    std::string text(v);
    // Valid UTF-8 only.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length of the sequence: 0xC3 >> 5 is 6, so two
        // bytes; 0xE2 >> 4 is 14, so three; 0xF0 >> 3 is 30, so four. A stray continuation byte
        // such as 0x80 fits none and gives 0.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < n; ++k) {
            // A continuation byte begins with the bits 10, so the shift leaves 2: 0xA9 >> 6 is 2,
            // while the letter 0x41 gives 1 and is refused.
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return std::nullopt;
        }
        i += n;
    }
    return text;
}

}  // namespace

Services Services::system() {
    Services s;
    s.today = [] { return today_local(); };
    s.now = [] { return std::chrono::steady_clock::now(); };
    s.new_uuid = [] { return Uuid::new_v7(); };
    s.load_settings = [] { return ClientSettings::load(); };
    // The function itself is stored, so the environment is read when `boot` calls it, not when the
    // services are built.
    s.server_override = server_from_environment;
    s.save_settings = [](const ClientSettings& settings) { return settings.save(); };
    // Started and left to the system: the toast has already named the file.
    s.open_external = [](const std::string& target) { (void)platform::open_with_default(target); };
    return s;
}

// A missing key gives a reference to one shared empty text and adds nothing to the form, as
// `fields[key]` would. The reference to a present field lasts only as long as that field.
const std::string& Form::get(const std::string& key) const {
    static const std::string empty;
    auto it = fields.find(key);
    return it == fields.end() ? empty : it->second;
}

std::string format_form_date(const Date& d) {
    char buf[32];
    // A variadic call does not convert its arguments to fit the format, so the casts supply
    // exactly the types that `%u` and `%d` expect.
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", static_cast<unsigned>(d.day), static_cast<unsigned>(d.month),
                  static_cast<int>(d.year));
    return buf;
}

namespace {

// The result points into `list`: it must not be kept across a reload or any other change of that
// vector. An id that the list no longer holds falls back to the first element, and null comes back
// only for an empty list.
template <class T>
const T* picked_or_first(const std::vector<T>& list, const std::optional<Uuid>& picked) {
    if (picked)
        for (const T& x : list)
            if (x.id == *picked) return &x;
    return list.empty() ? nullptr : &list.front();
}

}  // namespace

const GraphRouteDto* generator_route_of(const App& app) {
    return app.line_graph ? picked_or_first(app.line_graph->routes, app.generator_route) : nullptr;
}

const ServicePatternDto* generator_pattern_of(const App& app) {
    // The patterns are optional within a loaded graph, so both levels are tested before the list
    // is read.
    if (!app.line_graph || !app.line_graph->patterns) return nullptr;
    return picked_or_first(*app.line_graph->patterns, app.generator_pattern);
}

App::App(const App&) = default;
App::App(App&&) noexcept = default;
App& App::operator=(const App&) = default;
App& App::operator=(App&&) noexcept = default;
App::~App() = default;

std::pair<App, Task> App::boot() { return boot(Services::system()); }

// The order matters. The services go in first because the settings, the date and the health
// check's transport come from them. Server, day and month are entered before the health check is
// wrapped, since `within` ties its reply to the values current at that moment. An unset service
// falls back to default settings, the local date or no server override.
std::pair<App, Task> App::boot(Services services) {
    App app;
    app.services = std::move(services);
    app.settings = app.services.load_settings ? app.services.load_settings() : ClientSettings{};
    app.light_theme = app.settings.theme == "light";
    const Date today = app.services.today ? app.services.today() : today_local();
    const auto server = app.services.server_override ? app.services.server_override() : std::nullopt;
    // The override wins over the saved address, but `settings.server` keeps its own value here.
    app.enter_server(server ? *server : app.settings.server);
    app.login_username = app.settings.username;
    app.basemap = basemap_from_id(app.settings.basemapId);
    app.show_all_stop_names = app.settings.showAllStopNames;
    app.sidebar_collapsed = app.settings.sidebarCollapsed;
    app.enter_day(today);
    app.enter_month(today.year, today.month);
    app.init_screens();
    // If another address is entered before the answer arrives, this reply is stale and is not
    // taken for a test of the new one.
    Task test = app.within(task_health_check(app.server_url, app.services.transport), Within{}.in(Scope::Server));
    Task first = Task::batch({std::move(test), focus_login(app.login_username)});
    // Both tasks are complete before `app` is moved out, since building them reads its address and
    // user name.
    return {std::move(app), std::move(first)};
}

void App::reset_screens() {
    // Assigns only the `ScreenState` base part, which leaves the services, settings and session
    // fields of `App` alone. The loaded data held by `App` itself is therefore emptied field by
    // field below; a new field of that kind needs its own line, or the next user would find the
    // previous one's data in it.
    static_cast<ScreenState&>(*this) = ScreenState{};
    audit_filter.clear();
    day_plan.reset();
    alerts.clear();
    day_planning_tab = {};
    planning_board_mode = PlanningBoardMode::ByDriver;
    actual_rows.clear();
    unavailabilities.clear();
    leave_requests.clear();
    exchanges.clear();
    unproduced_report.reset();
    driver_messages.clear();
    incidents.clear();
    drivers = {};
    vehicles = {};
    network_map.reset();
    map_tool = MapTool::Select;
    network_panel_tab = NetworkPanelTab::Lines;
    lines.clear();
    line_graph.reset();
    block_board.reset();
    duty_board.reset();
    rosters.clear();
    duty_summaries.clear();
    segments = {};
    segment_chains.clear();
    contracts.clear();
    quotes.clear();
    invoices.clear();
    subcontractors.clear();
    drop(subcontracting_statement);
    customers = {};
    payroll_tab = {};
    allowance_rules.reset();
    workshop_tab = 0;
    work_orders.clear();
    workshop_lists = WorkshopData{};
    maintenance_plans.clear();
    parts.clear();
    vehicle_checks.clear();
    check_list.reset();
    settings_tab = {};
    establishments.clear();
    vehicle_categories = {};
    user_accounts.clear();
    driver_accounts.clear();
    driver_credentials.clear();
    driver_app_settings.reset();
    audit_entries.clear();
    enter(Scope::Network, std::nullopt);
    // `enter` leaves a context only when its value changes. This loop leaves each scope in
    // `kScopes` regardless, including one such as the day whose value stays the same, so state
    // stamped for the earlier user does not count as current.
    for (Scope one : kScopes) left(one);
    enter_screen(Screen::ControlStation);
    screen_history.clear();
    // Comes last, so that the clearing above cannot wipe the start values it sets.
    init_screens();
}

void App::push_toast(ToastKind kind, std::string text) {
    // Error toasts also go to the log, where support and the window tests read them.
    if (kind == ToastKind::Error) log(LogLevel::Warn, "melvora_desktop", "error toast: " + text);
    const auto now = services.now ? services.now() : std::chrono::steady_clock::now();
    toast_list::push_toast(toasts, next_toast_id, kind, std::move(text), now);
}

// Reads the same clock as `push_toast`, including one fixed by a test; ages worked out from two
// different clocks would mean nothing.
void App::expire_toasts() {
    toast_list::expire_toasts(toasts, services.now ? services.now() : std::chrono::steady_clock::now());
}

// The mark is cleared before the write starts, so several `save_settings()` calls in one update
// step lead to a single write. Without a save service the mark is cleared as well and nothing is
// written. The job captures the shared writer and not the `App`, which belongs to the UI thread;
// the shared pointer also keeps the writer alive until the job is done.
Task App::take_settings_write() {
    if (!settings_changed) return Task::none();
    settings_changed = false;
    if (!services.save_settings) return Task::none();
    settings_writer->stage(settings, services.save_settings);
    return Task::perform_cpu([writer = settings_writer] { return Message{SettingsWritten{writer->flush()}}; });
}

void App::closing() {
    // A write still waiting for the pool lands before the process ends.
    settings_writer->flush();
    if (auto why = discard_welcome_sheets()) log(LogLevel::Warn, "melvora_desktop", "welcome sheets kept: " + *why);
}

// Changes nothing itself: it returns the question as a message, and the user's consent comes back
// as `CloseWithWaitingWrites`. Once `close_confirmed` is set, a later request to close passes at
// once.
std::optional<Message> App::hold_close() const {
    if (close_confirmed || replies.waiting.empty()) return std::nullopt;
    const std::vector<std::string> names = waiting_names();
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    // Counts the writes and not the names, since `waiting_names` gives each record once: two
    // writes of one record show a single name but take the plural wording.
    const std::size_t count = replies.waiting.size();
    std::string body = (count > 1 ? "Des modifications attendent encore d'être envoyées : "
                                  : "Une modification attend encore d'être envoyée : ") +
                       list + ". Si vous fermez maintenant, " + (count > 1 ? "elles ne seront pas enregistrées." : "elle ne sera pas enregistrée.");
    AskConfirm ask = confirm_action("Fermer Melvora ?", std::move(body), "Fermer sans envoyer", Message{CloseWithWaitingWrites{}});
    ask.request.danger = true;
    return Message{std::move(ask)};
}

// The three session-ending kinds put their text in `login_error`, because the user lands on the
// login screen, and return without a toast. `update` then sees that the user is gone and moves the
// focus to the login field. Any other kind leaves the session open.
void App::handle_api_error(api::ApiError error) {
    switch (error.kind) {
        case api::ApiError::SessionExpired:
        case api::ApiError::Maintenance:
        case api::ApiError::UpdateRequired:
            login_error = error.fmt();
            end_session();
            return;
        default:
            push_toast(ToastKind::Error, error.fmt());
    }
}

LoadKey App::current_key() const {
    return LoadKey{selected_network, selected_date, graph_line, duty_pattern};
}

// Without an offer the answer is no, even when `server_control` says an update is required. With
// one, either the offer's own flag or the server's demand is enough.
bool App::update_is_blocking() const {
    if (!update_offer) return false;
    return update_offer->mandatory || (server_control && server_control->updateRequired);
}

namespace {

/// What the loads of a screen depend on: a reply of another network, day, month or line is dropped.
Scope reload_scopes(Screen screen) {
    // Must stay in step with the loads in `reload_screen`: a load that takes a new selection as
    // argument needs the matching scope here, or its late reply would land under another
    // selection. `Scope::None` suits plain record lists, whose replies stay good when the day or
    // network changes.
    switch (screen) {
        case Screen::ControlStation:
        case Screen::Workshop: return Scope::Day;
        // The day plan needs the day, the unproduced report the month, and the adapted transport
        // plans the network.
        case Screen::DayPlanning: return Scope::Network | Scope::Day | Scope::Month;
        case Screen::NetworkMap:
        case Screen::Rosters:
        case Screen::AgentServices: return Scope::Network;
        case Screen::Graph: return Scope::Network | Scope::Day | Scope::GraphLine;
        case Screen::VehicleBlocks: return Scope::Network | Scope::Day | Scope::BlockLine;
        // The duty pattern is not listed because the board is always requested without one.
        case Screen::DriverDuties: return Scope::Network | Scope::Day;
        case Screen::Subcontracting:
        case Screen::Payroll: return Scope::Month;
        default: return Scope::None;
    }
}

}  // namespace

// Gathers the loads of the screen shown in two lists: `t` holds those that share the screen's
// scopes and are wrapped together at the end, `own` those already wrapped with narrower ones.
// Without a client, or without a network on a screen that needs one, the result is an empty task.
Task App::reload_screen() {
    if (!api) return Task::none();
    // The cases below dereference `selected_network` on the strength of this test, so a screen
    // whose loads take a network must also be known to `screen_needs_network`.
    if (screen_needs_network(screen) && !selected_network) return Task::none();
    const Client c = api;
    const Date day = selected_date;
    std::vector<Task> t;
    // Loads that do not depend on all the screen's contexts, each started within its own.
    std::vector<Task> own;
    switch (screen) {
        case Screen::ControlStation:
            t.push_back(task_load_day_plan(c, day));
            t.push_back(task_load_alerts(c));
            break;
        case Screen::DayPlanning: {
            t.push_back(task_load_day_plan(c, day));
            t.push_back(task_load_actuals(c, day));
            t.push_back(task_load_unavailabilities(c));
            t.push_back(task_load_drivers(c));
            t.push_back(task_load_leave_requests(c));
            t.push_back(task_load_driver_messages(c));
            t.push_back(task_load_exchanges(c));
            // An invalid year and month fall back to the selected day. From 1 January the range
            // ends on 31 January; from 1 February 2026 it ends on 3 March.
            const Date from = Date::from_ymd(period_year, period_month, 1).value_or(day);
            // 30 days on from the first: into the next month after a short one.
            const Date to = add_days(from, 30).value_or(day);
            t.push_back(task_load_unproduced(c, from, to));
            t.push_back(task_load_incidents(c));
            t.push_back(task_load_segment_chains(c));
            t.push_back(task_load_segments(c));
            t.push_back(task_load_vehicles(c));
            // The only load of this screen that is given a network, so it alone is tested for one.
            if (selected_network) t.push_back(task_load_pta(c, *selected_network));
            break;
        }
        case Screen::Staff:
            t.push_back(task_load_drivers(c));
            t.push_back(task_load_vehicles(c));
            t.push_back(task_load_establishments(c));
            break;
        case Screen::NetworkMap:
            t.push_back(task_load_network_map(c, *selected_network));
            t.push_back(task_load_travel_time_rules(c, *selected_network));
            break;
        case Screen::Graph:
            // The line list and the costing boards are not the line's: another line chosen meanwhile keeps them.
            own.push_back(within(task_load_lines(c, *selected_network), Within{}.in(Scope::Network).of_screen_load()));
            // Until a line is chosen there is no graph to ask for, and the line list is loaded
            // without it.
            if (graph_line) t.push_back(task_load_line_graph(c, *selected_network, *graph_line, day));
            if (graph_tab == 3)
                own.push_back(within(task_load_costing_boards(c, *selected_network, day),
                                     Within{}.in(GraphScreenState::kCostingBoardScopes).of_screen_load()));
            break;
        case Screen::VehicleBlocks:
            // The filter is part of the request, which is why this screen's scopes include
            // `Scope::BlockLine`.
            t.push_back(task_load_block_board(c, *selected_network, day, block_line_filter));
            t.push_back(task_load_vehicles(c));
            t.push_back(task_load_lines(c, *selected_network));
            t.push_back(task_load_vehicle_categories(c));
            break;
        case Screen::DriverDuties:
            t.push_back(task_load_duty_board(c, *selected_network, day, std::nullopt));
            break;
        case Screen::Rosters:
            t.push_back(task_load_rosters(c, *selected_network));
            t.push_back(task_load_drivers(c));
            break;
        case Screen::AgentServices:
            t.push_back(task_load_network_crew_board(c, *selected_network, rosters_screen->crew_pattern_of(selected_network)));
            break;
        case Screen::RegularServices:
            t.push_back(task_load_segments(c));
            t.push_back(task_load_customers(c));
            t.push_back(task_load_contracts(c));
            t.push_back(task_load_drivers(c));
            t.push_back(task_load_vehicles(c));
            t.push_back(task_load_vehicle_categories(c));
            t.push_back(task_load_subcontractors(c));
            break;
        case Screen::Contracts:
            t.push_back(task_load_contracts(c));
            t.push_back(task_load_customers(c));
            break;
        case Screen::Quotes:
            t.push_back(task_load_quotes(c));
            t.push_back(task_load_customers(c));
            t.push_back(task_load_vehicle_categories(c));
            break;
        case Screen::Invoices:
            t.push_back(task_load_invoices(c));
            t.push_back(task_load_customers(c));
            break;
        case Screen::Subcontracting:
            t.push_back(task_load_subcontracting(c, period_year, period_month));
            break;
        case Screen::Customers:
            t.push_back(task_load_customers(c));
            break;
        case Screen::Payroll:
            t.push_back(task_load_payroll(c, period_year, period_month));
            break;
        case Screen::Fleet:
            t.push_back(task_load_vehicles(c));
            t.push_back(task_load_vehicle_categories(c));
            break;
        case Screen::Workshop: {
            t.push_back(task_load_vehicles(c));
            t.push_back(task_load_vehicle_categories(c));
            t.push_back(task_load_maintenance_plans(c));
            t.push_back(task_load_check_list(c));
            // The window runs from 30 days before the selected day up to that day: for 31 March it
            // starts on 1 March. If the subtraction fails, it shrinks to the day alone.
            t.push_back(task_load_vehicle_checks(c, add_days(day, -30).value_or(day), day));
            t.push_back(app::task_load_workshop(c, day));
            break;
        }
        case Screen::Settings:
            t.push_back(task_load_settings_data(c));
            break;
    }
    // One wrapper covers the whole batch, so its replies go stale together: on the vehicle blocks
    // screen, a change of day also drops a vehicle list still on its way, although that list does
    // not depend on the day.
    own.push_back(within(Task::batch(std::move(t)), Within{}.in(reload_scopes(screen)).of_screen_load()));
    return Task::batch(std::move(own));
}

Subscription App::subscription() const {
    std::vector<Subscription> subs;
    subs.push_back(Subscription::keyboard([](const ui::event::KeyPressed& e, ui::EventStatus status) {
        // A key a widget used (the focused field's editing keys, an open menu's Escape) is no shortcut.
        if (status == ui::EventStatus::Captured) return std::optional<Message>{};
        return keyboard_event_to_message(e);
    }));
    // Present only while there is a client, so the tick ends with the session.
    if (api) subs.push_back(Subscription::every("session-tick", std::chrono::seconds(8), [] { return Message{Tick{}}; }));
    return Subscription::batch(std::move(subs));
}

// Of the modifiers only `control` is tested: Ctrl+Shift+S passes, Alt+S does not. Ordinary typing
// therefore never becomes a message here.
std::optional<Message> keyboard_event_to_message(const ui::event::KeyPressed& e) {
    if (e.modifiers.control || e.key == ui::Key::Escape || e.key == ui::Key::F1 || e.key == ui::Key::F5)
        return Message{KeyPressed{e.key, e.modifiers, e.text}};
    return std::nullopt;
}

std::string App::title() const {
    if (!operator_name) return "Melvora — Exploitation & Transport";
    return "Melvora — " + std::string(screen_title(screen)) + " · " + *operator_name;
}

// The bounds equal those of `clamp_scale_factor` in startup.cpp; a change to one belongs in the
// other too. A saved scale of 3.0 gives 1.5.
float App::scale_factor() const { return std::clamp(settings.uiScale, 0.75f, 1.5f); }

namespace {

// The group is read before any case moves the message away. There is no `default`, so a compiler
// that checks switches over enumerations can point out a group added without its case.
Task dispatch(App& app, Message message) {
    switch (message.group()) {
        case MessageGroup::Appearance: return update_appearance(app, std::move(message));
        case MessageGroup::Navigation: return update_navigation(app, std::move(message));
        case MessageGroup::Session: return update_session(app, std::move(message));
        case MessageGroup::DayPlanning: return update_day_planning(app, std::move(message));
        case MessageGroup::Map: return update_map(app, std::move(message));
        case MessageGroup::Graph: return update_graph(app, std::move(message));
        case MessageGroup::Blocks: return update_blocks(app, std::move(message));
        case MessageGroup::Duties: return update_duties(app, std::move(message));
        case MessageGroup::Rosters: return update_rosters(app, std::move(message));
        case MessageGroup::Records: return update_records(app, std::move(message));
        case MessageGroup::Workshop: return update_workshop(app, std::move(message));
        case MessageGroup::Payroll: return update_payroll(app, std::move(message));
        case MessageGroup::Settings: return update_settings(app, std::move(message));
        case MessageGroup::Results: return update_results(app, std::move(message));
    }
    return Task::none();
}

}  // namespace

// Runs in a fixed order: the bookkeeping of the write, the tests for a stale or late reply, the
// write's outcome, then either the drop or the handler, and last the follow-up tasks. A write's
// outcome is settled before the drop is decided, because the server has accepted or refused it
// whatever the screen shows now.
Task App::update(Message message) {
    const bool signed_in = user.has_value();
    // Points into `message`, so it is good only until the message is moved or replaced.
    const ReplyContext* context = message.context();
    // Asked before the next line marks the read as answered.
    const bool let_go = context && context->started != 0 && screen_reads.was_let_go(context->started);
    if (context && context->started != 0) screen_reads.answered(context->started);
    // The write ends whatever becomes of its reply; only the start it was begun by.
    bool record_freed = false;
    if (context && context->write) {
        auto it = replies.writes.find(context->write->first);
        // The key alone is not enough: if its entry now holds start 9, a late reply of start 7
        // must leave it in place.
        if (it != replies.writes.end() && it->second == context->write->second) {
            replies.writes.erase(it);
            for (const std::string& record : context->records)
                if (auto r = replies.records_writing.find(record); r != replies.records_writing.end()) {
                    // Writes with different keys can hold the same record, hence the count: 2
                    // becomes 1 and the record stays busy, 1 becomes 0 and it is erased.
                    // `record_freed` is set in both cases; it only has the waiting writes asked
                    // again, and those whose records are still busy go on waiting.
                    if (--r->second == 0) replies.records_writing.erase(r);
                    record_freed = true;
                }
        }
    }
    // The first reason that applies is kept: a changed context, then a list let go, then lateness.
    // `elsewhere` is fixed before the last test, so the drop branch can tell a reply for another
    // context from one that is merely late.
    std::optional<std::string> why = context ? stale_reason(*context) : std::nullopt;
    if (!why && let_go) why = "its screen was left and let go of its lists";
    // A read dropped for its order is older than what is held: it frees nothing.
    const bool elsewhere = why.has_value();
    if (context && !why) why = order_reason(*context, message);
    replies.arrived = replies.next_token;
    // A write's outcome lands whatever the screen became; only a reply of an ended session says
    // nothing. Staleness gates only the arm's effects.
    Task settled;
    // A missing session number, or 0, never counts as ended; only a number that differs from the
    // current one does.
    const bool ended = context && context->session && *context->session != 0 && *context->session != replies.session;
    if (!ended)
        if (std::optional<WriteOutcome> outcome = message.write_outcome()) {
            if (outcome->what.empty() && context) outcome->what = context->what;
            // A write that waited for its record says which record it was; so does a warning that
            // lands once the user moved on: what it left undone is not on the record shown.
            if (context && !outcome->what.empty()) {
                // Puts the record's name in front unless the text already starts with it: for
                // "Course", a toast "Refus" becomes "Course : Refus", while "Course refusée" stays
                // as it is.
                const auto name = [&](std::string& toast) {
                    if (!toast.empty() && !toast.starts_with(outcome->what)) toast = outcome->what + " : " + toast;
                };
                if (context->waited || (why && outcome->kind == WriteOutcome::Toast::Warning)) name(outcome->toast);
                if (context->waited || why) name(outcome->toast_if_left);
            }
            // The accepted record is the base before anything reloads or settles.
            if (context && context->confirm && !outcome->nothing_sent) confirm_write(*context, message, *outcome);
            if (context && context->write && !outcome->nothing_sent) note_gone(*context, *outcome);
            settled = settle_write(*outcome, why.has_value());
            // What only the server knows of it (the record a create made, its reply naming none)
            // is read under its own context, whatever is shown, unless its outcome reloads the
            // screen it was made on; nothing sent, nothing to read.
            if (context && context->confirm && (context->confirm->awaits_read || context->confirm->made_unnamed(message)) &&
                !outcome->error && !outcome->nothing_sent && api) {
                // A separate read is spared only when the coming reload covers each channel the
                // write touched; a single channel the screen does not read is enough to keep it.
                // The test for an empty list is needed because `all_of` is true for one, and a
                // write that names no channel would then lose its read.
                const auto& channels = context->confirm->channels;
                const bool reloads_its_screen =
                    !why && outcome->reload && !channels.empty() &&
                    std::all_of(channels.begin(), channels.end(), [&](const std::string& ch) { return screen_reads_channel(ch); });
                if (!reloads_its_screen) settled = Task::batch({std::move(settled), read_after(*context)});
            }
        }
    // An ended session's reply says nothing, but what only the server knows of its accepted write
    // is read under its own context for the session now open: its first reads may predate it.
    if (ended && api && context && context->confirm && context->confirm->awaits_read)
        if (const std::optional<WriteOutcome> outcome = message.write_outcome(); outcome && !outcome->error && !outcome->nothing_sent)
            settled = read_after(*context);
    Task task;
    Task reread;
    if (why) {
        log(LogLevel::Debug, "melvora_desktop", "reply dropped: " + *why);
        // Even a dropped read can be the one that an accepted write's record awaits, for instance
        // when the user has moved to another day. A success keeps the bases of those records and
        // frees them; a failure is read again for the original context.
        if (elsewhere && context && !ended && !replies.records_awaiting.empty()) {
            if (read_elsewhere(*context, message)) record_freed = true;
            if (!message.succeeded() && api)
                if (std::optional<std::string> channel = read_channel(*context, message)) reread = read_failed(*channel, *context);
        }
        // A read in flight when a write's patch marked its channel: read again after the patch.
        if (context && api && !stale_reason(*context) && dropped_for_a_patch(*context, message))
            task = reload_screen();
    } else {
        if (context)
            if (std::optional<std::string> channel = read_channel(*context, message)) {
                // The records written since it started keep their newer copies.
                if (message.succeeded() && !replies.confirmed.empty()) {
                    message = lay_newer_copies(*this, *channel, std::move(message));
                    // The message has just been replaced, so the old pointer into it must not be
                    // used any more.
                    context = message.context();
                }
                // Successes and refusals have separate marks, so a failed read does not pass for
                // the newest one applied. `max` keeps a mark from going back: with 9 recorded, a
                // reply started at 7 leaves 9.
                std::uint64_t& applied = (message.succeeded() ? replies.channels : replies.refusals)[*channel];
                applied = std::max(applied, context->started);
                if (message.succeeded()) read_applied(*channel, *context);
                if (!replies.records_awaiting.empty()) {
                    // `read_landed` returns nothing; a changed size is how this step learns that
                    // it freed a record.
                    const std::size_t before = replies.records_awaiting.size();
                    if (!message.succeeded() && api) reread = read_failed(*channel, *context);
                    read_landed(*channel, *context, message.succeeded());
                    record_freed = record_freed || replies.records_awaiting.size() != before;
                }
            }
        // Set only while the handler runs, and read from the context now because the next
        // statement moves the message that `context` points into.
        replies.applying = context ? context->started : 0;
        // Every reply of the tasks started here belongs to this session unless marked otherwise.
        task = within(dispatch(*this, std::move(message)), Within{});
        replies.applying = 0;
    }
    // Asked after the handler has run, so that a write built now starts from the records this
    // reply has just loaded.
    if (record_freed && !replies.waiting.empty()) task = Task::batch({std::move(task), ask_waiting_writes()});
    if (!reread.items().empty()) task = Task::batch({std::move(task), std::move(reread)});
    replies.arrived = 0;
    if (!settled.items().empty()) task = Task::batch({std::move(settled), std::move(task)});
    // Handlers only mark the settings as changed; the write itself starts here, once they are
    // done.
    if (settings_changed) task = Task::batch({std::move(task), take_settings_write()});
    // A session ended by the server shows the login screen: its field takes the focus.
    if (signed_in && !user) return Task::batch({std::move(task), focus_login(login_username)});
    return task;
}

}  // namespace melvora::app
