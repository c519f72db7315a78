// The day-planning tabs' forms through a save whose answer comes late: it settles what it sent,
// on the record it was sent for; what was typed meanwhile, here or on another record, stays.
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
namespace day_planning_held_saves {

using test::Harness;
using testing::Reply;

// One number space serves every kind of id, so the ranges are kept apart: 1 and 2 for drivers, 5
// and 6 for the records edited, 8 and 9 for networks, 11 and 12 for segments, 30 and 31 for ids
// given by the server, 101 and 102 for rows, and 200 upwards for ids the app draws itself.
Uuid held_id(int n) { return test::numbered_uuid(n, 0x70); }
// The same id as text, for request paths and JSON bodies.
std::string held_ids(int n) { return held_id(n).to_string(); }

constexpr const char* kDay = "2026-03-05";
const Uuid kNetwork = held_id(9);

/// Logged in on the day-planning screen of network 9, each list served as loaded.
struct DayHarness : Harness {
    // Ids drawn by the app are predictable: 200, 201 and so on. The unavailability case relies on
    // 200 being the first.
    int next_id = 200;
    DayHarness() {
        login();
        app.enter_screen(Screen::DayPlanning);
        app.enter(Scope::Network, kNetwork);
        // The lambda holds `this`, so a harness has to stay where it was built; each test makes
        // its own and does not move it.
        app.services.new_uuid = [this] { return held_id(next_id++); };
        // The reload after each save stays quiet.
        server.on("GET", std::string("/api/planning/") + kDay, Reply::json(200, "{}"));
        // Toasts raised by the login or by entering the screen are dropped, so that a test starts
        // with none.
        app.toasts.clear();
    }
    template <class T>
    void serve(const std::string& path, const std::vector<T>& list) {
        // Registers the list as the answer to its GET, so that the reload following a save finds
        // the same records the test put in.
        server.on("GET", path, Reply::json(200, json::encode(list)));
    }
    // Registers the list and also hands it to the app as a loaded message, without waiting for a
    // request. Calling it a second time with a changed record therefore plays the part of a reload
    // that brings in another user's edit.
    void plans(const std::vector<AdaptedTransportPlanDto>& list) {
        serve("/api/networks/" + kNetwork.to_string() + "/pta", list);
        send(AdaptedPlansLoaded{LoadKey{kNetwork, std::nullopt, std::nullopt, std::nullopt}, list});
    }
    void rows(const std::vector<ActualRowDto>& list) {
        serve(std::string("/api/planning/") + kDay + "/actuals", list);
        // The key is asked of the app at the moment of sending, so the rows are stamped with what
        // the screen shows now.
        send(PlanningItemsLoaded{app.current_key(), list});
    }
    void incidents(const std::vector<Incident>& list) {
        serve("/api/incidents", list);
        send(IncidentsLoaded{list});
    }
    void chains(const std::vector<SegmentChain>& list) {
        serve("/api/segment-chains", list);
        send(SegmentChainsLoaded{list});
    }
    std::string body_of(const std::string& method, const std::string& path, std::size_t from) const {
        auto all = server.requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].method == method && all[i].target == path) return all[i].body;
        return "<none>";
    }
};

// The expected bodies below are built from these values. Coverage 60 differs from the 55 typed and
// the 45 set by another user, so a checked number shows where it came from.
AdaptedTransportPlanDto held_plan(int n) {
    AdaptedTransportPlanDto p;
    p.id = held_id(n);
    p.name = "Neige " + std::to_string(n);
    p.coveragePercent = 60;
    p.kind = "Weather";
    p.defaultReason = "ForceMajeureWeather";
    p.notes = "Verglas";
    return p;
}

// Planned from 07:30 (27000) to 12:30 (45000), with an actual start but no actual end. An end
// found later can thus only come from an edit. The item id is offset by 100 to keep it apart from
// the driver's id `n`.
ActualRowDto held_row(int n) {
    ActualRowDto r;
    r.itemId = held_id(100 + n);
    r.driverId = held_id(n);
    r.code = "C" + std::to_string(n);
    r.plannedStart = 27000;
    r.plannedEnd = 45000;
    r.actualStart = 27000;
    return r;
}

