// The map's forms through a save whose answer comes late: it settles only what it sent, on the
// record it was sent for, and a save after a reload carries the other user's change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/message/map.hpp"
#include "app/state/map_state.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace network_map_held_saves {

using testing::Reply;

constexpr const char* kNet = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a61";
constexpr const char* kStop1 = "0190a1b2-c3d4-7e5f-8a9b-000000000011";
constexpr const char* kStop2 = "0190a1b2-c3d4-7e5f-8a9b-000000000012";
constexpr const char* kLine1 = "0190a1b2-c3d4-7e5f-8a9b-000000000031";
constexpr const char* kLine2 = "0190a1b2-c3d4-7e5f-8a9b-000000000032";

// The parse result is dereferenced unchecked, so the text must be a well-formed UUID, as the
// constants above are.
Uuid held_uuid(const char* text) { return *Uuid::parse(text); }
// The tail is appended as it stands and has to bring its own leading slash.
std::string net_path(std::string_view tail) { return "/api/networks/" + std::string(kNet) + std::string(tail); }

// The first stop has its optional fields filled with distinct values, so a save that loses one of
// them shows in the body. The second stop and line carry little, being needed just as the record
// to move on to.
const std::string kHeldMap =
    R"({"networkId":")" + std::string(kNet) + R"(","name":"Réseau","stops":[{"id":")" + kStop1 +
    R"(","code":"GAR","name":"Gare","kind":1,"lon":3.1,"lat":45.9,"isReliefPoint":true,"chargerKw":22.5,)"
    R"("dwellSeconds":45,"platforms":3,"platformLength":38,"directionTag":2,"referenceName":"Gare centre",)"
    R"("wheelchairAccessible":true,"hasAmenities":false,"isRegulationPoint":true,"maxLayoverMinutes":12},{"id":")" +
    kStop2 + R"(","code":"MAI","name":"Mairie","kind":0,"lon":3.2,"lat":45.8}],"links":[],"lines":[{"id":")" + kLine1 +
    R"(","code":"L1","shortName":"1","longName":"Gare - Lycée","mode":"Bus","color":"#FF0000","textColor":"FFFFFF",)"
    R"("routes":[],"sector":"Nord"},{"id":")" + kLine2 +
    R"(","code":"L2","shortName":"2","mode":"Bus","color":"#00FF00","routes":[]}]})";

// The values typed or served later (120, 25 and 70) differ from each number here, so a changed
// field cannot be mistaken for a loaded one.
const TravelTimeRulesDto kHeldRules{"AverageSpeed", 110, 22, 50, std::map<std::string, double>{}};

/// Logged in on the map of one network with two stops and two lines.
struct HeldMapRig : test::LoggedInHarness {
    // The replies must be registered before the reload is driven, because that reload fetches
    // them. Clearing the toasts last means outcomes() counts nothing from the setup.
    HeldMapRig() {
        app.enter_screen(Screen::NetworkMap);
        app.enter(Scope::Network, held_uuid(kNet));
        app.basemap = Basemap::None;
        server.on("GET", "/api/networks", Reply::json(200, R"([{"id":")" + std::string(kNet) + R"(","name":"Réseau"}])"));
        serve(kHeldMap, kHeldRules);
        drive(app.reload_screen());
        app.toasts.clear();
    }
    // Tests call this again to change what the next load receives, which is how another user's
    // change or a finished move reaches the app.
    void serve(const std::string& map, const TravelTimeRulesDto& rules) {
        server.on("GET", net_path("/map"), Reply::json(200, map));
        server.on("GET", net_path("/travel-time-rules"), Reply::json(200, json::encode(rules)));
    }
    /// The toasts that end a write: successes and errors.
    std::vector<std::string> outcomes() const {
        // Toasts of other kinds are left out, so a notice shown while a save is under way does not
        // count as its result.
        std::vector<std::string> out;
        for (const Toast& t : app.toasts)
            if (t.kind == ToastKind::Success || t.kind == ToastKind::Error) out.push_back(t.text);
        return out;
    }
};

