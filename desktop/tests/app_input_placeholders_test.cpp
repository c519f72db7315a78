// Headless, every form of the record, settings, map, graph, day and workshop screens: an input's
// placeholder is drawn faint, and it is never a number, date or time that an empty field would
// not send.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/message/map.hpp"
#include "app/state/map_state.hpp"
#include "app_test_support.hpp"
#include "theme/palette.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "views/blocks/blocks_screen.hpp"
#include "views/day_planning/day_tabs.hpp"
#include "views/graph/graph_screen.hpp"
#include "views/network_map/screen_view.hpp"
#include "views/records/contracts_view.hpp"
#include "views/records/customers_view.hpp"
#include "views/records/fleet_view.hpp"
#include "views/records/payroll_view.hpp"
#include "views/records/quotes_view.hpp"
#include "views/records/regular_services_view.hpp"
#include "views/records/staff_view.hpp"
#include "views/records/subcontracting_view.hpp"
#include "views/settings/settings_screen.hpp"
#include "views/workshop/workshop_screen.hpp"

namespace melvora::app {
namespace {

using test::Harness;

// Equal numbers give equal ids, which is how the data built below refers to itself: the link's
// ends are the stops made with 1 and 2. Only byte 15 is set and the cast keeps the low eight bits,
// so 257 would give the same id as 1; stay within 0 to 255.
Uuid ph_id(int n) {
    Uuid u;
    u.bytes[15] = static_cast<std::uint8_t>(n);
    return u;
}

// A map with one stop pair, their link and a line, on the map screen.
void with_map(Harness& h) {
    h.app.enter_screen(Screen::NetworkMap);
    // The same id as the map's networkId below, so the scope and the map put in the state name one
    // network.
    h.app.enter(Scope::Network, ph_id(90));
    h.app.basemap = Basemap::None;
    NetworkMapDto m;
    m.networkId = ph_id(90);
    for (int i = 1; i <= 2; ++i) {
        MapStopDto s;
        s.id = ph_id(i);
        s.code = "S" + std::to_string(i);
        s.name = "Arrêt " + std::to_string(i);
        // The two stops share a latitude and differ in longitude, 4.801 and 4.802, so the link
        // joins two distinct points.
        s.lon = 4.8 + i * 0.001;
        s.lat = 45.75;
        m.stops.push_back(s);
    }
    MapLinkDto link;
    link.id = ph_id(50);
    // Both ends must be ids of stops made in the loop above.
    link.from = ph_id(1);
    link.to = ph_id(2);
    link.length = 850;
    link.geometry = {1, 2, 3, 4};
    m.links = {link};
    h.app.network_map = m;
}

// A line graph of three trips under one regime.
void with_graph(Harness& h) {
    h.app.enter_screen(Screen::Graph);
    TimeDistanceGraphDto g;
    // The stops take ids 60 to 62, apart from the trips' 1 to 3 and the pattern's 70.
    for (int i = 0; i < 3; ++i) g.stops.push_back({ph_id(60 + i), "S" + std::to_string(i), "Arrêt " + std::to_string(i)});
    GraphRouteDto r;
    r.name = "Aller";
    // These are positions in g.stops, so the route passes through all three stops in order.
    r.axisIndexes = {0, 1, 2};
    g.routes.push_back(r);
    for (int n = 1; n <= 3; ++n) {
        GraphTripDto t;
        t.id = ph_id(n);
        t.code = "A1" + std::to_string(n);
        // Seconds from midnight, one departure for each stop of the route. Trip 1 leaves at 25200,
        // 25800 and 26400, which is 07:00, 07:10 and 07:20; trips 2 and 3 follow one and two hours
        // later.
        t.departures = {3600 * (6 + n), 3600 * (6 + n) + 600, 3600 * (6 + n) + 1200};
        // Must stay equal to the id of the pattern added after the loop, or the trips would refer
        // to a regime the graph does not hold.
        t.servicePatternId = ph_id(70);
        g.trips.push_back(t);
    }
    ServicePatternDto weekdays;
    weekdays.id = ph_id(70);
    weekdays.code = "LAV";
    weekdays.weekdays = "MondayToFriday";
    g.patterns = std::vector<ServicePatternDto>{weekdays};
    h.app.line_graph = g;
    // The scope takes the id from the graph itself, so the two agree although the line is left as
    // built by default.
    h.app.enter(Scope::GraphLine, g.line.id);
    h.app.settings.graphRightOpen = true;
}

// One screen in one state. A screen with several tabs or panels has an entry for each, since a
// single drawing shows only the inputs of the state it was put in.
struct Form {
    // Also the first half of the keys in true_defaults(), so a rename has to be made in both
    // places.
    const char* name;
    // Puts the harness in the state the form needs, then builds the view. It is called once per
    // theme, each time on a new harness that is already logged in.
    std::function<ui::Element(Harness&, const theme::UiPalette&)> view;
    const char* shows;  // a placeholder the form draws: the form is there
};

// Built on the first call and then shared by both themes; the functions capture nothing, so
// running one leaves no trace in the table. A new form needs an entry here, and one in
// true_defaults() for each of its placeholders that reads as a value.
const std::vector<Form>& forms() {
    static const std::vector<Form> all = {
        {"staff", [](Harness& h, const theme::UiPalette& p) { return views::staff_screen_view(h.app, p); }, "JJ/MM/AAAA"},
        {"customers", [](Harness& h, const theme::UiPalette& p) { return views::customers_screen_view(h.app, p); },
         "14 chiffres"},
        {"subcontracting",
         [](Harness& h, const theme::UiPalette& p) { return views::subcontracting_screen_view(h.app, p); },
         "0X XX XX XX XX"},
        {"quotes",
         [](Harness& h, const theme::UiPalette& p) {
             // A round trip has a return departure as well, whose 17:00 placeholder is listed in
             // true_defaults().
             h.app.quote_form.fields["round_trip"] = "1";
             return views::quotes_screen_view(h.app, p);
         },
         "montant HT en €"},
        {"contracts", [](Harness& h, const theme::UiPalette& p) { return views::contracts_screen_view(h.app, p); },
         "montant HT en €"},
        {"regular services",
         [](Harness& h, const theme::UiPalette& p) { return views::regular_services_screen_view(h.app, p); }, "HH:MM"},
        {"fleet", [](Harness& h, const theme::UiPalette& p) { return views::fleet_screen_view(h.app, p); }, "en kWh"},
        {"payroll rules",
         [](Harness& h, const theme::UiPalette& p) {
             h.app.allowance_rules = AllowanceRulesDto{};
             h.app.put(h.app.leave_balances, LeaveBalancesDto{});
             // This entry and the next build the same payroll view; the tab chosen here decides
             // which inputs are checked.
             h.app.payroll_tab = PayrollTab::Rules;
             return views::payroll_screen_view(h.app, p);
         },
         "en %"},
        {"leave balances",
         [](Harness& h, const theme::UiPalette& p) {
             LeaveBalancesDto b;
             // One driver's line gives the tab a row to draw.
             LeaveLineDto line;
             line.driverId = ph_id(5);
             line.driver = "MARTIN Julie";
             b.lines = {line};
             h.app.put(h.app.leave_balances, b);
             h.app.payroll_tab = PayrollTab::LeaveBalances;
             return views::payroll_screen_view(h.app, p);
         },
         "par défaut"},
        {"establishments", [](Harness& h, const theme::UiPalette& p) { return views::establishments_tab_view(h.app, p); },
         "5 chiffres"},
        {"vehicle categories",
         [](Harness& h, const theme::UiPalette& p) { return views::vehicle_categories_tab_view(h.app, p); }, "€ par km"},
        {"map line",
         [](Harness& h, const theme::UiPalette& p) {
             with_map(h);
             // Sent as a message, so the application's own update step opens the form. The map has
             // to be in place first, because with_map also enters the screen and the network.
             h.send(NewLine{});
             return views::map::network_map_screen_view(h.app, p);
         },
         "SAE-12"},
        {"map link",
         [](Harness& h, const theme::UiPalette& p) {
             with_map(h);
             // The id of the link that with_map puts between its two stops.
             h.send(SelectLink{ph_id(50)});
             return views::map::network_map_screen_view(h.app, p);
         },
         "vide = règles"},
        {"map stop",
         [](Harness& h, const theme::UiPalette& p) {
             with_map(h);
             h.send(SelectStop{ph_id(1)});
             return views::map::network_map_screen_view(h.app, p);
         },
         "en kW"},
        {"map travel times",
         [](Harness& h, const theme::UiPalette& p) {
             with_map(h);
             h.app.network_panel_tab = NetworkPanelTab::Times;
             return views::map::network_map_screen_view(h.app, p);
         },
         "110"},
        {"map adoption",
         [](Harness& h, const theme::UiPalette& p) {
             with_map(h);
             NetworkSummaryDto draft;
             // The network that with_map entered, now listed as a variant, which is the case the
             // adoption form is about.
             draft.id = ph_id(90);
             draft.isVariant = true;
             h.app.networks = {draft};
             h.app.network_panel_tab = NetworkPanelTab::Scenarios;
             return views::map::network_map_screen_view(h.app, p);
         },
         "JJ/MM/AAAA"},
        {"graph design",
         [](Harness& h, const theme::UiPalette& p) {
             // No trip is selected here. The next two entries draw the same panel with two trips
             // and with one, and expect a different placeholder each time.
             with_graph(h);
             return views::graph_side_panel(h.app, p);
         },
         "HH:MM, HH:MM, …"},
        {"graph selection",
         [](Harness& h, const theme::UiPalette& p) {
             with_graph(h);
             h.app.selected_trips = {ph_id(1), ph_id(2)};
             // The single selected trip is also one of the selected set, so the two fields do not
             // contradict each other.
             h.app.selected_trip = ph_id(2);
             return views::graph_side_panel(h.app, p);
         },
         "115"},
        {"graph trip",
         [](Harness& h, const theme::UiPalette& p) {
             with_graph(h);
             h.app.selected_trips = {ph_id(1)};
             h.app.selected_trip = ph_id(1);
             return views::graph_side_panel(h.app, p);
         },
         "n° d'arrêt"},
        {"graph costing",
         [](Harness& h, const theme::UiPalette& p) {
             h.app.enter_screen(Screen::Graph);
             return views::costing_tab_view(h.app, p);
         },
         "24000"},
        {"day incidents",
         [](Harness& h, const theme::UiPalette& p) {
             h.app.enter_screen(Screen::DayPlanning);
             return views::incidents_tab_view(h.app, p);
         },
         "en minutes"},
        {"day actuals",
         [](Harness& h, const theme::UiPalette& p) {
             h.app.enter_screen(Screen::DayPlanning);
             ActualRowDto r;
             r.itemId = ph_id(7);
             r.driver = "MARTIN Julie";
             // Planned from 27000 to 30600 seconds, that is 07:30 to 08:30.
             r.plannedStart = 27000;
             r.plannedEnd = 30600;
             h.app.actual_rows = {r};
             return views::actuals_tab_view(h.app, p);
         },
         "HH:MM"},
        {"day chains",
         [](Harness& h, const theme::UiPalette& p) {
             h.app.enter_screen(Screen::DayPlanning);
             return views::segment_chains_tab_view(h.app, p);
         },
         "60"},
        {"work orders",
         [](Harness& h, const theme::UiPalette& p) {
             h.app.enter_screen(Screen::Workshop);
             return views::work_orders_tab_view(h.app, p);
         },
         "JJ/MM/AAAA"},
        {"maintenance plans",
         [](Harness& h, const theme::UiPalette& p) {
             h.app.enter_screen(Screen::Workshop);
             return views::maintenance_plans_tab_view(h.app, p);
         },
         "facultatif"},
        {"duty work rules",
         [](Harness& h, const theme::UiPalette& p) {
             h.app.enter_screen(Screen::DriverDuties);
             h.app.work_rules_open = true;
             h.app.duty_board = DutyBoardDto{};
             return views::driver_duties_screen_view(h.app, p);
         },
         "inchangé"},
        {"parts stock",
         [](Harness& h, const theme::UiPalette& p) {
             h.app.enter_screen(Screen::Workshop);
             Part part;
             part.id = ph_id(20);
             part.reference = "FLT-01";
             part.name = "Filtre à huile";
             h.app.parts = {part};
             // Matches the id of the part put in the list just above, so the form edits a part
             // that exists.
             h.app.part_form.editing_id = ph_id(20);
             return views::parts_stock_tab_view(h.app, p);
         },
         "quantité"},
    };
    return all;
}

// Placeholders that read as a value and are one: what the empty field sends.
const std::set<std::pair<std::string, std::string>>& true_defaults() {
    // Keyed by form and exact text, so a default accepted on one form excuses nothing on another:
    // "10" is listed for quotes, while contracts needs its own "10.0". When a form's default
    // changes, its entry here has to change with it.
    static const std::set<std::pair<std::string, std::string>> all = {
        {"quotes", "08:00"},              // Départ: 08:00
        {"quotes", "17:00"},              // Départ retour: 17:00
        {"quotes", "10"},                 // TVA: 10 %
        {"quotes", "50"},                 // Voyageurs: 50
        {"quotes", "1"},                  // Véhicules: 1
        {"contracts", "0.0"},             // Révision: 0 %
        {"contracts", "10.0"},            // TVA: 10 %
        {"contracts", "30"},              // Délai paiement: 30 days
        {"regular services", "08:00"},    // Arrivée: 08:00
        {"regular services", "10"},       // Avant / Après: 10 min
        {"payroll rules", "25"},          // Droit annuel par défaut: 25 days
        {"leave balances", "0"},          // Report: 0 days
        {"map travel times", "110"},      // % du temps routier: 110
        {"map travel times", "22"},       // Vitesse commerciale: 22 km/h
        {"map travel times", "50"},       // Vitesse plafond: 50 km/h
        {"graph design", "30"},           // Pas (min) of the generator: 30
        {"graph design", "2"},            // Pas of the numbering: 2
        {"graph design", "101"},          // Début of the whole day's renumbering: 101
        {"graph selection", "5"},         // Décalage: 5 min
        {"graph selection", "115"},       // Profil HP / HC: 115 %
        {"graph selection", "10"},        // Début of the selection's renumbering: 10
        {"graph selection", "2"},         // Pas of the renumbering: 2
        {"graph trip", "5"},              // Décalage: 5 min
        {"graph trip", "1"},              // 1er arrêt #: the first stop
        {"graph costing", "1.45"},        // €/km commercial
        {"graph costing", "1.15"},        // €/km HLP
        {"graph costing", "34.0"},        // €/h conducteur
        {"graph costing", "24000"},       // Fixe €/véh./an
        {"graph costing", "0"},           // Péages & divers €/j
        {"day chains", "60"},             // Attente payée: 60 min
    };
    return all;
}

// True when any one of three patterns is found. The search looks anywhere in the text, so only the
// anchors in a pattern tie it to the start or end.
bool reads_as_value(const std::string& placeholder) {
    // The whole text must be digits and separators, starting with a digit. "04 00 00 00 00"
    // matches; "14 chiffres" fails at the "c" and "0X XX XX XX XX" at the first "X".
    static const std::regex bare("^[0-9][0-9 .,:/-]*$");
    // Finds a date inside a longer text too. Both slashes and digits on each side are required, so
    // "C1 / 12" and "JJ/MM/AAAA" do not match.
    static const std::regex date("[0-9]{1,2}/[0-9]{1,2}/[0-9]{2,4}");
    // Catches times in texts the first pattern rejects: "7:00-9:00=15" fails there on the "=", but
    // matches here at "7:00". The leading group stops a match from starting in the middle of a
    // longer number.
    static const std::regex time("(^|[^0-9])[0-9]{1,2}:[0-9]{2}");
    return std::regex_search(placeholder, bare) || std::regex_search(placeholder, date) ||
           std::regex_search(placeholder, time);
}

TEST(InputPlaceholders, FaintAndNeverAValueTheEmptyFieldWouldNotSend) {
    for (const bool light : {false, true}) {
        const theme::UiPalette p = theme::ui_palette(light);
        // If both colours were equal, the colour check below would pass for a placeholder drawn as
        // ordinary text.
        ASSERT_NE(p.text_faint, p.text);
        for (const Form& f : forms()) {
            const std::string where = std::string(f.name) + (light ? " (light)" : " (dark)");
            // A new harness for each form and theme, because the view functions change the
            // application's state and the next form would otherwise start from it.
            Harness h;
            h.login();
            ui::testing::Drawn d(f.view(h, p), {1600, 2400});
            bool shown = false;
            for (const auto& e : d.rec.edits) {
                if (e.placeholder.empty()) continue;
                // Stays true once the expected text has been met, whatever inputs follow.
                shown = shown || e.placeholder == f.shows;
                EXPECT_EQ(e.placeholder_color, p.text_faint) << where << ": " << e.placeholder;
                if (reads_as_value(e.placeholder)) {
                    // "08:00" passes on quotes because that pair is listed; the same text on the
                    // staff form would fail. A hint such as "HH:MM" never gets this far.
                    EXPECT_TRUE(true_defaults().contains({f.name, e.placeholder}))
                        << where << ": \"" << e.placeholder << "\" reads as a value the empty field does not send";
                }
            }
            // Without this, a form that drew no input at all would pass, as the loop would have
            // nothing to check.
            EXPECT_TRUE(shown) << where << ": no input \"" << f.shows << "\"";
        }
    }
}

// Tests the detector itself: if it stopped recognising values, the test above would pass without
// checking any of them.
TEST(InputPlaceholders, ValueLookingTexts) {
    // "06:20, 07:00…" depends on the time pattern, since the ellipsis is outside the characters
    // the first one allows.
    for (const char* v : {"31/12/2028", "07:15", "120.00", "4500.00", "0.0", "4", "04 00 00 00 00", "1/9/26",
                          "06:20, 07:00…", "19/10/2026-02/11/2026", "7:00-9:00=15"})
        EXPECT_TRUE(reads_as_value(v)) << v;
    // Digits alone do not make a value: "A101" and "ex. : M-001" contain some, but start with a
    // letter and hold no full date or time.
    for (const char* h : {"JJ/MM/AAAA", "HH:MM", "montant HT en €", "en minutes", "facultatif", "ex. : M-001",
                          "0X XX XX XX XX", "HH:MM-HH:MM=min@%, …", "A101", "C1 / 12"})
        EXPECT_FALSE(reads_as_value(h)) << h;
}

}  // namespace
}  // namespace melvora::app