Incident held_incident(int n) {
    Incident i;
    i.id = held_id(n);
    i.date = Date{2026, 3, 5};
    i.time = 30600;
    i.description = "Porte arrière";
    i.reportedBy = "Régulation";
    return i;
}

// Two steps, on the same segment ids that the "new chain" case adds by hand.
SegmentChain held_chain(int n) {
    SegmentChain c;
    c.id = held_id(n);
    c.code = "E" + std::to_string(n);
    c.steps = {{held_id(11), 10}, {held_id(12), 10}};
    return c;
}

/// The text of the incident form's field `key`.
std::string incident_text(const App& a, const std::string& key) {
    // Needs the day screen to exist, which the harness sees to by entering it.
    const IncidentForm& f = a.day_screen->incident_form;
    // A key that is not named here reads the time field, so a misspelt key in the table shows up
    // as a wrong text and not as an error.
    return key == "desc" ? f.desc : key == "answer" ? f.answer : key == "delay" ? f.delay : f.time;
}

// One field edit: which field, and the text put in it. An empty key stands for no edit, which is
// how a form without a second record leaves out its last step.
struct Typed {
    std::string key;
    std::string text;
};

/// A form of the tabs: how its two records are listed and chosen, how a field is typed on record
/// `rec` (1 or 2), what its marks and texts read, and where its save goes.
struct HeldForm {
    const char* name;
    std::function<void(DayHarness&)> load;
    std::function<void(DayHarness&, int rec)> select;  ///< null: no record to choose
    // Forms that show one record at a time ignore `rec` here and in the readers below: the record
    // chosen last is the one typed on.
    std::function<void(DayHarness&, int rec, const std::string& key, const std::string& text)> type;
    // Whether the field counts as edited and not yet saved, which is what an accepted save has to
    // clear.
    std::function<bool(const App&, int rec, const std::string& key)> marked;
    std::function<std::string(const App&, int rec, const std::string& key)> text;
    std::function<bool(const App&, int rec)> on;  ///< whether record `rec` is the one shown
    std::vector<Typed> a;  ///< typed before the save
    Typed b;               ///< typed on the same record while the save is out
    Typed c;               ///< typed on record 2 meanwhile (none without records)
    Message save;
    std::string method;
    std::string path;
    // The body of the 200 answer. For a creation it carries the id the server gave.
    std::string accepted;
};

