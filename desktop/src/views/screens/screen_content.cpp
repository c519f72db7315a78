/*
 * Turns the current screen held in the app state into the element tree of the content area. One
 * switch hands the same read-only state and palette to the view function of that screen and
 * returns its result unchanged, so nothing is kept from one call to the next. A value that matches
 * no case ends in a generic page made of the screen's icon, title and subtitle. A new screen needs
 * its header included here and its own case in the switch.
 */
#include "views/screens/screen_content.hpp"

#include "views/blocks/blocks_screen.hpp"
#include "views/common/blocks.hpp"
#include "views/day_planning/control_station.hpp"
#include "views/day_planning/day_planning_screen.hpp"
#include "views/network_map/screen_view.hpp"
#include "views/records/contracts_view.hpp"
#include "views/records/customers_view.hpp"
#include "views/records/fleet_view.hpp"
#include "views/records/invoices_view.hpp"
#include "views/records/payroll_view.hpp"
#include "views/records/quotes_view.hpp"
#include "views/records/regular_services_view.hpp"
#include "views/records/staff_view.hpp"
#include "views/records/subcontracting_view.hpp"
#include "views/graph/graph_screen.hpp"
#include "views/settings/settings_screen.hpp"
#include "views/rosters/rosters_screen.hpp"
#include "views/workshop/workshop_screen.hpp"

namespace melvora::views {

namespace {

/// A screen without a view of its own.
ui::Element placeholder(app::Screen s, const theme::UiPalette& p) {
    // All three texts are looked up from the screen value, so the page needs no wording of its
    // own.
    return empty_state(app::screen_icon_name(s), app::screen_title(s), app::screen_subtitle(s), p);
}

}  // namespace

ui::Element screen_content(const app::App& app, const theme::UiPalette& p) {
    // There is deliberately no `default` label: with one, the compiler would stop reporting a
    // screen that has no case.
    switch (app.screen) {
        case app::Screen::ControlStation: return control_station_screen_view(app, p);
        case app::Screen::DayPlanning: return day_planning_screen_view(app, p);
        // This view lives in the nested `map` namespace, hence the qualifier the other cases do
        // without.
        case app::Screen::NetworkMap: return map::network_map_screen_view(app, p);
        case app::Screen::Graph: return graph_screen_view(app, p);
        case app::Screen::VehicleBlocks: return vehicle_blocks_screen_view(app, p);
        case app::Screen::DriverDuties: return driver_duties_screen_view(app, p);
        case app::Screen::Staff: return staff_screen_view(app, p);
        case app::Screen::Fleet: return fleet_screen_view(app, p);
        case app::Screen::Customers: return customers_screen_view(app, p);
        case app::Screen::Quotes: return quotes_screen_view(app, p);
        case app::Screen::Contracts: return contracts_screen_view(app, p);
        case app::Screen::Invoices: return invoices_screen_view(app, p);
        case app::Screen::Payroll: return payroll_screen_view(app, p);
        case app::Screen::Subcontracting: return subcontracting_screen_view(app, p);
        case app::Screen::RegularServices: return regular_services_screen_view(app, p);
        case app::Screen::Settings: return settings_screen_view(app, p);
        case app::Screen::Rosters: return rosters_screen_view(app, p);
        case app::Screen::AgentServices: return agent_services_screen_view(app, p);
        case app::Screen::Workshop: return workshop_screen_view(app, p);
    }
    // Every screen has its case above (the compiler names one left out); only a value outside
    // the enumeration lands here.
    return placeholder(app.screen, p);
}

}  // namespace melvora::views