// Replaces the first match only. If the text is not found, the expectation fails and the input
// comes back unchanged, so a fixture that has drifted is reported instead of quietly testing
// nothing. ASSERT_NE cannot be used in a function that returns a value.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

/// A form of the map: how a record is opened (record 1 or 2; none for the rules), a field
/// typed, and what the form shows and marks.
struct MapFormCase {
    const char* name;
    std::function<void(HeldMapRig&, int record)> open;  ///< null: the form has no records
    // Hides a difference between the messages: the stop and line messages take the text first and
    // then the key, the one for the rules takes the key first.
    std::function<Message(const std::string& key, const std::string& text)> edit;
    Message save;
    std::string put;  ///< the save's target for record 1
    // Stops and lines are accepted with an empty 204, the rules with a 200 and a body. That body
    // repeats the loaded rules, and after an acceptance the test checks A's mark, not its text.
    Reply accepted;
    // Pairs of field key and text: a is typed before the save, b while its answer is held, c on
    // record 2. The keys differ within a form, so each mark can be checked on its own. The rules
    // have no second record and leave c empty.
    std::pair<std::string, std::string> a, b, c;
    // Gives "<closed>" when the form is not open. No case types that text, so a form that closed
    // by mistake fails the comparison instead of dereferencing an empty optional.
    std::function<std::string(const App&, const std::string& key)> shown;
    // The marks live in different places: beside the form in the app for a stop, inside the form
    // for a line and for the rules. The line's check therefore also needs the form to be open.
    std::function<bool(const App&, const std::string& key)> edited;
};

std::vector<MapFormCase> map_forms() {
    return {
        {"stop form", [](HeldMapRig& h, int n) { h.send(SelectStop{held_uuid(n == 1 ? kStop1 : kStop2)}); },
         [](const std::string& k, const std::string& t) { return Message{StopFieldChanged{t, k}}; }, SaveStop{},
         std::string("/api/stops/") + kStop1, Reply::empty(204), {"dwell_seconds", "60"}, {"name", "Gare B"},
         {"reference_name", "Mairie C"},
         [](const App& a, const std::string& k) {
             if (!a.stop_form) return std::string("<closed>");
             if (k == "dwell_seconds") return a.stop_form->dwell_seconds;
             if (k == "name") return a.stop_form->name;
             // The last return serves every key not tested above, so a new key in the table needs
             // its own branch or it will read the wrong field.
             return a.stop_form->reference_name;
         },
         [](const App& a, const std::string& k) { return a.stop_form_edited.edited(k); }},
        {"line form",
         [](HeldMapRig& h, int n) {
             // Selecting a line does not fill its form here; EditLine has to follow. For a stop,
             // SelectStop is enough.
             h.send(SelectLine{held_uuid(n == 1 ? kLine1 : kLine2)});
             h.send(EditLine{});
         },
         [](const std::string& k, const std::string& t) { return Message{LineFieldChanged{t, k}}; }, SaveLine{},
         std::string("/api/lines/") + kLine1, Reply::empty(204), {"long_name", "Gare - Collège"}, {"sector", "Sud"},
         {"external_code", "EXT-2"},
         [](const App& a, const std::string& k) {
             if (!a.line_form) return std::string("<closed>");
             if (k == "long_name") return a.line_form->long_name;
             if (k == "sector") return a.line_form->sector;
             return a.line_form->external_code;
         },
         [](const App& a, const std::string& k) { return a.line_form && a.line_form->edited.edited(k); }},
        {"travel-time rules", nullptr,
         [](const std::string& k, const std::string& t) { return Message{TravelTimeRuleFieldChanged{k, t}}; },
         SaveTravelTimeRules{}, net_path("/travel-time-rules"), Reply::json(200, json::encode(kHeldRules)),
         {"percent", "120"}, {"avg_speed", "25"}, {},
         [](const App& a, const std::string& k) {
             const TravelTimeForm& f = a.read(a.travel_time_form);
             return k == "percent" ? f.percent : f.avg_speed;
         },
         [](const App& a, const std::string& k) { return a.read(a.travel_time_form).edited.edited(k); }},
    };
}