// The table the held-save test runs through. Its lambdas outlive this function, so the helpers
// below are captured by value; a capture by reference would dangle once the vector is returned.
std::vector<HeldForm> held_forms() {
    const auto shown_by = [](auto id_of) {
        // Record 1 is id 5 and record 2 is id 6. A form with nothing chosen has an empty id, which
        // equals neither.
        return [id_of](const App& a, int rec) { return id_of(a) == std::optional<Uuid>(held_id(rec == 1 ? 5 : 6)); };
    };
    std::vector<HeldForm> out;
    // Record 2 is typed on in the same field as the second edit of record 1, with another text, so
    // a name carried over from record 1 would be noticed.
    out.push_back({"PTA",
                   [](DayHarness& h) { h.plans({held_plan(5), held_plan(6)}); },
                   [](DayHarness& h, int rec) { h.send(EditPta{held_id(rec == 1 ? 5 : 6)}); },
                   [](DayHarness& h, int, const std::string& k, const std::string& t) { h.send(PtaFieldChanged{k, t}); },
                   [](const App& a, int, const std::string& k) { return a.pta_form.edited.edited(k); },
                   [](const App& a, int, const std::string& k) { return a.pta_form.get(k); },
                   shown_by([](const App& a) { return a.pta_editing_id; }),
                   {{"coverage", "55"}}, {"name", "Grève B"}, {"name", "Grève C"}, SavePta{}, "PUT", "/api/pta/" + held_ids(5),
                   R"({"id":")" + held_ids(5) + R"("})"});
    // The field sent for record 1 and the one typed on record 2 are both "desc". An answer that
    // cleared marks by field name alone would wrongly settle the text typed on record 2.
    out.push_back({"incident",
                   [](DayHarness& h) {
                       Incident one = held_incident(5);
                       Incident two = held_incident(6);
                       h.incidents({one, two});
                   },
                   [](DayHarness& h, int rec) { h.send(SelectIncident{held_id(rec == 1 ? 5 : 6)}); },
                   [](DayHarness& h, int, const std::string& k, const std::string& t) { h.send(IncidentFieldChanged{k, t}); },
                   [](const App& a, int, const std::string& k) { return a.day_screen->incident_form.edited.edited(k); },
                   [](const App& a, int, const std::string& k) { return incident_text(a, k); },
                   shown_by([](const App& a) { return a.day_screen->incident_form.editing_id; }),
                   {{"desc", "Porte A"}}, {"answer", "Dépanneuse B"}, {"desc", "Vitre C"}, SaveIncident{}, "PUT", "/api/incidents/" + held_ids(5),
                   R"({"id":")" + held_ids(5) + R"("})"});
    // As with the incident, "label" is both sent for record 1 and typed on record 2, so the answer
    // has to be matched to its record.
    out.push_back({"chain",
                   [](DayHarness& h) { h.chains({held_chain(5), held_chain(6)}); },
                   [](DayHarness& h, int rec) { h.send(SelectSegmentChain{held_id(rec == 1 ? 5 : 6)}); },
                   [](DayHarness& h, int, const std::string& k, const std::string& t) { h.send(SegmentChainFieldChanged{k, t}); },
                   [](const App& a, int, const std::string& k) { return a.chain_form.edited.edited(k); },
                   [](const App& a, int, const std::string& k) {
                       const ChainForm& f = a.chain_form;
                       return k == "label" ? f.label : k == "notes" ? f.notes : f.code;
                   },
                   shown_by([](const App& a) { return a.chain_editing_id; }),
                   {{"label", "Matin A"}}, {"notes", "revu B"}, {"label", "Soir C"}, SaveSegmentChain{}, "PUT", "/api/segment-chains/" + held_ids(5),
                   R"({"id":")" + held_ids(5) + R"("})"});
    // The realised hours keep each row's edits: every row is shown at once.
    const auto row_edit = [](const App& a, int rec) -> const ActualEdit* {
        // The pointer leads into the app's own edits, so the callers read it at once and do not
        // keep it across an update. Null means the row has no entry.
        const auto& rows = a.read(a.actual_edits);
        auto it = rows.find(held_id(100 + rec));
        return it == rows.end() ? nullptr : &it->second;
    };
    // With no record to choose, `select` is null and the row is named in each message. Row 1 can
    // still be read after typing on row 2, so the test checks both rows in that case.
    out.push_back({"realised hours",
                   [](DayHarness& h) { h.rows({held_row(1), held_row(2)}); },
                   nullptr,
                   [](DayHarness& h, int rec, const std::string& k, const std::string& t) {
                       h.send(ActualFieldChanged{k, t, held_id(100 + rec)});
                   },
                   [row_edit](const App& a, int rec, const std::string& k) {
                       const ActualEdit* e = row_edit(a, rec);
                       return e && e->edited.edited(k);
                   },
                   [row_edit](const App& a, int rec, const std::string& k) {
                       const ActualEdit* e = row_edit(a, rec);
                       // A text that nobody types, so a row without an entry fails the comparison
                       // with a readable message.
                       if (!e) return std::string("<no row>");
                       return k == "start" ? e->start : k == "end" ? e->end : e->reason;
                   },
                   [](const App&, int) { return true; },
                   {{"start", "07:35"}}, {"end", "12:40"}, {"reason", "Panne C"}, SaveActuals{}, "PUT", std::string("/api/planning/") + kDay + "/actuals",
                   "[]"});
    // Composers: what they sent is emptied or settled, what was typed after stays.
    out.push_back({"new PTA", [](DayHarness& h) { h.plans({held_plan(5)}); }, nullptr,
                   [](DayHarness& h, int, const std::string& k, const std::string& t) { h.send(PtaFieldChanged{k, t}); },
                   [](const App& a, int, const std::string& k) { return a.pta_form.edited.edited(k); },
                   [](const App& a, int, const std::string& k) { return a.pta_form.get(k); },
                   // The plan created takes the server's id, so that its next save updates it.
                   [](const App& a, int) { return !a.pta_editing_id || a.pta_editing_id == std::optional<Uuid>(held_id(30)); },
                   {{"name", "Grève A"}, {"coverage", "55"}}, {"name", "Grève B"}, {}, SavePta{}, "POST", "/api/networks/" + kNetwork.to_string() + "/pta",
                   R"({"id":")" + held_ids(30) + R"("})"});
    // A new incident or chain takes the server's id; what was typed since stays on it.
    const auto new_or_created = [](auto id_of) {
        // Both outcomes pass: a refused save leaves the form without an id, an accepted one may
        // give it id 30. What fails is the id of some other record, such as the listed 5.
        return [id_of](const App& a, int) { return !id_of(a) || id_of(a) == std::optional<Uuid>(held_id(30)); };
    };
    out.push_back({"new incident",
                   [](DayHarness& h) {
                       h.incidents({held_incident(5)});
                       // Choosing no incident gives a form for a new one, although incident 5 is
                       // in the list.
                       h.send(SelectIncident{std::nullopt});
                   },
                   nullptr,
                   [](DayHarness& h, int, const std::string& k, const std::string& t) { h.send(IncidentFieldChanged{k, t}); },
                   [](const App& a, int, const std::string& k) { return a.day_screen->incident_form.edited.edited(k); },
                   [](const App& a, int, const std::string& k) { return incident_text(a, k); },
                   new_or_created([](const App& a) { return a.day_screen->incident_form.editing_id; }),
                   {{"desc", "Bouchon A"}, {"delay", "5"}}, {"answer", "Déviation B"}, {}, SaveIncident{}, "POST", "/api/incidents",
                   R"({"id":")" + held_ids(30) + R"("})"});
    out.push_back({"new chain",
                   [](DayHarness& h) {
                       h.chains({held_chain(5)});
                       h.send(SelectSegmentChain{std::nullopt});
                       // The two segments are added before the fields are typed. They are not
                       // among the edits checked afterwards.
                       h.send(AddChainSegment{held_id(11)});
                       h.send(AddChainSegment{held_id(12)});
                   },
                   nullptr,
                   [](DayHarness& h, int, const std::string& k, const std::string& t) { h.send(SegmentChainFieldChanged{k, t}); },
                   [](const App& a, int, const std::string& k) { return a.chain_form.edited.edited(k); },
                   [](const App& a, int, const std::string& k) {
                       const ChainForm& f = a.chain_form;
                       return k == "label" ? f.label : k == "notes" ? f.notes : f.code;
                   },
                   new_or_created([](const App& a) { return a.chain_editing_id; }),
                   {{"code", "E9"}, {"label", "Matin A"}}, {"notes", "revu B"}, {}, SaveSegmentChain{}, "POST", "/api/segment-chains",
                   R"({"id":")" + held_ids(30) + R"("})"});
    out.push_back({"unavailability",
                   [](DayHarness& h) {
                       Driver d;
                       d.id = held_id(1);
                       d.lastName = "DUPONT";
                       // The list is filled directly, before the driver is chosen, because the
                       // choice is made by position and needs an entry at 0.
                       h.app.drivers = {d};
                       h.send(SelectUnavailabilityDriver{0});
                   },
                   nullptr,
                   [](DayHarness& h, int, const std::string& k, const std::string& t) {
                       h.send(UnavailabilityFieldChanged{k, t});
                   },
                   [](const App& a, int, const std::string& k) { return a.unavailability_form.edited.edited(k); },
                   [](const App& a, int, const std::string& k) { return a.unavailability_form.get(k); },
                   [](const App&, int) { return true; },
                   {{"start", "2026-03-02"}, {"notes", "Arrêt A"}}, {"end", "2026-03-09"}, {}, SaveUnavailability{}, "POST", "/api/unavailabilities",
                   R"({"id":")" + held_ids(200) + R"("})"});
    // Nothing to load or choose. Title and body each have a message of their own, so any key but
    // "title" types in the body, and the answer carries no id.
    out.push_back({"driver message", [](DayHarness&) {}, nullptr,
                   [](DayHarness& h, int, const std::string& k, const std::string& t) {
                       if (k == "title") h.send(DriverMessageTitleChanged{t});
                       else h.send(DriverMessageBodyChanged{t});
                   },
                   [](const App& a, int, const std::string& k) { return a.message_form.edited.edited(k); },
                   [](const App& a, int, const std::string& k) { return k == "title" ? a.message_form.title : a.message_form.body; },
                   [](const App&, int) { return true; },
                   {{"title", "Déviation A"}}, {"body", "Rue barrée B"}, {}, SendDriverMessage{}, "POST", "/api/messages", "{}"});
    return out;
}

