// The confirming writes behind a selection that the harvest's presses do not make: a quote chosen
// on "Devis" ("Créer la mission" and its "Enregistrer"), an item chosen on the day's board (a bar
// of the canvas; its panel's "Enregistrer" with another driver and a note, and the realised save
// of its row with a time typed), a route redrawn in the map's itinerary builder (its stops clicked
// on the map's canvas) and the travel-time rules typed in the map's "Temps" tab, the pay rules and
// a leave balance typed on "Prépaie & Congés".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/message/day_planning.hpp"
#include "app/message/map.hpp"
#include "app/message/payroll.hpp"
#include "app/message/records.hpp"
#include "app/message/results.hpp"
#include "confirming_writes.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/screens/screen_content.hpp"

namespace melvora::app {
namespace confirming_writes {

namespace follow_up {

/// What each enabled button and clickable area of the screen's view sends, with its text, in a
/// window tall enough for the item panel's foot; a request behind a confirmation is what its
/// confirm sends.
void each_press(const App& app, const std::function<void(const std::string&, const Message&)>& f) {
    ui::testing::ViewTester t(views::screen_content(app, theme::ui_palette(app.light_theme)), ui::Size{1360, 2400},
                              ui::testing::ViewTester::Undrawn{});
    for (const char* kind : {"button", "mouse_area"})
        for (const ui::testing::Found& b : t.find_all(kind)) {
            if (!b.enabled || b.visible.width <= 0 || b.visible.height <= 0) continue;
            const ui::Point centre{b.visible.x + b.visible.width / 2, b.visible.y + b.visible.height / 2};
            for (const Message& m : ui::testing::ViewTester::of<Message>(t.click(centre))) {
                if (const AskConfirm* ask = m.get_if<AskConfirm>()) f(b.text, *ask->request.on_confirm);
                else f(b.text, m);
            }
        }
}

/// A selection made on a copy of the screen's client, and the requests then taken from its view.
struct Selection {
    Screen screen;
    /// The steps that select (and type), in the planner's words; false when nothing can be chosen.
    std::function<bool(Client&, std::string&)> select;
    std::vector<std::string> types;
    /// Requests of a tab not shown, asked on the same client, with what the planner does.
    std::vector<std::pair<Message, std::string>> asked = {};
};

std::vector<Selection> selections() {
    return {
        {Screen::Quotes,
         [](Client& c, std::string& said) {
             // A quote with no mission yet: "Créer la mission" makes its first.
             const auto& quotes = c.app.quotes.items();
             const auto q = std::find_if(quotes.begin(), quotes.end(), [](const Quote& q) { return q.segmentIds.empty(); });
             if (q == quotes.end()) return false;
             said = "« " + q->number + " » puis ";
             c.ask(SelectQuote{q->id});
             c.deliver_all();
             return true;
         },
         {"CreateMissionFromQuote", "SaveQuote"}},
        {Screen::DayPlanning,
         [](Client& c, std::string& said) {
             // An item of the realised rows, given another driver and a note in its panel, and its
             // realised end typed: the realised save waits for the panel's.
             if (!c.app.day_plan) return false;
             const auto& items = c.app.day_plan->circulations;
             const auto it = std::find_if(items.begin(), items.end(), [&](const CirculationDto& i) {
                 return i.driverId && !i.cancelled &&
                        std::any_of(c.app.actual_rows.begin(), c.app.actual_rows.end(),
                                    [&](const ActualRowDto& r) { return r.itemId == i.segmentId; });
             });
             if (it == items.end()) return false;
             const auto& drivers = c.app.day_plan->drivers;
             const auto other = std::find_if(drivers.begin(), drivers.end(), [&](const PlanResourceDto& d) { return d.id != *it->driverId; });
             if (other == drivers.end()) return false;
             said = "« " + it->code + " » (Frise planning) puis « " + other->label + " » puis « Quai 4 » en note puis ";
             c.ask(SelectPlanningItem{it->segmentId});
             c.deliver_all();
             c.ask(SelectItemDriver{other->id});
             c.ask(ItemNotesChanged{"Quai 4"});
             c.ask(ActualFieldChanged{"end", "23:58", it->segmentId});
             return c.app.planning_item == std::optional<Uuid>(it->segmentId);
         },
         {"SaveItemOverride"},
         {{Message{SaveActuals{}}, "« 23:58 » en fin réalisée puis « Enregistrer le réalisé »"}}},
        {Screen::NetworkMap,
         [](Client& c, std::string& said) {
             // A route of a line redrawn in the itinerary builder (the line, the route, "Éditer
             // arrêts"), its name typed and its first stop clicked again at its end.
             if (!c.app.network_map) return false;
             for (const MapLineDto& line : c.app.network_map->lines)
                 for (const MapRouteDto& route : line.routes) {
                     if (route.stopIds.size() < 2) continue;
                     said = "« " + line.code + " » puis « " + route.name + " » puis « Éditer arrêts » puis « " + route.name +
                            " direct » en nom puis son premier arrêt cliqué puis ";
                     c.ask(SelectLine{line.id});
                     c.deliver_all();
                     c.ask(SelectRoute{route.id});
                     c.deliver_all();
                     c.ask(EditRouteStops{route.id});
                     c.ask(RouteDraftNameChanged{route.name + " direct"});
                     c.ask(RouteDraftStopClicked{route.stopIds.front()});
                     return c.app.route_draft_stops.size() == route.stopIds.size() + 1;
                 }
             return false;
         },
         {"CreateRoute"}},
        {Screen::NetworkMap,
         [](Client& c, std::string& said) {
             // The network's travel-time rules, a percentage typed: their save and their
             // recomputation wait for each other.
             if (!c.app.read(c.app.travel_time_rules)) return false;
             said = "« Temps » puis « 120 » en % du temps routier puis ";
             c.ask(SelectNetworkPanelTab{NetworkPanelTab::Times});
             c.ask(TravelTimeRuleFieldChanged{"percent", "120"});
             return true;
         },
         {"SaveTravelTimeRules", "RecomputeTravelTimes"}},
        {Screen::Payroll,
         [](Client& c, std::string& said) {
             // A rule and a leave balance typed: each save waits for the other (both hold the balances).
             const auto& balances = c.app.read(c.app.leave_balances);
             if (!c.app.allowance_rules || !balances || balances->lines.empty()) return false;
             const LeaveLineDto& line = balances->lines.front();
             said = "« 9,75 » en indemnité repas puis « 27 » en droit de " + line.driver + " puis ";
             c.ask(PayrollRuleFieldChanged{"meal", "9,75"});
             c.ask(LeaveBalanceChanged{"27", line.driverId, false});
             return true;
         },
         {},
         {{Message{SavePayrollRules{}}, "« Enregistrer » (règles)"},
          {Message{SaveLeaveBalances{}}, "« Enregistrer » (soldes)"}}},
    };
}

}  // namespace follow_up

std::vector<Case> follow_ups(Screen screen, const std::shared_ptr<const App>& base) {
    std::vector<Case> out;
    for (const follow_up::Selection& s : follow_up::selections()) {
        if (s.screen != screen) continue;
        Client c(*base);
        std::string said;
        if (!s.select(c, said) || !c.app.user || c.app.screen != screen) continue;
        c.app.toasts.clear();
        const auto on = std::make_shared<const App>(c.app);
        follow_up::each_press(*on, [&](const std::string& text, const Message& m) {
            const std::string type = name_of(m);
            if (std::find(s.types.begin(), s.types.end(), type) == s.types.end()) return;
            const std::optional<Confirming> what = requesting(m);
            if (!what || std::any_of(out.begin(), out.end(), [&](const Case& k) { return k.what.type == type; })) return;
            out.push_back(Case{m, *what, said + "« " + text + " »", on});
        });
        for (const auto& [m, how] : s.asked)
            if (const std::optional<Confirming> what = requesting(m)) out.push_back(Case{m, *what, said + how, on});
    }
    return out;
}

// Each selection finds the writes it is made for: a view that no longer offers one after it
// would leave those writes out of the interleavings without a word.
TEST(ConfirmingWriteFollowUps, EachSelectionFindsTheWritesItIsMadeFor) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    Screens screens;
    for (const follow_up::Selection& s : follow_up::selections()) {
        const std::vector<Case> found = follow_ups(s.screen, screens.clients.at(s.screen));
        std::vector<std::string> wanted = s.types;
        for (const auto& [m, how] : s.asked) wanted.push_back(name_of(m));
        for (const std::string& type : wanted)
            EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const Case& c) { return c.what.type == type; }))
                << screen_title(s.screen) << " : " << type << " not found";
    }
}

}  // namespace confirming_writes
}  // namespace melvora::app
