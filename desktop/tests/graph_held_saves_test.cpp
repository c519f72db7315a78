// The trip sheet and the regime form through a save whose answer comes late: it settles only what
// it sent, on the record it was sent for, and a save after a reload carries the other user's change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/message/graph.hpp"
#include "app/state/graph_state.hpp"
#include "app_test_support.hpp"
#include "graph_form_rig.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace graph_held_saves {

using testing::Reply;

Uuid held_id(int n) { return test::GraphFormRig::id(n); }
std::string trip_path(int n) { return "/api/trips/" + held_id(n).to_string(); }
std::string regime_path(int n) { return "/api/service-patterns/" + held_id(n).to_string(); }

using HeldGraphRig = test::GraphFormRig;

struct GraphFormCase {
    const char* name;
    std::function<Message(int record)> open;
    std::function<Message(const std::string& key, const std::string& text)> edit;
    Message save;
    std::string put;  ///< the save's target for record 1
    Reply accepted;
    std::pair<std::string, std::string> a, b, c;
    std::function<std::string(const App&, const std::string& key)> shown;
    std::function<bool(const App&, const std::string& key)> edited;
};

std::vector<GraphFormCase> graph_forms() {
    ServicePatternDto saved;
    saved.id = held_id(70);
    saved.code = "R70";
    return {
        {"trip sheet", [](int n) { return Message{SelectGraphTrip{held_id(n)}}; },
         [](const std::string& k, const std::string& t) { return Message{TripFormFieldChanged{k, t}}; }, SaveTripForm{},
         trip_path(1), Reply::json(200, "{}"), {"headsign", "Lycée"}, {"notes", "Car 12"}, {"code", "B2"},
         [](const App& a, const std::string& k) {
             if (k == "headsign") return a.trip_form_headsign;
             if (k == "notes") return a.trip_form_notes;
             return a.trip_form_code;
         },
         [](const App& a, const std::string& k) { return a.trip_form_edited.edited(k); }},
        {"regime form", [](int n) { return Message{EditRegime{held_id(n == 1 ? 70 : 71)}}; },
         [](const std::string& k, const std::string& t) {
             return k == "name" ? Message{RegimeNameChanged{t}} : Message{RegimeFieldChanged{k, t}};
         },
         SaveRegime{}, regime_path(70), Reply::json(200, json::encode(saved)), {"name", "Scolaire"},
         {"added", "02/05/2027"}, {"end", "30/06/2027"},
         [](const App& a, const std::string& k) {
             const RegimeForm& f = a.read(a.regime_form);
             if (k == "name") return f.name;
             if (k == "added") return f.added;
             return f.end;
         },
         [](const App& a, const std::string& k) { return a.read(a.regime_form).edited.edited(k); }},
    };
}

// Type A, save with the answer held, type B, or open record 2 and type C there, then the answer:
// an acceptance settles A only, a refusal nothing; one toast either way.
TEST(GraphHeldSaves, ASaveSettlesWhatItSentOnTheRecordItWasSentFor) {
    for (const auto& f : graph_forms())
        for (const bool accepted : {true, false})
            for (const bool moved_on : {false, true}) {
                SCOPED_TRACE(std::string(f.name) + (accepted ? ", accepted" : ", refused") + (moved_on ? ", moved on" : ""));
                HeldGraphRig h;
                h.server.on("PUT", f.put, accepted ? f.accepted : Reply::json(409, R"({"detail":"Refusé"})"));
                h.send(f.open(1));
                h.send(f.edit(f.a.first, f.a.second));
                Task held = h.app.update(Message(f.save));
                h.send(f.edit(f.b.first, f.b.second));
                if (moved_on) {
                    h.send(f.open(2));
                    h.send(f.edit(f.c.first, f.c.second));
                }
                h.drive(std::move(held));
                const auto outcomes = h.outcomes();
                ASSERT_EQ(outcomes.size(), 1u) << ::testing::PrintToString(outcomes);
                EXPECT_EQ(h.app.toasts.back().kind, accepted ? ToastKind::Success : ToastKind::Error);
                if (moved_on) {
                    EXPECT_TRUE(f.edited(h.app, f.c.first));
                    EXPECT_EQ(f.shown(h.app, f.c.first), f.c.second);
                    EXPECT_FALSE(f.edited(h.app, f.a.first));
                    continue;
                }
                EXPECT_EQ(f.edited(h.app, f.a.first), !accepted);
                if (!accepted) {
                    EXPECT_EQ(f.shown(h.app, f.a.first), f.a.second);
                }
                EXPECT_TRUE(f.edited(h.app, f.b.first));
                EXPECT_EQ(f.shown(h.app, f.b.first), f.b.second);
            }
}

// Another user changes a field of the record the user did not type; the reload shows it and the
// save sends it beside what was typed.
TEST(GraphHeldSaves, ASaveAfterAReloadCarriesAnotherUsersChange) {
    struct Case {
        const char* name;
        Message open;
        Message edit;
        Message save;
        std::string put;
        std::function<void(TimeDistanceGraphDto&)> change;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases = {
        {"trip sheet", SelectGraphTrip{held_id(1)}, TripFormFieldChanged{"headsign", "Lycée"}, SaveTripForm{}, trip_path(1),
         [](TimeDistanceGraphDto& g) { g.trips[0].code = "Z9"; }, {R"("code":"Z9")", R"("headsign":"Lycée")"}},
        {"regime form", EditRegime{held_id(70)}, RegimeNameChanged{"Scolaire"}, SaveRegime{}, regime_path(70),
         [](TimeDistanceGraphDto& g) { (*g.patterns)[0].removedDates = std::vector<Date>{Date{2026, 12, 24}}; },
         {R"("name":"Scolaire")", R"("removedDates":["2026-12-24"])"}},
    };
    ServicePatternDto saved;
    saved.id = held_id(70);
    saved.code = "R70";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldGraphRig h;
        h.server.on("PUT", c.put, Reply::json(200, json::encode(saved)));
        h.send(Message(c.open));
        h.send(Message(c.edit));
        c.change(h.graph);
        h.serve();
        h.drive(h.app.reload_screen());
        const std::size_t from = h.mark();
        h.send(Message(c.save));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].path, c.put);
        for (const std::string& part : c.sent) EXPECT_NE(sent[0].body.find(part), std::string::npos) << part << " in " << sent[0].body;
    }
}

}  // namespace graph_held_saves
}  // namespace melvora::app