// Type A on record 1, save with the answer held, type B there, then (where the form has records)
// choose record 2 and type C: an acceptance settles A only, a refusal nothing; one toast either way.
TEST(DayTabsHeldSaves, TheAnswerSettlesWhatTheSaveSentOnTheRecordItWasSentFor) {
    // Nine forms, accepted and refused, make 18 runs; the four with a second record or row run
    // twice more, 26 in all. Each has a fresh harness, so no edit, toast or request leaks from one
    // to the next.
    for (const HeldForm& f : held_forms())
        for (const bool accepted : {true, false})
            for (const bool moved_on : {false, true}) {
                if (moved_on && f.c.key.empty()) continue;
                SCOPED_TRACE(std::string(f.name) + (accepted ? ", accepted" : ", refused") + (moved_on ? ", moved on" : ""));
                DayHarness h;
                f.load(h);
                // The answer is registered before the save is made, but the app meets it only when
                // the held task is driven.
                h.server.on(f.method, f.path, accepted ? Reply::json(200, f.accepted) : Reply::json(409, R"({"detail":"Refusé"})"));
                if (f.select) f.select(h, 1);
                for (const Typed& t : f.a) f.type(h, 1, t.key, t.text);
                // Both positions are taken after the first edits, so only what the save itself
                // causes is counted.
                const std::size_t toasts = h.app.toasts.size();
                const std::size_t from = h.mark();
                // update hands back the save as a task and nothing drives it yet. Everything typed
                // from here to drive() is therefore typed while the save is out; driving it
                // earlier would leave nothing late to test.
                Task held = h.app.update(Message(f.save));
                f.type(h, 1, f.b.key, f.b.text);
                if (moved_on) {
                    if (f.select) f.select(h, 2);
                    f.type(h, 2, f.c.key, f.c.text);
                }
                // The request goes out and its answer comes back only now, on a form that has
                // changed since.
                h.drive(std::move(held));
                // Without this check a save that sent nothing could look like a refused one, whose
                // marks also stay. A failed ASSERT leaves the whole test, so the forms after it
                // are not run.
                ASSERT_NE(h.body_of(f.method, f.path, from), "<none>");
                // The texts of the new toasts, joined so that a wrong count shows which ones
                // appeared.
                std::string said;
                for (std::size_t i = toasts; i < h.app.toasts.size(); ++i) said += h.app.toasts[i].text + "\n";
                ASSERT_EQ(h.app.toasts.size(), toasts + 1) << said;
                EXPECT_EQ(h.app.toasts.back().kind, accepted ? ToastKind::Success : ToastKind::Error) << h.app.toasts.back().text;
                if (moved_on) {
                    EXPECT_TRUE(f.on(h.app, 2)) << "record 2 is still the one shown";
                    EXPECT_TRUE(f.marked(h.app, 2, f.c.key));
                    EXPECT_EQ(f.text(h.app, 2, f.c.key), f.c.text);
                }
                // Once a form with records has moved on it shows record 2, and record 1's texts
                // can no longer be read from it.
                if (!moved_on || !f.select) {
                    // Record 1 is still shown (or its edits are kept beside record 2's).
                    EXPECT_TRUE(f.on(h.app, 1)) << "record 1 is still the one shown";
                    EXPECT_TRUE(f.marked(h.app, 1, f.b.key));
                    EXPECT_EQ(f.text(h.app, 1, f.b.key), f.b.text);
                    for (const Typed& t : f.a) {
                        // A field typed again after the save stays marked even when the save is
                        // accepted. The checks above cover it.
                        if (t.key == f.b.key) continue;
                        EXPECT_EQ(f.marked(h.app, 1, t.key), !accepted) << t.key;
                        if (!accepted) {
                            // Only a refusal promises the text is still there: a composer may be
                            // emptied once its content is accepted.
                            EXPECT_EQ(f.text(h.app, 1, t.key), t.text) << t.key;
                        }
                    }
                }
            }
}