// Type A, save with the answer held, type B (and, where the form has records, open record 2 and
// type C), then the answer: an acceptance settles A only, a refusal nothing; one toast either way.
TEST(MapHeldSaves, ASaveSettlesWhatItSentOnTheRecordItWasSentFor) {
    // Three forms, two answers and two ways of going on make twelve runs, less the two in which
    // the rules would have to move to another record: ten. Each run builds its own rig, so no
    // marks or toasts carry over.
    for (const auto& f : map_forms())
        for (const bool accepted : {true, false})
            for (const bool moved_on : {false, true}) {
                if (moved_on && !f.open) continue;
                SCOPED_TRACE(std::string(f.name) + (accepted ? ", accepted" : ", refused") + (moved_on ? ", moved on" : ""));
                HeldMapRig h;
                // The reply is bound to record 1's address, the one record these runs save.
                h.server.on("PUT", f.put, accepted ? f.accepted : Reply::json(409, R"({"detail":"Refusé"})"));
                if (f.open) f.open(h, 1);
                h.send(f.edit(f.a.first, f.a.second));
                // Calling update directly returns the task without driving it. Until it is driven
                // below, the app has not seen the answer, and whatever is sent in between happens
                // while the save is pending.
                Task held = h.app.update(Message(f.save));
                h.send(f.edit(f.b.first, f.b.second));
                if (moved_on) {
                    f.open(h, 2);
                    h.send(f.edit(f.c.first, f.c.second));
                }
                h.drive(std::move(held));
                const auto outcomes = h.outcomes();
                // Stops the test here if the count is wrong, since back() on an empty list of
                // toasts would be undefined.
                ASSERT_EQ(outcomes.size(), 1u) << ::testing::PrintToString(outcomes);
                EXPECT_EQ(h.app.toasts.back().kind, accepted ? ToastKind::Success : ToastKind::Error);
                if (moved_on) {
                    EXPECT_TRUE(f.edited(h.app, f.c.first));
                    EXPECT_EQ(f.shown(h.app, f.c.first), f.c.second);
                    // Record 2 has the same field keys as record 1. Neither answer may leave a
                    // mark for A here, not even a refusal, which concerns the record that was
                    // left.
                    EXPECT_FALSE(f.edited(h.app, f.a.first));
                    // B was typed into the form of record 1, which is no longer open, so the
                    // checks below do not apply.
                    continue;
                }
                // An acceptance clears A's mark. A refusal keeps it, and the typed text with it,
                // so the user can save again without retyping.
                EXPECT_EQ(f.edited(h.app, f.a.first), !accepted);
                if (!accepted) {
                    EXPECT_EQ(f.shown(h.app, f.a.first), f.a.second);
                }
                // B was typed after the save had been sent, so it holds for both answers: the
                // field is still marked and still shows what was typed.
                EXPECT_TRUE(f.edited(h.app, f.b.first));
                EXPECT_EQ(f.shown(h.app, f.b.first), f.b.second);
            }
}

