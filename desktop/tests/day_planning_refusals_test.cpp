// The record forms of the day planning (adapted plans, incidents, chains, the board's item panel)
// through a refusal that lands late: once another record is chosen, its toast names the record
// refused; while the form still shows it, the server's text is enough.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/message/day_planning.hpp"
#include "app/state/day_state.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace day_planning_refusals {

using test::Harness;
using testing::Reply;

Uuid day_refusal_id(int n) { return test::numbered_uuid(n, 0x71); }
std::string day_refusal_ids(int n) { return day_refusal_id(n).to_string(); }

const Uuid kDayRefusalNetwork = day_refusal_id(9);

/// Logged in on the day-planning screen of network 9, with two records of each form listed:
/// plans "Neige 5" and "Neige 6", incidents at 08:30 and 09:10, chains E5 and E6, items C1 and C2.
struct DayRefusalHarness : Harness {
    int next_id = 200;
    DayRefusalHarness() {
        login();
        app.enter_screen(Screen::DayPlanning);
        app.enter(Scope::Network, kDayRefusalNetwork);
        app.services.new_uuid = [this] { return day_refusal_id(next_id++); };
        server.on("GET", "/api/planning/2026-03-05", Reply::json(200, "{}"));

        std::vector<AdaptedTransportPlanDto> plans(2);
        std::vector<Incident> incidents(2);
        std::vector<SegmentChain> chains(2);
        DayPlanDto plan;
        plan.circulations.resize(2);
        for (int n : {5, 6}) {
            AdaptedTransportPlanDto& p = plans[n - 5];
            p.id = day_refusal_id(n);
            p.name = "Neige " + std::to_string(n);
            p.coveragePercent = 60;
            Incident& i = incidents[n - 5];
            i.id = day_refusal_id(n);
            i.date = Date{2026, 3, 5};
            i.time = n == 5 ? 30600 : 33000;
            i.description = n == 5 ? "Porte arrière" : "Vitre brisée";
            SegmentChain& c = chains[n - 5];
            c.id = day_refusal_id(n);
            c.code = "E" + std::to_string(n);
            c.steps = {{day_refusal_id(11), 10}, {day_refusal_id(12), 10}};
            CirculationDto& item = plan.circulations[n - 5];
            item.segmentId = day_refusal_id(100 + n);
            item.code = "C" + std::to_string(n - 4);
            item.start = 25200;
            item.end = 28800;
        }
        send(AdaptedPlansLoaded{LoadKey{kDayRefusalNetwork, std::nullopt, std::nullopt, std::nullopt}, plans});
        send(IncidentsLoaded{incidents});
        send(SegmentChainsLoaded{chains});
        send(DayPlanLoaded{LoadKey{kDayRefusalNetwork, app.selected_date, std::nullopt, std::nullopt}, plan});
        app.toasts.clear();
    }
};

/// A form filled for record 1 (or a new one), typed on and saved, then filled for record 2.
struct DayRecordForm {
    const char* name;
    std::function<void(DayRefusalHarness&)> open;  ///< fills the form for record 1, or a new record
    std::function<Message(std::string)> type;   ///< a field typed
    std::function<std::string(const App&)> typed;
    Message save;
    std::string method;
    std::string path;
    Message other;     ///< fills the form for record 2
    std::string what;  ///< record 1 as a late refusal names it
};