// Beside the lists that reload: another user's change to a field not typed here is what the save
// sends for it, with the typed field on top.
TEST(DayTabsHeldSaves, ASaveCarriesAnotherUsersChangeToTheRecordAsListedNow) {
    {
        SCOPED_TRACE("PTA");
        DayHarness h;
        h.plans({held_plan(5), held_plan(6)});
        h.send(EditPta{held_id(5)});
        // Only the name is typed. Every other field has to follow the list when it changes.
        h.send(PtaFieldChanged{"name", "Grève"});
        AdaptedTransportPlanDto changed = held_plan(5);
        changed.coveragePercent = 45;
        changed.notes = "Dépôt fermé";
        // The list arrives again with the other user's change while the name is still unsaved.
        h.plans({changed, held_plan(6)});
        EXPECT_EQ(h.app.pta_form.get("coverage"), "45");
        EXPECT_EQ(h.app.pta_form.get("name"), "Grève");
        h.server.on("PUT", "/api/pta/" + held_ids(5), Reply::json(200, R"({"id":")" + held_ids(5) + R"("})"));
        const std::size_t from = h.mark();
        h.send(SavePta{});
        // The name comes from the form, 45 and the notes from the list as it is now, the rest from
        // the plan as first loaded. The comparison is on the whole text, so the order of the
        // fields counts too.
        EXPECT_EQ(h.body_of("PUT", "/api/pta/" + held_ids(5), from),
                  R"({"name":"Grève","kind":"Weather","coveragePercent":45,"defaultReason":"ForceMajeureWeather",)"
                  R"("billableIfCancelled":false,"paidIfCancelled":false,"notes":"Dépôt fermé"})");
    }
    {
        SCOPED_TRACE("realised hours");
        DayHarness h;
        h.rows({held_row(1), held_row(2)});
        h.send(ActualFieldChanged{"end", "12:40", held_id(101)});
        ActualRowDto changed = held_row(1);
        // 27330 is 07:35:30. A text in hours and minutes cannot hold the 30 seconds, so finding
        // 27330 in the body shows that the untouched start is sent from the row itself.
        changed.actualStart = 27330;
        changed.reason = "Grève";
        h.rows({changed, held_row(2)});
        h.server.on("PUT", std::string("/api/planning/") + kDay + "/actuals", Reply::json(200, "[]"));
        const std::size_t from = h.mark();
        h.send(SaveActuals{});
        // The typed 12:40 goes out as 12 × 3600 + 40 × 60 = 45600. Row 2 was not edited and is not
        // in the body.
        EXPECT_EQ(h.body_of("PUT", std::string("/api/planning/") + kDay + "/actuals", from),
                  R"([{"itemId":")" + held_ids(101) + R"(","driverId":")" + held_ids(1) +
                      R"(","start":27330,"end":45600,"reason":"Grève"}])");
    }
}

