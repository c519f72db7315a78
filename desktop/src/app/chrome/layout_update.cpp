/*
 * Applies the shell's messages to the App: appearance messages edit the settings, while navigation
 * messages change the screen, day, month or network and return the Task that reloads what is
 * shown. The helpers change the App first and build the reload afterwards, so that the reload
 * starts from the new state. Going to a screen and going back both pass through open_screen, which
 * weighs the process's memory and may discard what the screen being left had loaded. A network
 * picked by the user and one picked when the list arrives both go through remember_network, which
 * gives the app scope, the API client and the settings the same id.
 */
#include "app/chrome/layout_update.hpp"

#include "app/state/day_state.hpp"
#include "app/state/refresh.hpp"
#include "app/message/appearance.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/navigation.hpp"

#include "api/endpoints/labels.hpp"
#include "app/runtime/focus.hpp"
#include "app/chrome/map_tiles.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/message/overloaded.hpp"
#include "util/pages.hpp"

#include <algorithm>
#include <cmath>

namespace melvora::app {

namespace {

constexpr float kMinScale = 0.75f;
constexpr float kMaxScale = 1.5f;
// With 20 screens remembered, the next one pushed drops the oldest.
constexpr std::size_t kHistoryLimit = 20;
// Converts a drag in pixels to a change of the master list's share: 110 pixels move it by 0.1.
constexpr float kMasterListPixels = 1100.0f;

float bound_scale(float v) {
    if (v < kMinScale) v = kMinScale;
    if (v > kMaxScale) v = kMaxScale;
    return v;
}

// The flag and the saved theme name change together, as do the base map and its saved id below.
Task toggle_theme(App& app) {
    app.light_theme = !app.light_theme;
    app.settings.theme = app.light_theme ? "light" : "dark";
    // The base map follows only when it is the other member of the light/dark pair.
    if (app.light_theme && app.basemap == Basemap::OsmDark) {
        app.basemap = Basemap::Osm;
        app.settings.basemapId = "osm";
    } else if (!app.light_theme && app.basemap == Basemap::Osm) {
        app.basemap = Basemap::OsmDark;
        app.settings.basemapId = "osm-dark";
    }
    app.save_settings();
    // Another base map needs its own tiles, and they are asked for here only while the map is on
    // screen.
    return app.screen == Screen::NetworkMap ? request_visible_tiles(app) : Task::none();
}

// The sidebar's state lives both on the App and in the settings, and the two are kept equal. A
// panel without an open flag changes nothing, though the settings are still saved.
Task toggle_panel(App& app, PanelId panel) {
    if (panel == PanelId::Sidebar) {
        app.sidebar_collapsed = !app.sidebar_collapsed;
        app.settings.sidebarCollapsed = app.sidebar_collapsed;
    } else if (bool* open = panel_open_setting(app.settings, panel)) {
        *open = !*open;
    }
    app.save_settings();
    return Task::none();
}

Task reset_panels(App& app) {
    // A freshly built ClientSettings supplies the default widths, so they are not repeated here.
    ClientSettings defaults;
    app.settings.uiScale = 1.0f;
    // Walks the enumerators by number from 0 through MasterList. A panel declared after MasterList
    // would be left out of the reset.
    for (int i = 0; i <= static_cast<int>(PanelId::MasterList); ++i) {
        const auto panel = static_cast<PanelId>(i);
        panel_setting(app.settings, panel) = panel_setting(defaults, panel);
    }
    app.settings.sidebarCollapsed = false;
    app.settings.compactMode = false;
    app.settings.mapLeftOpen = true;
    app.settings.graphRightOpen = true;
    app.settings.rostersRightOpen = true;
    app.settings.masterListOpen = true;
    // The App's own copy has to follow the setting written above, or the two would disagree until
    // the next toggle.
    app.sidebar_collapsed = false;
    app.focus_mode = false;
    app.save_settings();
    app.palette_open = false;
    app.push_toast(ToastKind::Info, "Disposition et largeurs des panneaux réinitialisées");
    return Task::none();
}

// Changes the setting in memory without saving, so that a drag does not write the settings at each
// step; the PanelResizeEnded arm saves once at the end.
Task panel_resized(App& app, PanelId panel, float delta) {
    const PanelBounds& b = panel_bounds(panel);
    float& stored = panel_setting(app.settings, panel);
    // The master list stores a share, the other panels a width. A share of 0.30 dragged by 55
    // pixels becomes 0.30 + 55 / 1100 = 0.35.
    float v = panel == PanelId::MasterList ? stored + delta / kMasterListPixels : stored + delta;
    // The bounds are in the unit of the stored value, so those of the master list are shares. The
    // bounded value is what the next step starts from: a drag of 50 past the maximum and 50 back
    // ends 50 below the maximum.
    if (v < static_cast<float>(b.min)) v = static_cast<float>(b.min);
    if (v > static_cast<float>(b.max)) v = static_cast<float>(b.max);
    stored = v;
    return Task::none();
}

/// What a screen's reload loads, each let go of in its own way.
enum class Held {
    DayPlan, Alerts, ActualRows, Unavailabilities, Drivers, LeaveRequests, DriverMessages, Exchanges,
    UnproducedReport, Incidents, SegmentChains, Segments, Vehicles, AdaptedPlans, Establishments,
    NetworkMap, TravelTimeRules, Lines, LineGraph, BlockBoard, VehicleCategories, DutyBoard, Rosters,
    CrewBoard, Customers, Contracts, Subcontractors, SubcontractingStatement, Quotes, Invoices, Payroll,
    PayrollYear, LeaveBalances, MaintenancePlans, VehicleChecks, WorkOrders, WorkshopLists, UserAccounts,
    DriverAccounts,
};

// Has to agree with what each screen's reload reads. open_screen compares two of these lists, so
// an item missing from the target's list could be discarded just before the target needs it. The
// order within a list does not matter.
std::vector<Held> held_by(Screen screen) {
    using enum Held;
    switch (screen) {
        case Screen::ControlStation: return {DayPlan, Alerts};
        case Screen::DayPlanning:
            return {DayPlan,          ActualRows, Unavailabilities, Drivers,  LeaveRequests, DriverMessages, Exchanges,
                    UnproducedReport, Incidents,  SegmentChains,    Segments, Vehicles,      AdaptedPlans};
        case Screen::Staff: return {Drivers, Vehicles, Establishments};
        case Screen::NetworkMap: return {NetworkMap, TravelTimeRules};
        case Screen::Graph: return {Lines, LineGraph};
        case Screen::VehicleBlocks: return {BlockBoard, Vehicles, Lines, VehicleCategories};
        case Screen::DriverDuties: return {DutyBoard};
        case Screen::Rosters: return {Rosters, Drivers};
        case Screen::AgentServices: return {CrewBoard};
        case Screen::RegularServices:
            return {Segments, Customers, Contracts, Drivers, Vehicles, VehicleCategories, Subcontractors};
        case Screen::Contracts: return {Contracts, Customers};
        case Screen::Quotes: return {Quotes, Customers, VehicleCategories};
        case Screen::Invoices: return {Invoices, Customers};
        case Screen::Subcontracting: return {Subcontractors, SubcontractingStatement};
        case Screen::Customers: return {Customers};
        case Screen::Payroll: return {Payroll, PayrollYear, LeaveBalances};
        case Screen::Fleet: return {Vehicles, VehicleCategories};
        case Screen::Workshop:
            return {Vehicles, VehicleCategories, MaintenancePlans, VehicleChecks, WorkOrders, WorkshopLists};
        case Screen::Settings: return {Establishments, VehicleCategories, UserAccounts, DriverAccounts};
    }
    // Reached by a value that is not among the cases: such a screen is taken to hold nothing.
    return {};
}

template <class T>
void forget_loaded(T& loaded) {
    // Assigns a new value instead of clearing the old one: a standard vector keeps its buffer
    // after clear(), and the point here is to free the memory.
    loaded = T{};
}

// Empties one item in the way its member needs. A new Held value needs a case here as well as a
// place in held_by, or it would be listed and yet stay in memory.
void let_go(App& app, Held held) {
    switch (held) {
        case Held::DayPlan: app.day_plan.reset(); break;
        case Held::Alerts: forget_loaded(app.alerts); break;
        case Held::ActualRows: forget_loaded(app.actual_rows); break;
        case Held::Unavailabilities: forget_loaded(app.unavailabilities); break;
        case Held::Drivers: forget_loaded(app.drivers); break;
        case Held::LeaveRequests: forget_loaded(app.leave_requests); break;
        case Held::DriverMessages: forget_loaded(app.driver_messages); break;
        case Held::Exchanges: forget_loaded(app.exchanges); break;
        case Held::UnproducedReport: app.unproduced_report.reset(); break;
        case Held::Incidents: forget_loaded(app.incidents); break;
        case Held::SegmentChains: forget_loaded(app.segment_chains); break;
        case Held::Segments: forget_loaded(app.segments); break;
        case Held::Vehicles: forget_loaded(app.vehicles); break;
        case Held::AdaptedPlans: app.drop(app.adapted_plans); break;
        case Held::Establishments: forget_loaded(app.establishments); break;
        case Held::NetworkMap:
            app.network_map.reset();
            // The scene goes with the map, so that neither stays in memory without the other.
            app.map_scene = MapScene{};
            break;
        case Held::TravelTimeRules: app.drop(app.travel_time_rules); break;
        case Held::Lines: forget_loaded(app.lines); break;
        case Held::LineGraph: app.line_graph.reset(); break;
        case Held::BlockBoard: app.block_board.reset(); break;
        case Held::VehicleCategories: forget_loaded(app.vehicle_categories); break;
        case Held::DutyBoard: app.duty_board.reset(); break;
        case Held::Rosters: forget_loaded(app.rosters); break;
        case Held::CrewBoard: app.drop(app.crew_board); break;
        case Held::Customers: forget_loaded(app.customers); break;
        case Held::Contracts: forget_loaded(app.contracts); break;
        case Held::Subcontractors: forget_loaded(app.subcontractors); break;
        case Held::SubcontractingStatement: app.drop(app.subcontracting_statement); break;
        case Held::Quotes: forget_loaded(app.quotes); break;
        case Held::Invoices: forget_loaded(app.invoices); break;
        case Held::Payroll: app.drop(app.payroll); break;
        case Held::PayrollYear: app.drop(app.payroll_year); break;
        case Held::LeaveBalances: app.drop(app.leave_balances); break;
        case Held::MaintenancePlans: forget_loaded(app.maintenance_plans); break;
        case Held::VehicleChecks: forget_loaded(app.vehicle_checks); break;
        case Held::WorkOrders: forget_loaded(app.work_orders); break;
        case Held::WorkshopLists: forget_loaded(app.workshop_lists); break;
        case Held::UserAccounts: forget_loaded(app.user_accounts); break;
        case Held::DriverAccounts: forget_loaded(app.driver_accounts); break;
    }
}

/// The resident memory past which a screen left lets go of its lists: well above what the
/// program holds with an operator's usual data, far enough below a GiB for a screen's lists of
/// 50,000 records to be read again.
constexpr std::size_t kHiddenScreensBudget = std::size_t{512} << 20;

/// Opens `target`. What the screen left loaded stays while the program is small, so that it
/// shows it again when it is opened and keeps it when that read fails. Past the budget (lists of
/// tens of thousands of records), what only the screen left loads is let go, with the reads of
/// its load still out (their replies are dropped when they land), and what the
/// allocator kept of the memory freed goes back to the system (the screen's view let go of its
/// part of it by the next opening): opened again, a screen reads its lists as on its first
/// opening rather than hold two copies of them (more than a GiB). A form's save builds on the
/// record it holds, not on its list.
Task open_screen(App& app, Screen target) {
    // When the resident size cannot be read there is no value, and the program is treated as
    // small: nothing is discarded.
    const std::optional<std::size_t> resident = resident_bytes();
    const bool large = resident && *resident > kHiddenScreensBudget;
    // Opening the screen already shown discards none of its lists. This block has to come before
    // enter_screen, while app.screen still names the screen being left.
    if (large && target != app.screen) {
        const std::vector<Held> kept = held_by(target);
        // Lets go of what the left screen holds and the target does not. From Workshop to Fleet,
        // the vehicles and their categories stay, while the maintenance plans, vehicle checks,
        // work orders and workshop lists go.
        for (const Held h : held_by(app.screen))
            if (std::find(kept.begin(), kept.end(), h) == kept.end()) let_go(app, h);
        app.screen_reads.let_go(app.screen);
    }
    // What the screen showed stays until its reads land: a failed one leaves it.
    app.enter_screen(target);
    // A search typed on the previous screen would otherwise carry over to the lists of this one.
    app.list_search.clear();
    if (!large) return app.reload_screen();
    // Giving memory back runs as a detached job on the CPU queue, next to the reload. It is asked
    // for whenever the program is large, even when the same screen is opened again.
    return Task::batch({Task::detached([] { give_back_freed_memory(); }).on(JobQueue::cpu()), app.reload_screen()});
}

// Records the current screen before open_screen replaces it. Choosing the screen already shown
// adds no history entry, so going back does not land on the same screen, but it still reloads.
Task navigate(App& app, Screen target) {
    app.palette_open = false;
    if (target != app.screen) {
        // Dropping the oldest entry before the push keeps the history at 20 entries at most.
        if (app.screen_history.size() >= kHistoryLimit) app.screen_history.erase(app.screen_history.begin());
        app.screen_history.push_back(app.screen);
    }
    return open_screen(app, target);
}

// When add_days gives no date the working day stays as it is, and the screen is reloaded all the
// same.
Task move_day(App& app, std::int64_t days) {
    if (auto d = add_days(app.selected_date, days)) change_day(app, *d);
    return app.reload_screen();
}

// Moves by exactly one month. Only the sign of `delta` counts: negative goes back, anything else
// goes forward. Month 1 going back gives month 12 of the year before, and month 12 going forward
// gives month 1 of the year after.
Task move_month(App& app, int delta) {
    std::int32_t year = app.period_year;
    std::uint32_t month = app.period_month;
    if (delta < 0) {
        if (month <= 1) {
            month = 12;
            --year;
        } else {
            --month;
        }
    } else if (month >= 12) {
        month = 1;
        ++year;
    } else {
        ++month;
    }
    app.enter_month(year, month);
    return app.reload_screen();
}

void remember_network(App& app, const Uuid& id) {
    app.enter(Scope::Network, id);
    // Without an API client the choice is still entered and saved.
    if (app.api) app.api->set_network(id);
    // The key joins the server address and the user name, so each account on each server has its
    // own last network.
    app.settings.lastNetworks[remembered_network_key(app.server_url.get(), app.settings.username)] = id;
    app.save_settings();
}

// Reloads whichever screen is open, unlike update_networks_loaded, which reloads just the screens
// named by network_screen.
Task select_network(App& app, const Uuid& id) {
    // Choosing the network shown starts it afresh too.
    if (app.selected_network == id) app.enter(Scope::Network, std::nullopt);
    remember_network(app, id);
    return app.reload_screen();
}

// Goes from the selected network to the one its list entry names as reference. Nothing happens
// when no network is selected, when the selected one is not in the loaded list, or when it has no
// reference.
Task open_reference_network(App& app) {
    if (!app.selected_network) return Task::none();
    const auto it = std::find_if(app.networks.begin(), app.networks.end(),
                                 [&](const NetworkSummaryDto& n) { return n.id == *app.selected_network; });
    if (it == app.networks.end() || !it->referenceId) return Task::none();
    return select_network(app, *it->referenceId);
}

// The screens reloaded when a network is chosen on arrival of the list. A screen added to the enum
// counts as false until it is named here.
bool network_screen(Screen s) {
    switch (s) {
        case Screen::NetworkMap:
        case Screen::Graph:
        case Screen::VehicleBlocks:
        case Screen::DriverDuties:
        case Screen::Rosters:
        case Screen::AgentServices: return true;
        default: return false;
    }
}

}  // namespace

float zoom_step(float scale, float step) {
    // In single precision, as the setting is stored; std::round rounds half away from zero.
    const float tenths = std::round(scale * 10.0f) / 10.0f;
    return bound_scale(tenths + step);
}

// The result refers into `s`, so it can be read or written in place and must not outlive `s`.
// Callers use this to copy a default from one ClientSettings to another.
float& panel_setting(ClientSettings& s, PanelId panel) {
    switch (panel) {
        case PanelId::Sidebar: return s.sidebarWidth;
        case PanelId::MapLeft: return s.mapLeftWidth;
        case PanelId::MapRight: return s.mapRightWidth;
        case PanelId::GraphRight: return s.graphRightWidth;
        case PanelId::PlanningRight: return s.planningRightWidth;
        case PanelId::PlanningLabels: return s.planningLeftColW;
        case PanelId::BlocksRight: return s.blocksRightWidth;
        case PanelId::DutiesRight: return s.dutiesRightWidth;
        case PanelId::RostersRight: return s.rostersRightWidth;
        case PanelId::MasterList: break;
    }
    // The master list, and any value without a case above, ends here. This one is a share, not a
    // width in pixels.
    return s.masterListRatio;
}

// Points into `s`, or is null for a panel without such a flag, so callers have to test it. The
// sidebar gets null too: its setting says collapsed rather than open, and toggle_panel deals with
// it before calling this.
bool* panel_open_setting(ClientSettings& s, PanelId panel) {
    switch (panel) {
        case PanelId::MapLeft: return &s.mapLeftOpen;
        case PanelId::GraphRight: return &s.graphRightOpen;
        case PanelId::RostersRight: return &s.rostersRightOpen;
        case PanelId::MasterList: return &s.masterListOpen;
        default: return nullptr;
    }
}

Task update_layout(App& app, Message m) {
    // Each message of the group has its own arm, without the catch-all that ends
    // update_shell_navigation.
    return m.visit<AppearanceMessage>(
        Arms{
            [&](ToggleTheme&) { return toggle_theme(app); },
            [&](ToggleSidebar&) { return toggle_panel(app, PanelId::Sidebar); },
            [&](ToggleFocusMode&) {
                // Focus mode is held on the App and not in the settings, so there is nothing to
                // save.
                app.focus_mode = !app.focus_mode;
                app.palette_open = false;
                return Task::none();
            },
            [&](ToggleShortcutHelp&) {
                app.shortcut_help_open = !app.shortcut_help_open;
                app.palette_open = false;
                return Task::none();
            },
            [&](ZoomIn&) {
                app.settings.uiScale = zoom_step(app.settings.uiScale, 0.1f);
                app.save_settings();
                return Task::none();
            },
            [&](ZoomOut&) {
                app.settings.uiScale = zoom_step(app.settings.uiScale, -0.1f);
                app.save_settings();
                return Task::none();
            },
            [&](ZoomReset&) {
                app.settings.uiScale = 1.0f;
                app.save_settings();
                return Task::none();
            },
            [&](SetUiScale& x) {
                // Bounded but not rounded: 1.23 is kept as it is, and 2.0 becomes 1.5.
                app.settings.uiScale = bound_scale(x.scale);
                app.save_settings();
                return Task::none();
            },
            [&](ToggleCompactMode&) {
                app.settings.compactMode = !app.settings.compactMode;
                app.save_settings();
                return Task::none();
            },
            [&](ResetPanels&) { return reset_panels(app); },
            [&](PanelResized& x) { return panel_resized(app, x.panel, x.delta); },
            [&](PanelResizeEnded& x) {
                // The last change is applied before the save, so the final width is the one
                // stored. With a delta of 0, a width within its bounds is saved unchanged.
                Task t = panel_resized(app, x.panel, x.delta);
                app.save_settings();
                return t;
            },
            [&](PanelReset& x) {
                // Restores the width or share alone; whether the panel is open does not change.
                ClientSettings defaults;
                panel_setting(app.settings, x.panel) = panel_setting(defaults, x.panel);
                app.save_settings();
                return Task::none();
            },
            [&](TogglePanel& x) { return toggle_panel(app, x.panel); },
        });
}

// An empty optional means that the message is not handled here, whereas Task::none() means that it
// was handled and starts no work. The message comes by reference, so the caller still has it to
// pass on in the first case.
std::optional<Task> update_shell_navigation(App& app, Message& m) {
    return m.visit<NavigationMessage>(
        Arms{
            [&](Navigate& x) -> std::optional<Task> { return navigate(app, x.screen); },
            [&](NavigateBack&) -> std::optional<Task> {
                if (app.screen_history.empty()) return Task::none();
                // Copied before the pop, which destroys the entry.
                const Screen back = app.screen_history.back();
                app.screen_history.pop_back();
                // Calls open_screen and not navigate, which would push the screen being left and
                // make going back swing between two screens. After A, B and C, going back twice
                // shows B and then A.
                return open_screen(app, back);
            },
            [&](ReloadScreen&) -> std::optional<Task> { return refresh_screen(app); },
            [&](DismissToast& x) -> std::optional<Task> {
                toast_list::dismiss_toast(app.toasts, x.id);
                return Task::none();
            },
            [&](OpenCommandPalette&) -> std::optional<Task> {
                // The palette stays closed while there is no API client.
                if (!app.api) return Task::none();
                app.palette_open = true;
                // The palette opens on an empty query, without the text of its last use.
                app.palette_query.clear();
                return focus_palette_search();
            },
            [&](CloseCommandPalette&) -> std::optional<Task> {
                app.palette_open = false;
                return Task::none();
            },
            [&](PaletteQueryChanged& x) -> std::optional<Task> {
                app.palette_query = std::move(x.text);
                return Task::none();
            },
            [&](PreviousDay&) -> std::optional<Task> { return move_day(app, -1); },
            [&](NextDay&) -> std::optional<Task> { return move_day(app, 1); },
            [&](Today&) -> std::optional<Task> {
                // A clock supplied by the services takes precedence over the local date.
                change_day(app, app.services.today ? app.services.today() : today_local());
                return app.reload_screen();
            },
            [&](PreviousMonth&) -> std::optional<Task> { return move_month(app, -1); },
            [&](NextMonth&) -> std::optional<Task> { return move_month(app, 1); },
            [&](SelectNetwork& x) -> std::optional<Task> { return select_network(app, x.id); },
            [&](NetworkPicked& x) -> std::optional<Task> { return select_network(app, x.choice.id); },
            [&](OpenReferenceNetwork&) -> std::optional<Task> { return open_reference_network(app); },
            [&](auto&) -> std::optional<Task> { return std::nullopt; },
        });
}

void change_day(App& app, const Date& day) { app.enter_day(day); }

Task update_networks_loaded(App& app, NetworksLoaded m) {
    // A failed read is reported and leaves the previous list and the selected network in place.
    if (!m.result) {
        app.handle_api_error(std::move(m.result).error());
        return Task::none();
    }
    // Stored before the checks below, since `list` and `listed` read the new networks through
    // app.networks.
    app.networks = std::move(*m.result);
    const auto& list = app.networks;
    auto listed = [&](const Uuid& id) {
        return std::any_of(list.begin(), list.end(), [&](const NetworkSummaryDto& n) { return n.id == id; });
    };
    // A deletion asked for a network gone from the list is asked no more.
    if (app.pending_confirmation)
        if (const auto* deletion = app.pending_confirmation->on_confirm->get_if<DeleteNetwork>(); deletion && !listed(deletion->id))
            app.pending_confirmation.reset();
    // A selection that is still listed is kept, and the screen is not reloaded.
    if (app.selected_network && listed(*app.selected_network)) return Task::none();
    // With an empty list there is nothing to choose, and the selection is left as it was. The
    // fallback to the first entry further down relies on this return.
    if (list.empty()) return Task::none();

    auto has_content = [](const NetworkSummaryDto& n) { return n.lineCount >= 1 || n.stopCount >= 1; };
    // Candidates are tried in order: the network remembered for this account, the first
    // non-variant with a line or a stop, the first of any kind with content, then the first
    // listed. Given an empty A, a variant B with 3 lines and a non-variant C with 12 stops, C is
    // chosen; without C it is B, and with A alone it is A.
    std::optional<Uuid> chosen;
    const auto remembered =
        app.settings.lastNetworks.find(remembered_network_key(app.server_url.get(), app.settings.username));
    // The remembered network may have gone from the server since, so it counts only if it is in
    // the new list.
    if (remembered != app.settings.lastNetworks.end() && listed(remembered->second)) chosen = remembered->second;
    if (!chosen) {
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const NetworkSummaryDto& n) { return !n.isVariant && has_content(n); });
        if (it != list.end()) chosen = it->id;
    }
    if (!chosen) {
        const auto it = std::find_if(list.begin(), list.end(), has_content);
        if (it != list.end()) chosen = it->id;
    }
    if (!chosen) chosen = list.front().id;
    // An automatic choice is saved like one made by the user, so it becomes the remembered network
    // of this account.
    remember_network(app, *chosen);
    // The other screens are not reloaded for a network chosen here.
    return network_screen(app.screen) ? app.reload_screen() : Task::none();
}

}  // namespace melvora::app