std::vector<DayRecordForm> day_record_forms() {
    const auto pta = [](std::string text) { return Message(PtaFieldChanged{"name", std::move(text)}); };
    const auto pta_text = [](const App& a) { return a.pta_form.get("name"); };
    const auto incident = [](std::string text) { return Message(IncidentFieldChanged{"desc", std::move(text)}); };
    const auto incident_text = [](const App& a) { return a.day_screen->incident_form.desc; };
    const auto chain = [](std::string text) { return Message(SegmentChainFieldChanged{"label", std::move(text)}); };
    const auto chain_text = [](const App& a) { return a.chain_form.label; };
    const std::string pta_path = "/api/pta/" + day_refusal_ids(5);
    return {
        {"PTA", [](DayRefusalHarness& h) { h.send(EditPta{day_refusal_id(5)}); }, pta, pta_text, SavePta{},
         "PUT", pta_path, EditPta{day_refusal_id(6)}, "PTA « Neige 5 »"},
        // A new record is named as typed.
        {"new PTA", [](DayRefusalHarness& h) { h.send(NewPta{}); }, pta, pta_text, SavePta{}, "POST",
         "/api/networks/" + kDayRefusalNetwork.to_string() + "/pta", EditPta{day_refusal_id(6)}, "PTA « texte 1 »"},
        {"incident", [](DayRefusalHarness& h) { h.send(SelectIncident{day_refusal_id(5)}); }, incident, incident_text,
         // Named as sent, as every declared form's record.
         SaveIncident{}, "PUT", "/api/incidents/" + day_refusal_ids(5), SelectIncident{day_refusal_id(6)},
         "Incident « 08:30 texte 1 »"},
        {"new incident", [](DayRefusalHarness& h) { h.send(SelectIncident{std::nullopt}); }, incident, incident_text,
         SaveIncident{}, "POST", "/api/incidents", SelectIncident{day_refusal_id(6)}, "Incident « 08:00 texte 1 »"},
        {"chain", [](DayRefusalHarness& h) { h.send(SelectSegmentChain{day_refusal_id(5)}); }, chain, chain_text, SaveSegmentChain{},
         "PUT", "/api/segment-chains/" + day_refusal_ids(5), SelectSegmentChain{day_refusal_id(6)}, "Enchaînement « E5 »"},
        {"new chain",
         [](DayRefusalHarness& h) {
             h.send(SelectSegmentChain{std::nullopt});
             h.send(SegmentChainFieldChanged{"code", "E9"});
             h.send(AddChainSegment{day_refusal_id(11)});
             h.send(AddChainSegment{day_refusal_id(12)});
         },
         chain, chain_text, SaveSegmentChain{}, "POST", "/api/segment-chains", SelectSegmentChain{day_refusal_id(6)},
         "Enchaînement « E9 »"},
        {"item panel", [](DayRefusalHarness& h) { h.send(SelectPlanningItem{day_refusal_id(105)}); },
         [](std::string text) { return Message(ItemNotesChanged{std::move(text)}); },
         [](const App& a) { return a.item_notes; }, SaveItemOverride{day_refusal_id(105)}, "PUT",
         "/api/planning/2026-03-05/segments/" + day_refusal_ids(105), SelectPlanningItem{day_refusal_id(106)}, "Service « C1 »"},
    };
}

// Fill the form for record 1, type, save with the refusal held, (choose record 2 and type there,)
// then the refusal lands: one error toast with the server's text, naming record 1 only once the
// form shows another record; what was typed stays.
TEST(DayPlanningRefusals, ALateRefusalNamesItsRecordOnceAnotherIsShown) {
    for (const DayRecordForm& f : day_record_forms())
        for (const bool moved_on : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (moved_on ? ", moved on" : ""));
            DayRefusalHarness h;
            h.server.on(f.method, f.path, Reply::json(409, R"({"detail":"Refusé"})"));
            f.open(h);
            h.send(f.type("texte 1"));
            const std::size_t from = h.mark();
            Task held = h.app.update(Message(f.save));
            if (moved_on) {
                h.send(Message(f.other));
                h.send(f.type("texte 2"));
            }
            h.drive(std::move(held));
            ASSERT_EQ(h.writes(from).size(), 1u);
            EXPECT_EQ(h.writes(from)[0].path, f.path);
            ASSERT_EQ(h.app.toasts.size(), 1u);
            const Toast& t = h.app.toasts[0];
            EXPECT_EQ(t.kind, ToastKind::Error);
            EXPECT_NE(t.text.find("Refusé"), std::string::npos) << t.text;
            EXPECT_EQ(t.text.find(f.what) != std::string::npos, moved_on) << t.text;
            EXPECT_EQ(f.typed(h.app), moved_on ? "texte 2" : "texte 1");
        }
}

}  // namespace day_planning_refusals
}  // namespace melvora::app