// An accepted realised-hours save is the row as loaded until the reload lands: the table shows
// it, and a later edit of the same row sends it beside the new value.
TEST(DayHeldSaves, AnAcceptedRealisedRowIsTheBaseOfTheNextSave) {
    DayHarness h;
    h.rows({held_row(1)});
    const std::string put = std::string("/api/planning/") + kDay + "/actuals";
    h.server.on("PUT", put, Reply::json(200, "[]"));
    h.send(ActualFieldChanged{"end", "12:40", held_id(101)});
    // The reply handed over, the reload it starts held.
    h.runtime.run(h.app.update(SaveActuals{}));
    std::vector<Task> held;
    // The tasks that update returns are kept and not run. The list served still has no actual end,
    // so a reload landing here would hide what the test looks for.
    for (auto& any : h.runtime.take_finished()) held.push_back(h.app.update(any.take<Message>()));
    // Guards the access to row 0 below.
    ASSERT_EQ(h.app.actual_rows.size(), 1u);
    EXPECT_EQ(h.app.actual_rows[0].actualEnd, std::optional<std::int32_t>(45600));
    // The second edit touches the reason only, so the 45600 in the next body has to come from the
    // row as settled by the first save, not from a field still marked.
    h.send(ActualFieldChanged{"reason", "Panne", held_id(101)});
    const std::size_t from = h.mark();
    h.send(SaveActuals{});
    EXPECT_EQ(h.body_of("PUT", put, from), R"([{"itemId":")" + held_ids(101) + R"(","driverId":")" + held_ids(1) +
                                               R"(","start":27000,"end":45600,"reason":"Panne"}])");
}