// Another user changes a field the user did not type; the reload shows it and the save sends it
// beside what was typed.
TEST(MapHeldSaves, ASaveAfterAReloadCarriesAnotherUsersChange) {
    struct Case {
        const char* name;
        std::function<void(HeldMapRig&)> open;
        Message edit;
        Message save;
        std::string put;
        // What the server holds after the other user's change, together with the rules below. Each
        // case serves both, but just one of them differs from what was loaded first.
        std::string map;
        TravelTimeRulesDto rules;
        // Pieces of JSON that must all occur in the body: the field typed here and the one changed
        // elsewhere. Searching for pieces leaves the order of the fields and the rest of the body
        // open.
        std::vector<std::string> sent;
    };
    TravelTimeRulesDto faster = kHeldRules;
    faster.maxSpeedKmh = 70;
    const std::vector<Case> cases = {
        {"stop form", [](HeldMapRig& h) { h.send(SelectStop{held_uuid(kStop1)}); }, StopFieldChanged{"60", "dwell_seconds"},
         SaveStop{}, std::string("/api/stops/") + kStop1, replaced(kHeldMap, R"("platforms":3)", R"("platforms":4)"),
         kHeldRules, {R"("dwellSeconds":60)", R"("platforms":4)"}},
        {"line form",
         [](HeldMapRig& h) {
             h.send(SelectLine{held_uuid(kLine1)});
             h.send(EditLine{});
         },
         LineFieldChanged{"Gare - Collège", "long_name"}, SaveLine{}, std::string("/api/lines/") + kLine1,
         replaced(kHeldMap, R"("sector":"Nord")", R"("sector":"Ouest")"), kHeldRules,
         {R"("longName":"Gare - Collège")", R"("sector":"Ouest")"}},
        {"travel-time rules", [](HeldMapRig&) {}, TravelTimeRuleFieldChanged{"percent", "120"}, SaveTravelTimeRules{},
         net_path("/travel-time-rules"), kHeldMap, faster, {R"("percentOfMapTime":120)", R"("maxSpeedKmh":70)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldMapRig h;
        h.server.on("PUT", c.put, Reply::empty(204));
        c.open(h);
        // Typing comes before the reload on purpose: the reload has to bring in the other user's
        // value and still keep the text typed here. In the other order the second half would go
        // untested.
        h.send(Message(c.edit));
        h.serve(c.map, c.rules);
        h.drive(h.app.reload_screen());
        // Taken after the reload, so the writes read back below are those of the save alone.
        const std::size_t from = h.mark();
        h.send(Message(c.save));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].target, c.put);
        for (const std::string& part : c.sent) EXPECT_NE(sent[0].body.find(part), std::string::npos) << part << " in " << sent[0].body;
    }
}

// A drag moves the stop; its form then saves the new place with every other field as loaded,
// whether the move was answered already or not.
TEST(MapHeldSaves, AStopDraggedThenSavedFromItsFormKeepsEveryField) {
    const std::string put = std::string("/api/stops/") + kStop1;
    // The map gives no placeId for this stop, and the body carries it as null. The other values
    // are those loaded.
    const std::string loaded_rest =
        R"("placeId":null,"isReliefPoint":true,"chargerKw":22.5,"dwellSeconds":45,"platforms":3,"platformLength":38,)"
        R"("directionTag":2,"referenceName":"Gare centre","wheelchairAccessible":true,"hasAmenities":false,)"
        R"("isRegulationPoint":true,"maxLayoverMinutes":12})";
    // Bodies are compared as whole strings, so a change in the order of the encoded fields or in
    // the way numbers are written fails this test too.
    const std::string body = R"({"code":"GAR","name":"Gare","kind":1,"lon":3.15,"lat":45.95,)" + loaded_rest;
    for (const bool move_answered : {true, false}) {
        SCOPED_TRACE(move_answered ? "move answered" : "move on its way");
        HeldMapRig h;
        h.server.on("PUT", put, Reply::empty(204));
        // The form is opened before the drag and so starts with the old place, 3.1 and 45.9. The
        // save can be right only if the move reaches the open form as well.
        h.send(SelectStop{held_uuid(kStop1)});
        const std::size_t from = h.mark();
        Task move = h.app.update(MoveStop{held_uuid(kStop1), 3.15, 45.95});
        if (move_answered) {
            // The moved map is served before the answer is driven, so a load that follows the move
            // finds the stop in its new place and does not put it back. The commas in the search
            // texts make the match cover the whole number.
            h.serve(replaced(replaced(kHeldMap, R"("lon":3.1,)", R"("lon":3.15,)"), R"("lat":45.9,)", R"("lat":45.95,)"),
                    kHeldRules);
            h.drive(std::move(move));
        }
        // No field was typed in the form, yet the save must still go out and carry the dragged
        // place.
        h.send(SaveStop{});
        // In this run the save is sent while the move is still unanswered, so the new place cannot
        // have come from a reload.
        if (!move_answered) h.drive(std::move(move));
        const auto sent = h.writes(from);
        // One write for the move and one for the form. Both must have the same body, so the checks
        // do not depend on which was recorded first.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].body, body) << "the move";
        EXPECT_EQ(sent[1].body, body) << "the form's save";
    }
}

}  // namespace network_map_held_saves
}  // namespace melvora::app
