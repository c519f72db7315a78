// A refusal of the trip sheet's or the regime form's save that lands late: once the user chose
// another trip or regime, or left the form, its error names the record it refused.
#include <gtest/gtest.h>

#include <algorithm>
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
namespace graph_refusals {

using testing::Reply;

Uuid gid(int n) { return test::GraphFormRig::id(n); }
using RefusalGraphRig = test::GraphFormRig;

/// A form of the graph opened on record 1 or 2, one field typed, and the save the server refuses.
struct GraphForm {
    const char* name;
    std::function<Message(int record)> open;
    Message edit;
    Message save;
    std::string put;
    std::string record;  ///< how a late refusal names it
    std::function<std::string(const App&)> typed;
    std::function<bool(const App&)> marked;
};

std::vector<GraphForm> graph_forms() {
    const auto trip_open = [](int n) { return Message{SelectGraphTrip{gid(n)}}; };
    const auto regime_open = [](int n) { return Message{EditRegime{gid(n == 1 ? 70 : 71)}}; };
    const std::string trip = "/api/trips/" + gid(1).to_string();
    const std::string regime = "/api/service-patterns/" + gid(70).to_string();
    return {
        {"trip sheet", trip_open, TripFormFieldChanged{"headsign", "Lycée"}, SaveTripForm{}, trip, "Course « A1 »",
         [](const App& a) { return a.trip_form_headsign; }, [](const App& a) { return a.trip_form_edited.edited("headsign"); }},
        {"trip renumbered", trip_open, TripFormFieldChanged{"code", "B7"}, SaveTripForm{}, trip, "Course « B7 »",
         [](const App& a) { return a.trip_form_code; }, [](const App& a) { return a.trip_form_edited.edited("code"); }},
        {"regime", regime_open, RegimeFieldChanged{"added", "02/05/2027"}, SaveRegime{}, regime, "Régime « R70 »",
         [](const App& a) { return a.read(a.regime_form).added; },
         [](const App& a) { return a.read(a.regime_form).edited.edited("added"); }},
        {"regime renamed", regime_open, RegimeNameChanged{"Scolaire"}, SaveRegime{}, regime, "Régime « Scolaire »",
         [](const App& a) { return a.read(a.regime_form).name; },
         [](const App& a) { return a.read(a.regime_form).edited.edited("name"); }},
    };
}

// Edit record 1, save with the refusal held, open record 2 or not, then the refusal: one error,
// naming record 1 only once record 2 is open; the text typed on record 1 stays while it is shown.
TEST(GraphRefusals, ALateRefusalNamesItsRecordOnceAnotherIsOpen) {
    for (const GraphForm& f : graph_forms())
        for (const bool moved_on : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (moved_on ? ", moved on" : ", still shown"));
            RefusalGraphRig h;
            h.server.on("PUT", f.put, Reply::json(409, R"({"detail":"Refusé"})"));
            h.send(f.open(1));
            h.send(Message(f.edit));
            const std::string edited = f.typed(h.app);
            Task held = h.app.update(Message(f.save));
            ASSERT_FALSE(held.is_none());
            if (moved_on) h.send(f.open(2));
            const std::string shown = f.typed(h.app);
            h.drive(std::move(held));
            const auto errors = h.errors();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].text.find("Refusé"), std::string::npos) << errors[0].text;
            EXPECT_EQ(errors[0].text.find(f.record) != std::string::npos, moved_on) << errors[0].text;
            EXPECT_EQ(f.typed(h.app), shown);
            if (!moved_on) {
                EXPECT_EQ(shown, edited);
                EXPECT_TRUE(f.marked(h.app));
            }
        }
}

// Leaving the form otherwise counts as moving on: the trip unselected or deleted, the regime
// edit cancelled.
TEST(GraphRefusals, AFormLeftOtherwiseStillGetsItsRefusalNamed) {
    struct Case {
        const char* form;
        const char* leave;
        std::function<void(RefusalGraphRig&)> run;
    };
    const std::vector<Case> cases = {
        {"trip sheet", "unselected", [](RefusalGraphRig& h) { h.send(SelectGraphTrip{std::nullopt}); }},
        // The deletion waits for the save of its trip: only its asking empties the sheet.
        {"trip sheet", "deleted",
         [](RefusalGraphRig& h) {
             h.server.on("POST", "/api/trips/get", Reply::json(200, "[]"));
             h.server.on("POST", "/api/trips/delete", Reply::empty(204));
             EXPECT_TRUE(h.app.update(DeleteSelectedTrip{}).is_none());
         }},
        {"regime", "cancelled", [](RefusalGraphRig& h) { h.send(CancelRegimeEdit{}); }},
    };
    const auto forms = graph_forms();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + ", " + c.leave);
        const auto f = std::find_if(forms.begin(), forms.end(), [&](const GraphForm& g) { return g.name == std::string(c.form); });
        ASSERT_NE(f, forms.end());
        RefusalGraphRig h;
        h.server.on("PUT", f->put, Reply::json(409, R"({"detail":"Refusé"})"));
        h.send(f->open(1));
        h.send(Message(f->edit));
        Task held = h.app.update(Message(f->save));
        c.run(h);
        h.drive(std::move(held));
        const auto errors = h.errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].text.find(f->record + " : "), std::string::npos) << errors[0].text;
    }
}

}  // namespace graph_refusals
}  // namespace melvora::app