// A new plan saved on one network, typed on, its answer held over a switch to another network:
// the form does not take the first network's plan, so its next save creates one on the network
// shown. Without the switch it takes it, and its next save updates it.
TEST(DayHeldSaves, APlanCreatedOnANetworkLeftIsNotTheFormsPlanOnTheNext) {
    for (const bool switched : {true, false}) {
        SCOPED_TRACE(switched ? "answered on another network" : "answered on its network");
        DayHarness h;
        // An empty list and no plan chosen: the form is a new plan, and its first save is a POST.
        h.plans({});
        const Uuid other = held_id(8);
        // Every route the next save might take has an answer, so what decides the test is the path
        // that was used and not a failed request.
        h.server.on("POST", "/api/networks/" + kNetwork.to_string() + "/pta", Reply::json(200, R"({"id":")" + held_ids(30) + R"("})"));
        h.server.on("POST", "/api/networks/" + other.to_string() + "/pta", Reply::json(200, R"({"id":")" + held_ids(31) + R"("})"));
        h.server.on("PUT", "/api/pta/" + held_ids(30), Reply::json(200, R"({"id":")" + held_ids(30) + R"("})"));
        h.send(PtaFieldChanged{"name", "Grève"});
        h.runtime.run(h.app.update(SavePta{}));
        // The answer is taken out of the runtime but not given to the app, which leaves room to
        // type and to switch network before it arrives.
        std::vector<Message> held;
        for (auto& any : h.runtime.take_finished()) held.push_back(any.take<Message>());
        ASSERT_EQ(held.size(), 1u);
        h.send(PtaFieldChanged{"coverage", "55"});  // typed while it is on its way
        // A reload of the first network now lists the plan just created, as the server would after
        // the POST.
        h.serve("/api/networks/" + kNetwork.to_string() + "/pta", std::vector<AdaptedTransportPlanDto>{held_plan(30)});
        if (switched) h.app.enter(Scope::Network, other);
        // The late answer arrives here, after the switch if there is one.
        h.send(std::move(held[0]));
        if (switched) {
            EXPECT_FALSE(h.app.pta_editing_id) << "the form edits the plan of the network left";
        } else {
            EXPECT_EQ(h.app.pta_editing_id, std::optional<Uuid>(held_id(30)));
        }
        const std::size_t from = h.mark();
        h.send(SavePta{});
        // Each target is the method and the path in one string. The save is the first request
        // after the mark; requests that follow it are not looked at.
        const auto sent = h.targets(from);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0], switched ? "POST /api/networks/" + other.to_string() + "/pta" : "PUT /api/pta/" + held_ids(30));
    }
}

}  // namespace day_planning_held_saves
}  // namespace melvora::app
