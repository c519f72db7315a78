// An accepted write of the day planning is the base of the next one at once: the item panel after
// a drop, "Affecter" or its own save; the day note; the incidents, chains and adapted plans. A write
// whose result only the server knows (an automatic assignment, a PTA applied, a reset) makes the
// item's next write wait for the plan read after it. Replies are held by running their task and
// handing the message over later, or never.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/message/day_planning.hpp"
#include "app/message/navigation.hpp"
#include "app/message/session.hpp"
#include "app/state/day_state.hpp"
#include "app/tasks/day_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app_test_support.hpp"
#include "demo_server.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"
#include "views/chrome/waiting_line.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace day_accepted_base {

using testing::Reply;

Uuid bid(int n) { return test::numbered_uuid(n, 0x70, 0xa0); }
std::string bids(int n) { return bid(n).to_string(); }

constexpr int kItem = 101, kMartin = 1, kDupont = 2, kVehicle = 60, kPta = 40, kNetwork = 9;
constexpr const char* kDay = "2026-03-05";
const std::string kPlanPath = std::string("/api/planning/") + kDay;
const std::string kItemPut = kPlanPath + "/segments/" + bids(kItem);

/// The day's plan: one item on MARTIN's lane, DUPONT and MARTIN working.
DayPlanDto day_plan(int driver = kMartin) {
    DayPlanDto plan;
    CirculationDto c;
    c.segmentId = bid(kItem);
    c.code = "C1";
    c.start = 3600 * 7;
    c.end = 3600 * 8;
    c.driverId = bid(driver);
    c.vehicleId = bid(kVehicle);
    c.cancellationReason = "None";
    plan.circulations = {c};
    PlanResourceDto martin, dupont, vehicle;
    martin.id = bid(kMartin);
    martin.label = "MARTIN Paul";
    dupont.id = bid(kDupont);
    dupont.label = "DUPONT Jean";
    vehicle.id = bid(kVehicle);
    vehicle.label = "12";
    plan.drivers = {martin, dupont};
    plan.vehicles = {vehicle};
    OperationalDayNoteDto note;
    note.summary = "Brouillard";
    plan.dayNote = note;
    return plan;
}

/// Logged in on the day planning of network 9, the plan served and loaded, the item open.
struct Rig : test::LoggedInHarness {
    Rig() {
        app.enter_screen(Screen::DayPlanning);
        app.enter(Scope::Network, bid(kNetwork));
        app.services.new_uuid = [this] { return bid(next_id++); };
        serve(day_plan());
        send(DayPlanLoaded{app.current_key(), day_plan()});
        send(SelectPlanningItem{bid(kItem)});
        server.on("PUT", kItemPut, Reply::json(200, ""));
        app.toasts.clear();
    }
    int next_id = 200;
    void serve(const DayPlanDto& plan) { server.on("GET", kPlanPath, Reply::json(200, json::encode(plan))); }
    /// The replies of `t`, not handed over.
    std::vector<Message> run(Task t) {
        runtime.run(std::move(t));
        std::vector<Message> out;
        for (auto& any : runtime.take_finished()) out.push_back(any.take<Message>());
        return out;
    }
    /// A read of the day plan started now, its reply held.
    std::vector<Message> plan_read() { return run(app.within(task_load_day_plan(app.api, app.selected_date), Within{}.in(Scope::Day))); }
    /// Sends `m`, hands its replies over and holds what they start (the reloads).
    std::vector<Task> accepted(Message m) {
        std::vector<Task> held;
        for (Message& reply : run(app.update(std::move(m)))) held.push_back(app.update(std::move(reply)));
        return held;
    }
    const CirculationDto* item() const { return app.day_plan ? find_circulation(*app.day_plan, bid(kItem)) : nullptr; }
    std::string body_of(const std::string& method, const std::string& path, std::size_t from) const {
        for (const auto& r : writes(from))
            if (r.method == method && r.target == path) return r.body;
        return "<none>";
    }
};

std::string has_all(const std::string& body, const std::vector<std::string>& parts) {
    std::string missing;
    for (const std::string& p : parts)
        if (body.find(p) == std::string::npos) missing += " " + p;
    return missing;
}

const std::string kDupontSent = R"("driverId":")" + bids(kDupont) + R"(")";
const std::string kNoteSent = R"("notes":"Quai 4")";

/// A write of the item, accepted with the reload held, then another write of it.
struct ItemCase {
    const char* name;
    /// The first write, after what it takes on screen.
    std::function<Message(Rig&)> first;
    /// What it makes the item: DUPONT's ("driver") or the note ("notes").
    std::string makes;
    /// Its result is only known from the server: the plan the server holds after it, read before the
    /// second write may go. None: the accepted write is the plan at once.
    std::optional<DayPlanDto> server_plan;
    std::function<Message(Rig&)> second;
    const char* second_method;
    std::string second_path;
    std::vector<std::string> carried;
};

std::vector<ItemCase> item_cases() {
    const auto note_saved = [](Rig& h) {
        h.send(ItemNotesChanged{"Quai 4"});
        return Message{SaveItemOverride{bid(kItem)}};
    };
    DayPlanDto assigned = day_plan(kDupont);
    DayPlanDto cancelled = day_plan();
    cancelled.circulations[0].cancelled = true;
    cancelled.circulations[0].cancellationReason = "Strike";
    DayPlanDto reset = day_plan();
    reset.circulations[0].driverId.reset();
    return {
        {"DUPONT Jean saved in the panel, then a note",
         [](Rig& h) {
             h.send(SelectItemDriver{bid(kDupont)});
             return Message{SaveItemOverride{bid(kItem)}};
         },
         "driver", std::nullopt, note_saved, "PUT", kItemPut, {kDupontSent, kNoteSent}},
        {"dropped on DUPONT's lane, then a note", [](Rig&) { return Message{PlanningItemDropped{bid(kDupont), bid(kItem)}}; },
         "driver", std::nullopt, note_saved, "PUT", kItemPut, {kDupontSent, kNoteSent}},
        // The station's conflicts are the server's: the note waits for the plan read after it.
        {"\"Affecter\" DUPONT, then a note", [](Rig&) { return Message{AssignReplacement{bid(kItem), bid(kDupont)}}; },
         "driver", assigned, note_saved, "PUT", kItemPut, {kDupontSent, kNoteSent}},
        {"a note saved, then dropped on DUPONT's lane", note_saved, "notes", std::nullopt,
         [](Rig&) { return Message{PlanningItemDropped{bid(kDupont), bid(kItem)}}; }, "PUT", kItemPut, {kDupontSent, kNoteSent}},
        {"drivers assigned automatically, then a note", [](Rig&) { return Message{AutoAssignDrivers{}}; }, "", assigned,
         note_saved, "PUT", kItemPut, {kDupontSent, kNoteSent}},
        {"a PTA applied to the day, then a note", [](Rig&) { return Message{ApplyAdaptedPlan{bid(kPta)}}; }, "", cancelled,
         note_saved, "PUT", kItemPut, {R"("cancelled":true)", R"("cancellationReason":"Strike")", kNoteSent}},
        {"the panel reset, then a note", [](Rig&) { return Message{ResetItemOverride{bid(kItem)}}; }, "", reset, note_saved,
         "PUT", kItemPut, {R"("driverId":null)", kNoteSent}},
    };
}

// The first write accepted, its reload held, and a read of the plan started before it answered
// after it: the second write's body carries what the first one made.
TEST(DayAcceptedBase, TheItemsNextWriteCarriesWhatTheAcceptedOneMade) {
    for (const ItemCase& c : item_cases()) [&] {
        SCOPED_TRACE(c.name);
        Rig h;
        h.server.on("POST", kPlanPath + "/drivers/auto", Reply::json(200, R"({"assigned":1,"message":"1 service affecté"})"));
        h.server.on("POST", "/api/pta/" + bids(kPta) + "/apply", Reply::json(200, R"({"message":"1 service annulé"})"));
        h.server.on("DELETE", kItemPut, Reply::empty(204));
        std::vector<Message> early = h.plan_read();
        ASSERT_EQ(early.size(), 1u);
        Message first = c.first(h);
        if (c.server_plan) h.serve(*c.server_plan);
        std::vector<Task> reloads = h.accepted(std::move(first));
        ASSERT_EQ(h.toasts_of({ToastKind::Error}).size(), 0u) << h.app.toasts.back().text;
        (void)h.app.update(std::move(early[0]));
        if (!c.server_plan) {
            // The plan and the panel show the accepted write, not the read started before it.
            ASSERT_TRUE(h.item());
            if (c.makes == "driver") {
                EXPECT_EQ(h.item()->driverId, bid(kDupont));
                EXPECT_EQ(h.app.day_screen->item_driver, bid(kDupont));
            } else {
                EXPECT_EQ(h.item()->notes, std::optional<std::string>("Quai 4"));
            }
        }
        const std::size_t from = h.mark();
        Message second = c.second(h);
        h.send(std::move(second));
        if (c.server_plan) {
            // The second write waits for the plan read after the first: sent now, it would undo it.
            EXPECT_TRUE(h.writes(from).empty()) << h.writes(from)[0].body;
            for (Task& t : reloads) h.drive(std::move(t));
        }
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].target, std::string(c.second_method) + " " + c.second_path);
        EXPECT_EQ(has_all(sent[0].body, c.carried), "") << sent[0].body;
    }();
}

// A write whose result only the server knows (an automatic assignment, a PTA), an item's write
// waiting for it, and the next day shown before its reply lands, or after its reply and before its
// reload: the waiting write goes over the first day's plan as read after it (read for it when
// nothing else reads it), never over the item as the press saw it nor on a read of another day.
TEST(DayAcceptedBase, AWriteWaitingForTheServersResultGoesOverItsOwnDaysRead) {
    for (const ItemCase& c : item_cases()) {
        // The panel's reset and its save are one write of the panel: its button waits.
        if (!c.server_plan || std::string_view(c.name).starts_with("the panel reset")) continue;
        for (const bool before_reply : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (before_reply ? ", the next day shown before its reply" : ", the next day shown before its reload"));
            Rig h;
            h.server.on("POST", kPlanPath + "/drivers/auto", Reply::json(200, R"({"assigned":1,"message":"1 service affecté"})"));
            h.server.on("POST", "/api/pta/" + bids(kPta) + "/apply", Reply::json(200, R"({"message":"1 service annulé"})"));
            h.server.on("GET", "/api/planning/2026-03-06", Reply::json(200, json::encode(DayPlanDto{})));
            Message first = c.first(h);
            std::vector<Message> out = h.run(h.app.update(std::move(first)));
            ASSERT_EQ(out.size(), 1u);
            h.serve(*c.server_plan);
            const std::size_t from = h.mark();
            h.send(c.second(h));
            EXPECT_TRUE(h.writes(from).empty() && !h.app.replies.waiting.empty()) << "the second waits for the first";
            if (before_reply) {
                h.send(NextDay{});
                h.drive(h.app.update(std::move(out[0])));
            } else {
                Task reload = h.app.update(std::move(out[0]));
                h.send(NextDay{});
                h.drive(std::move(reload));
            }
            const auto sent = h.writes(from);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].method + " " + sent[0].target, std::string(c.second_method) + " " + c.second_path);
            EXPECT_EQ(has_all(sent[0].body, c.carried), "") << sent[0].body;
            EXPECT_TRUE(h.app.replies.waiting.empty());
            EXPECT_TRUE(h.app.replies.records_awaiting.empty());
        }
    }
}

// The plan's reload fails after the first write: the accepted write stays the base.
TEST(DayAcceptedBase, AFailedReloadLeavesTheAcceptedWriteTheBase) {
    Rig h;
    h.server.on("GET", kPlanPath, Reply::json(500, R"({"detail":"panne"})"));
    h.send(SelectItemDriver{bid(kDupont)});
    h.send(SaveItemOverride{bid(kItem)});
    ASSERT_TRUE(h.item());
    EXPECT_EQ(h.item()->driverId, bid(kDupont));
    h.send(ItemNotesChanged{"Quai 4"});
    const std::size_t from = h.mark();
    h.send(SaveItemOverride{bid(kItem)});
    EXPECT_EQ(has_all(h.body_of("PUT", kItemPut, from), {kDupontSent, kNoteSent}), "");
}

// Two writes of the same item, the second asked while the first is out: it waits, then goes,
// built from what the first made; and it goes for its own day and item when the next day is
// shown before the first answers (nothing is sent for that day): the first's acceptance is its
// base, though the plan shown no longer holds the item.
TEST(DayAcceptedBase, AWriteOfAnItemAskedWhileAnotherIsOutWaitsForIt) {
    struct Case {
        const char* name;
        std::function<Message(Rig&)> first, second;
        std::vector<std::string> carried;
    };
    const std::vector<Case> cases = {
        {"DUPONT Jean saved in the panel, then dropped on the unassigned lane",
         [](Rig& h) {
             h.send(SelectItemDriver{bid(kDupont)});
             return Message{SaveItemOverride{bid(kItem)}};
         },
         [](Rig&) { return Message{PlanningItemDropped{std::nullopt, bid(kItem)}}; }, {R"("driverId":null)"}},
        {"dropped on DUPONT's lane, then a note saved in the panel",
         [](Rig&) { return Message{PlanningItemDropped{bid(kDupont), bid(kItem)}}; },
         [](Rig& h) {
             h.send(ItemNotesChanged{"Quai 4"});
             return Message{SaveItemOverride{bid(kItem)}};
         },
         {kDupontSent, kNoteSent}},
    };
    for (const Case& c : cases)
        for (const bool next_day : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (next_day ? ", the next day shown meanwhile" : ", the same day"));
            Rig h;
            h.server.on("GET", "/api/planning/2026-03-06", Reply::json(200, json::encode(DayPlanDto{})));
            Message first = c.first(h);
            std::vector<Message> out = h.run(h.app.update(std::move(first)));
            ASSERT_EQ(out.size(), 1u);
            const std::size_t from = h.mark();
            Message second = c.second(h);
            EXPECT_TRUE(h.run(h.app.update(std::move(second))).empty());
            EXPECT_TRUE(h.writes(from).empty());
            if (next_day) h.send(NextDay{});
            h.drive(h.app.update(std::move(out[0])));
            const auto sent = h.writes(from);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].target, kItemPut);
            EXPECT_EQ(has_all(sent[0].body, c.carried), "") << sent[0].body;
            EXPECT_TRUE(h.app.replies.waiting.empty());
        }
}

// "Affecter" on a subcontracted item clears its subcontracting on the server; the panel's save
// waiting behind it (pressed while it is out, or once it is accepted and before the plan read
// after it) sends the subcontracting as that read brings it, not as its press saw it.
TEST(DayAcceptedBase, ThePanelsSaveSendsTheSubcontractingTheAssignmentItWaitedForLeft) {
    constexpr int kSubcontractor = 80;
    for (const bool during : {true, false}) {
        SCOPED_TRACE(during ? "saved while the assignment is out" : "saved before the plan read after it");
        Rig h;
        DayPlanDto subcontracted = day_plan();
        subcontracted.circulations[0].driverId.reset();
        subcontracted.circulations[0].subcontractorId = bid(kSubcontractor);
        subcontracted.circulations[0].subcontractPrice = 350;
        h.serve(subcontracted);
        h.send(DayPlanLoaded{h.app.current_key(), subcontracted});
        std::vector<Message> assign = h.run(h.app.update(AssignReplacement{bid(kItem), bid(kDupont)}));
        ASSERT_EQ(assign.size(), 1u);
        // The server's plan after it: DUPONT on the item, no subcontractor.
        h.serve(day_plan(kDupont));
        const std::size_t from = h.mark();
        if (during) {
            h.send(ItemNotesChanged{"Quai 4"});
            h.send(SaveItemOverride{bid(kItem)});
            EXPECT_TRUE(h.writes(from).empty()) << "the save waits for the assignment";
            h.drive(h.app.update(std::move(assign[0])));
        } else {
            Task reload = h.app.update(std::move(assign[0]));
            h.send(ItemNotesChanged{"Quai 4"});
            h.send(SaveItemOverride{bid(kItem)});
            EXPECT_TRUE(h.writes(from).empty()) << "the save waits for the plan read after the assignment";
            h.drive(std::move(reload));
        }
        const std::string body = h.body_of("PUT", kItemPut, from);
        EXPECT_EQ(has_all(body, {kDupontSent, kNoteSent}), "") << body;
        EXPECT_EQ(body.find(bids(kSubcontractor)), std::string::npos) << body;
        EXPECT_EQ(body.find("350"), std::string::npos) << body;
        EXPECT_TRUE(h.app.replies.waiting.empty());
    }
}

// Two drags of one bar, the second while the first is out: both go, in order, the second from
// where the first put the bar.
TEST(DayAcceptedBase, TwoDragsOfOneBarBothGoInOrder) {
    Rig h;
    std::vector<Message> first = h.run(h.app.update(PlanningItemDropped{bid(kDupont), bid(kItem)}));
    ASSERT_EQ(first.size(), 1u);
    const std::size_t from = h.mark();
    EXPECT_TRUE(h.run(h.app.update(PlanningItemDropped{std::nullopt, bid(kItem)})).empty());
    EXPECT_TRUE(h.writes(from).empty()) << "the second waits for the first";
    h.drive(h.app.update(std::move(first[0])));
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, kItemPut);
    EXPECT_NE(sent[0].body.find(R"("driverId":null)"), std::string::npos) << sent[0].body;
    EXPECT_TRUE(h.app.replies.waiting.empty());
}

// "Main courante": a plan read started before the note's save, answered after its acceptance,
// leaves the saved note; the next save sends it.
TEST(DayAcceptedBase, APlanReadStartedBeforeTheNotesSaveLeavesTheSavedNote) {
    Rig h;
    const std::string put = kPlanPath + "/day-note";
    h.server.on("PUT", put, Reply::json(200, ""));
    EXPECT_EQ(h.app.read(h.app.day_note_text), "Brouillard");
    h.send(DayNoteChanged{"Verglas sur la D12"});
    std::vector<Message> early = h.plan_read();
    ASSERT_EQ(early.size(), 1u);
    std::vector<Task> held = h.accepted(SaveDayNote{});
    (void)h.app.update(std::move(early[0]));
    EXPECT_EQ(h.app.read(h.app.day_note_text), "Verglas sur la D12");
    const std::size_t from = h.mark();
    h.send(SaveDayNote{});
    EXPECT_EQ(h.body_of("PUT", put, from), R"({"summary":"Verglas sur la D12"})");
}

// A PTA applied (its result only the server knows), an item's save waiting for the plan read after
// it, and the day note saved before that read lands: the read that carries the PTA, older than the
// note's patch, is laid over the plan with the note kept; the item's save goes over the PTA.
TEST(DayAcceptedBase, APlanReadOlderThanAnotherRecordsPatchFreesTheItemOverThePta) {
    Rig h;
    h.server.on("POST", "/api/pta/" + bids(kPta) + "/apply", Reply::json(200, R"({"message":"1 service annulé"})"));
    h.server.on("PUT", kPlanPath + "/day-note", Reply::json(200, ""));
    DayPlanDto cancelled = day_plan();
    cancelled.circulations[0].cancelled = true;
    cancelled.circulations[0].cancellationReason = "Strike";
    h.serve(cancelled);
    std::vector<Message> pta = h.run(h.app.update(ApplyAdaptedPlan{bid(kPta)}));
    ASSERT_EQ(pta.size(), 1u);
    // Its reload, the read that carries the PTA, held.
    std::vector<Message> carrying = h.run(h.app.update(std::move(pta[0])));
    ASSERT_FALSE(carrying.empty());
    cancelled.dayNote->summary = "Verglas";
    h.serve(cancelled);
    const std::size_t from = h.mark();
    h.send(ItemNotesChanged{"Quai 4"});
    h.send(SaveItemOverride{bid(kItem)});
    EXPECT_EQ(h.body_of("PUT", kItemPut, from), "<none>") << "the item's save waits for the plan read";
    h.send(DayNoteChanged{"Verglas"});
    std::vector<Task> note_reload = h.accepted(SaveDayNote{});
    for (Message& m : carrying) h.drive(h.app.update(std::move(m)));
    for (Task& t : note_reload) h.drive(std::move(t));
    EXPECT_EQ(has_all(h.body_of("PUT", kItemPut, from), {R"("cancelled":true)", R"("cancellationReason":"Strike")", kNoteSent}), "")
        << h.body_of("PUT", kItemPut, from);
    EXPECT_EQ(h.app.read(h.app.day_note_text), "Verglas");
    EXPECT_TRUE(h.app.replies.waiting.empty());
    EXPECT_TRUE(h.app.replies.records_awaiting.empty());
}

// A write whose result only the server knows ("PTA Grève" applied, "Affecter conducteurs", the
// panel's "Défaut"), then another record of the plan written while the plan read that carries the
// first is out ("Main courante" saved; another item dragged, once the first holds one item only):
// that read, older than the second's
// acceptance, is laid over the plan record by record. The first's result shows at once and the
// second record keeps its accepted copy; the item's save that waited for the read goes over the
// first with nothing read again, and the second record's next write carries its accepted copy.
TEST(DayAcceptedBase, APlanReadOlderThanAnotherRecordsAcceptanceIsLaidOverIt) {
    constexpr int kOther = 102;
    const std::string note_put = kPlanPath + "/day-note";
    const std::string other_put = kPlanPath + "/segments/" + bids(kOther);
    /// The plan with a second item, C2, on MARTIN's lane.
    const auto two_items = [](DayPlanDto plan) {
        CirculationDto c = plan.circulations[0];
        c.segmentId = bid(kOther);
        c.code = "C2";
        c.driverId = bid(kMartin);
        plan.circulations.push_back(c);
        return plan;
    };
    struct Case {
        const char* name;
        Message first;
        std::function<void(DayPlanDto&)> server_makes;
        std::function<bool(const CirculationDto&)> shows_first;
        std::vector<std::string> carried;  ///< in the item's save that waited
        bool note;                         ///< the second write: the note; else C2 dragged onto DUPONT
    };
    const std::vector<Case> cases = {
        {"\"PTA Grève\" applied, then the note", ApplyAdaptedPlan{bid(kPta)},
         [](DayPlanDto& p) {
             p.circulations[0].cancelled = true;
             p.circulations[0].cancellationReason = "Strike";
         },
         [](const CirculationDto& c) { return c.cancelled && c.cancellationReason == "Strike"; },
         {R"("cancelled":true)", R"("cancellationReason":"Strike")"}, true},
        {"drivers assigned automatically, then the note", AutoAssignDrivers{},
         [](DayPlanDto& p) { p.circulations[0].driverId = bid(kDupont); },
         [](const CirculationDto& c) { return c.driverId == bid(kDupont); }, {kDupontSent}, true},
        {"the panel's reset, then another item dragged", ResetItemOverride{bid(kItem)},
         [](DayPlanDto& p) { p.circulations[0].driverId.reset(); },
         [](const CirculationDto& c) { return !c.driverId; }, {R"("driverId":null)"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig h;
        h.serve(two_items(day_plan()));
        h.send(DayPlanLoaded{h.app.current_key(), two_items(day_plan())});
        h.server.on("POST", "/api/pta/" + bids(kPta) + "/apply", Reply::json(200, R"({"message":"1 service annulé"})"));
        h.server.on("POST", kPlanPath + "/drivers/auto", Reply::json(200, R"({"assigned":1,"message":"1 service affecté"})"));
        h.server.on("DELETE", kItemPut, Reply::empty(204));
        h.server.on("PUT", note_put, Reply::json(200, ""));
        h.server.on("PUT", other_put, Reply::json(200, ""));
        DayPlanDto after = two_items(day_plan());
        c.server_makes(after);
        h.serve(after);
        std::vector<Message> first = h.run(h.app.update(Message(c.first)));
        ASSERT_EQ(first.size(), 1u);
        std::vector<Message> carrying = h.run(h.app.update(std::move(first[0])));
        ASSERT_FALSE(carrying.empty());
        const std::size_t from = h.mark();
        h.send(ItemNotesChanged{"Quai 4"});
        h.send(SaveItemOverride{bid(kItem)});
        ASSERT_EQ(h.body_of("PUT", kItemPut, from), "<none>") << "the item's save waits for the plan read";
        std::vector<Task> second_reload;
        if (c.note) {
            h.send(DayNoteChanged{"Verglas sur la D12"});
            second_reload = h.accepted(SaveDayNote{});
        } else {
            second_reload = h.accepted(PlanningItemDropped{bid(kDupont), bid(kOther)});
        }
        ASSERT_EQ(h.toasts_of({ToastKind::Error}).size(), 0u) << h.app.toasts.back().text;
        std::vector<Task> started;
        for (Message& m : carrying) started.push_back(h.app.update(std::move(m)));
        // Shown at once: the first's result, and the second record as accepted.
        ASSERT_TRUE(h.item());
        EXPECT_TRUE(c.shows_first(*h.item()));
        const CirculationDto* other = find_circulation(*h.app.day_plan, bid(kOther));
        ASSERT_TRUE(other);
        EXPECT_EQ(other->driverId, c.note ? bid(kMartin) : bid(kDupont));
        ASSERT_TRUE(h.app.day_plan->dayNote);
        const std::string note = c.note ? "Verglas sur la D12" : "Brouillard";
        EXPECT_EQ(h.app.day_plan->dayNote->summary, note);
        EXPECT_EQ(h.app.read(h.app.day_note_text), note);
        const std::size_t reads_from = h.mark();
        for (Task& t : started) (void)h.run(std::move(t));
        std::vector<std::string> carried = c.carried;
        carried.push_back(kNoteSent);
        EXPECT_EQ(has_all(h.body_of("PUT", kItemPut, from), carried), "") << h.body_of("PUT", kItemPut, from);
        for (const std::string& target : h.targets(reads_from)) EXPECT_NE(target, "GET " + kPlanPath) << "read again";
        EXPECT_TRUE(h.app.replies.waiting.empty());
        EXPECT_TRUE(h.app.replies.records_awaiting.empty());
        // The second record's next write carries its accepted copy.
        const std::size_t again = h.mark();
        if (c.note) {
            h.send(SaveDayNote{});
            EXPECT_EQ(h.body_of("PUT", note_put, again), R"({"summary":"Verglas sur la D12"})");
        } else {
            h.send(SelectPlanningItem{bid(kOther)});
            h.send(ItemNotesChanged{"Quai 7"});
            h.send(SaveItemOverride{bid(kOther)});
            EXPECT_EQ(has_all(h.body_of("PUT", other_put, again), {kDupontSent, R"("notes":"Quai 7")"}), "")
                << h.body_of("PUT", other_put, again);
        }
    }
}

// The tabs' forms.

AdaptedTransportPlanDto pta(int n) {
    AdaptedTransportPlanDto p;
    p.id = bid(n);
    p.name = "Neige";
    p.coveragePercent = 60;
    p.kind = "Weather";
    p.defaultReason = "ForceMajeureWeather";
    return p;
}

Incident incident(int n) {
    Incident i;
    i.id = bid(n);
    i.date = Date{2026, 3, 5};
    i.time = 30600;
    i.kind = "Breakdown";
    i.description = "Porte arrière";
    i.reportedBy = "Régulation";
    return i;
}

SegmentChain chain(int n) {
    SegmentChain c;
    c.id = bid(n);
    c.code = "E" + std::to_string(n);
    c.steps = {{bid(11), 10}, {bid(12), 10}};
    return c;
}

/// A form of the tabs on a listed record: how its list is served and loaded, how the record is
/// opened and a field typed, where its save goes.
struct TabForm {
    const char* name;
    std::function<Task(const App&)> read;
    std::function<void(Rig&)> serve_and_load;
    Message open;
    std::function<Message(const std::string& key, const std::string& text)> type;
    std::function<std::string(const App&, const std::string& key)> shown;
    Message save;
    std::string put;
    std::pair<std::string, std::string> a, b;
    std::vector<std::string> carried;
};

std::vector<TabForm> tab_forms() {
    const std::string net = "/api/networks/" + bids(kNetwork) + "/pta";
    return {
        {"PTA", [](const App& a) { return task_load_pta(a.api, bid(kNetwork)); },
         [net](Rig& h) {
             h.server.on("GET", net, Reply::json(200, json::encode(std::vector{pta(5)})));
             h.send(AdaptedPlansLoaded{h.app.current_key(), std::vector{pta(5)}});
         },
         EditPta{bid(5)}, [](const std::string& k, const std::string& t) { return Message{PtaFieldChanged{k, t}}; },
         [](const App& a, const std::string& k) { return a.pta_form.get(k); }, SavePta{}, "/api/pta/" + bids(5),
         {"name", "Grève A"}, {"coverage", "55"}, {R"("name":"Grève A")", R"("coveragePercent":55)"}},
        {"incident", [](const App& a) { return task_load_incidents(a.api); },
         [](Rig& h) {
             h.server.on("GET", "/api/incidents", Reply::json(200, json::encode(std::vector{incident(5)})));
             h.send(IncidentsLoaded{std::vector{incident(5)}});
         },
         SelectIncident{bid(5)}, [](const std::string& k, const std::string& t) { return Message{IncidentFieldChanged{k, t}}; },
         [](const App& a, const std::string& k) {
             const IncidentForm& i = a.day_screen->incident_form;
             return k == "desc" ? i.desc : i.answer;
         }, SaveIncident{}, "/api/incidents/" + bids(5),
         {"desc", "Porte avant"}, {"answer", "Dépanneuse"}, {R"("description":"Porte avant")", R"("answer":"Dépanneuse")"}},
        {"chain", [](const App& a) { return task_load_segment_chains(a.api); },
         [](Rig& h) {
             h.server.on("GET", "/api/segment-chains", Reply::json(200, json::encode(std::vector{chain(5)})));
             h.send(SegmentChainsLoaded{std::vector{chain(5)}});
         },
         SelectSegmentChain{bid(5)},
         [](const std::string& k, const std::string& t) { return Message{SegmentChainFieldChanged{k, t}}; },
         [](const App& a, const std::string& k) { return k == "label" ? a.chain_form.label : a.chain_form.notes; },
         SaveSegmentChain{}, "/api/segment-chains/" + bids(5), {"label", "Matin"}, {"notes", "revu"},
         {R"("label":"Matin")", R"("notes":"revu")"}},
    };
}

// A typed, saved; B typed while the save is out; the save accepted with the reload held, and a
// list read started before it answered after it: the form still shows A, and B's save carries A.
TEST(DayAcceptedBase, ATabFormsSecondSaveCarriesTheFirstOnesFields) {
    for (const TabForm& f : tab_forms()) [&] {
        SCOPED_TRACE(f.name);
        Rig h;
        f.serve_and_load(h);
        h.server.on("PUT", f.put, Reply::echo(200));
        h.send(Message(f.open));
        h.send(f.type(f.a.first, f.a.second));
        std::vector<Message> early = h.run(h.app.within(f.read(h.app), Within{}.in(Scope::Network)));
        ASSERT_EQ(early.size(), 1u);
        std::vector<Message> out = h.run(h.app.update(Message(f.save)));
        ASSERT_EQ(out.size(), 1u);
        h.send(f.type(f.b.first, f.b.second));
        std::vector<Task> held;
        for (Message& m : out) held.push_back(h.app.update(std::move(m)));
        ASSERT_EQ(h.toasts_of({ToastKind::Error, ToastKind::Warning}).size(), 0u) << h.app.toasts.back().text;
        for (Message& m : early) (void)h.app.update(std::move(m));
        EXPECT_EQ(f.shown(h.app, f.a.first), f.a.second);
        EXPECT_EQ(f.shown(h.app, f.b.first), f.b.second);
        const std::size_t from = h.mark();
        h.send(Message(f.save));
        EXPECT_EQ(has_all(h.body_of("PUT", f.put, from), f.carried), "") << h.body_of("PUT", f.put, from);
    }();
}

/// A new record of a tab, typed and saved.
struct NewRecord {
    const char* name;
    std::function<void(Rig&)> fill;
    Message save;
    std::string path;
    std::function<std::optional<Uuid>(const App&)> open_id;
    std::function<std::size_t(const App&, const Uuid&)> listed;
};

std::vector<NewRecord> new_records() {
    return {
        {"incident",
         [](Rig& h) {
             h.send(SelectIncident{std::nullopt});
             h.send(IncidentFieldChanged{"desc", "Bouchon"});
         },
         SaveIncident{}, "/api/incidents", [](const App& a) { return a.day_screen->incident_form.editing_id; },
         [](const App& a, const Uuid& id) {
             return static_cast<std::size_t>(std::count_if(a.incidents.begin(), a.incidents.end(), [&](const Incident& i) { return i.id == id; }));
         }},
        {"chain",
         [](Rig& h) {
             h.send(SelectSegmentChain{std::nullopt});
             h.send(SegmentChainFieldChanged{"code", "E9"});
             h.send(AddChainSegment{bid(11)});
             h.send(AddChainSegment{bid(12)});
         },
         SaveSegmentChain{}, "/api/segment-chains", [](const App& a) { return a.chain_editing_id; },
         [](const App& a, const Uuid& id) {
             return static_cast<std::size_t>(
                 std::count_if(a.segment_chains.begin(), a.segment_chains.end(), [&](const SegmentChain& c) { return c.id == id; }));
         }},
    };
}

// A new incident or chain saved, accepted with the server's id, saved again before its list
// reloads: a PUT to that id, and the list holds it once.
TEST(DayAcceptedBase, ANewRecordSavedAgainBeforeItsListReloadsIsUpdated) {
    for (const NewRecord& r : new_records()) [&] {
        SCOPED_TRACE(r.name);
        Rig h;
        r.fill(h);
        h.server.on("POST", r.path, Reply::json(201, R"({"id":")" + bids(30) + R"("})"));
        h.server.on("PUT", r.path + "/" + bids(30), Reply::json(200, R"({"id":")" + bids(30) + R"("})"));
        const std::size_t from = h.mark();
        std::vector<Task> held = h.accepted(Message(r.save));
        EXPECT_EQ(r.open_id(h.app), bid(30));
        h.send(Message(r.save));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[1].method + " " + sent[1].target, "PUT " + r.path + "/" + bids(30));
        EXPECT_EQ(r.listed(h.app, bid(30)), 1u);
    }();
}

// Against the demo server, which applies the writes: a new incident and a new chain each saved,
// accepted, their reloads held, then changed and saved again: the server holds each once, as
// changed the second time.
TEST(DayAcceptedBase, TheDemoServerHoldsANewRecordSavedTwiceOnce) {
    demo::DemoServer server(demo::ServerOptions{0, false, Date{2026, 3, 5}, nullptr, std::nullopt});
    test::Harness h;
    h.app.settings.server = server.url();
    h.app.enter_server(server.url());
    h.app.login_username = "demo";
    h.app.login_password = "demo";
    h.send(Login{});
    ASSERT_TRUE(h.app.api);
    int n = 300;
    h.app.services.new_uuid = [&n] { return bid(n++); };
    h.send(Navigate{Screen::DayPlanning});
    ASSERT_GE(h.app.segments.size(), 2u);
    /// Sends `m` and hands its replies over; what they start (the reloads) is held.
    const auto accepted = [&](Message m) {
        h.runtime.run(h.app.update(std::move(m)));
        for (auto& any : h.runtime.take_finished()) (void)h.app.update(any.take<Message>());
    };
    const auto no_error = [&](const std::string& step) {
        for (const Toast& t : h.app.toasts) EXPECT_NE(t.kind, ToastKind::Error) << step << ": " << t.text;
        h.app.toasts.clear();
    };

    h.send(SelectIncident{std::nullopt});
    h.send(IncidentFieldChanged{"desc", "Bouchon au Pont Vieux"});
    accepted(SaveIncident{});
    h.send(IncidentFieldChanged{"answer", "Déviation par la rocade"});
    accepted(SaveIncident{});
    no_error("incident");

    h.send(SelectSegmentChain{std::nullopt});
    h.send(SegmentChainFieldChanged{"code", "T42"});
    h.send(AddChainSegment{h.app.segments[0].id});
    h.send(AddChainSegment{h.app.segments[1].id});
    accepted(SaveSegmentChain{});
    h.send(SegmentChainFieldChanged{"label", "Tournée du matin"});
    accepted(SaveSegmentChain{});
    no_error("chain");

    h.send(ReloadScreen{});
    std::vector<const Incident*> incidents;
    for (const Incident& i : h.app.incidents)
        if (i.description == "Bouchon au Pont Vieux") incidents.push_back(&i);
    ASSERT_EQ(incidents.size(), 1u);
    EXPECT_EQ(incidents[0]->answer, std::optional<std::string>("Déviation par la rocade"));
    std::vector<const SegmentChain*> chains;
    for (const SegmentChain& c : h.app.segment_chains)
        if (c.code == "T42") chains.push_back(&c);
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0]->label, std::optional<std::string>("Tournée du matin"));
}

// "Enregistrer le réalisé" pressed while a write that changes its row's driver is out: it waits,
// then goes with the driver as that write left the item, the typed time and the others as loaded;
// for its own day when the next day is shown before the first answers.
TEST(DayAcceptedBase, TheRealisedSaveWaitingForAnAssignmentSendsTheDriverAssigned) {
    struct Case {
        const char* name;
        std::function<Message(Rig&)> first;
        /// The plan the server holds after it, when only the server knows what it made.
        std::optional<DayPlanDto> server_plan;
    };
    const std::vector<Case> cases = {
        {"DUPONT Jean saved in the item panel",
         [](Rig& h) {
             h.send(SelectItemDriver{bid(kDupont)});
             return Message{SaveItemOverride{bid(kItem)}};
         },
         std::nullopt},
        {"dropped on DUPONT's lane", [](Rig&) { return Message{PlanningItemDropped{bid(kDupont), bid(kItem)}}; }, std::nullopt},
        {"\"Affecter conducteurs\"", [](Rig&) { return Message{AutoAssignDrivers{}}; }, day_plan(kDupont)},
    };
    for (const Case& c : cases)
        for (const bool next_day : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (next_day ? ", the next day shown meanwhile" : ""));
            Rig h;
            h.server.on("GET", "/api/planning/2026-03-06", Reply::json(200, json::encode(DayPlanDto{})));
            h.server.on("POST", kPlanPath + "/drivers/auto", Reply::json(200, R"({"assigned":1,"message":"1 service affecté"})"));
            const std::string put = kPlanPath + "/actuals";
            h.server.on("PUT", put, Reply::json(200, "[]"));
            ActualRowDto row;
            row.itemId = bid(kItem);
            row.driverId = bid(kMartin);
            row.driver = "MARTIN Paul";
            row.code = "C1";
            row.plannedStart = 3600 * 7;
            row.plannedEnd = 3600 * 8;
            row.actualStart = 27000;
            row.actualEnd = 30600;
            row.reason = "Retard";
            h.server.on("GET", put, Reply::json(200, json::encode(std::vector<ActualRowDto>{row})));
            h.send(PlanningItemsLoaded{h.app.current_key(), std::vector<ActualRowDto>{row}});
            h.send(ActualFieldChanged{"end", "08:20", bid(kItem)});
            Message first = c.first(h);
            std::vector<Message> out = h.run(h.app.update(std::move(first)));
            ASSERT_EQ(out.size(), 1u);
            if (c.server_plan) h.serve(*c.server_plan);
            const std::size_t from = h.mark();
            EXPECT_TRUE(h.run(h.app.update(SaveActuals{})).empty());
            EXPECT_EQ(h.body_of("PUT", put, from), "<none>") << "the realised save waits for the assignment";
            if (next_day) h.send(NextDay{});
            h.drive(h.app.update(std::move(out[0])));
            EXPECT_EQ(h.body_of("PUT", put, from), R"([{"itemId":")" + bids(kItem) + R"(","driverId":")" + bids(kDupont) +
                                                       R"(","start":27000,"end":30000,"reason":"Retard"}])");
            EXPECT_TRUE(h.app.replies.waiting.empty());
        }
}

}  // namespace day_accepted_base
}  // namespace melvora::app

namespace melvora::app::day_accepted_base {

// A day's write waits while an item of the day is written: "Affecter conducteurs" pressed while a
// drop's PUT is out goes once the drop has answered, not beside it.
TEST(DayAcceptedBase, ADayWriteWaitsForAnItemOfTheDayBeingWritten) {
    Rig h;
    h.server.on("POST", kPlanPath + "/drivers/auto", Reply::json(200, R"({"assigned":1,"message":"1 service affecté"})"));
    const std::size_t from = h.mark();
    std::vector<Message> drop = h.run(h.app.update(PlanningItemDropped{bid(kDupont), bid(kItem)}));
    h.send(AutoAssignDrivers{});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u) << "only the drop is out";
    EXPECT_EQ(sent[0].method, "PUT");
    for (Message& m : drop) h.drive(h.app.update(std::move(m)));
    sent = h.writes(from);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].method + " " + sent[1].target, "POST " + kPlanPath + "/drivers/auto");
}

}  // namespace melvora::app::day_accepted_base

namespace melvora::app::day_accepted_base {

// The waiting line names each waiting write's own record: an item by its service's code (a drop,
// which names none, by the item's), the records without a code by what they are; a save waiting
// for a list is named too.
TEST(DayAcceptedBase, TheWaitingLineNamesEachWaitingRecord) {
    Rig h;
    h.server.on("POST", kPlanPath + "/drivers/auto", Reply::json(200, R"({"assigned":1,"message":"1 service affecté"})"));
    std::vector<Message> auto_assign = h.run(h.app.update(AutoAssignDrivers{}));
    h.send(ItemNotesChanged{"Quai 4"});
    h.send(SaveItemOverride{bid(kItem)});
    EXPECT_EQ(views::waiting_writes_text(h.app), "En attente de l'enregistrement précédent : Service « C1 »");
    const std::pair<std::string, std::string> labels[] = {
        {"day-note:2026-03-05", "Main courante"},
        {"allowance-rules", "Règles de paie"},
        {"leave-balances", "Soldes de congés"},
        {"users:" + bids(5), "Compte utilisateur"},
        {"driver-account:" + bids(5), "Compte conducteur"},
        {"driver-app-settings", "Application conducteurs"},
        {"day:2026-03-05/item:" + bids(kItem), "Affectation « C1 »"},
    };
    for (const auto& [record, label] : labels) EXPECT_EQ(h.app.record_label(record), label) << record;
    h.app.replies.waiting.push_back(WaitingWrite{.key = "save-user", .build = {}, .within = Within{}.on_record("users:" + bids(5)),
                                                 .press = {}, .name = h.app.record_label("users:" + bids(5))});
    EXPECT_EQ(views::waiting_writes_text(h.app),
              "En attente de l'enregistrement précédent : Service « C1 », Compte utilisateur");
}

}  // namespace melvora::app::day_accepted_base

namespace melvora::app::day_accepted_base {

// "Main courante" saved on one day, its answer still out, the next day shown and its note typed and
// saved: that day's note goes at once, and each day keeps its own note.
TEST(DayAcceptedBase, TheNextDaysNoteGoesWhileTheFirstDaysNoteIsOnItsWay) {
    Rig h;
    const std::string next_plan = "/api/planning/2026-03-06";
    h.server.on("PUT", kPlanPath + "/day-note", Reply::json(200, ""));
    h.server.on("PUT", next_plan + "/day-note", Reply::json(200, ""));
    h.server.on("GET", next_plan, Reply::json(200, json::encode(DayPlanDto{})));
    h.send(DayNoteChanged{"Verglas sur la D12"});
    std::vector<Message> first = h.run(h.app.update(SaveDayNote{}));
    ASSERT_EQ(first.size(), 1u);
    h.send(NextDay{});
    ASSERT_TRUE(h.app.day_plan);
    h.send(DayNoteChanged{"Travaux rue Haute"});
    const std::size_t from = h.mark();
    h.send(SaveDayNote{});
    EXPECT_EQ(h.body_of("PUT", next_plan + "/day-note", from), R"({"summary":"Travaux rue Haute"})");
    h.drive(h.app.update(std::move(first[0])));
    EXPECT_EQ(h.app.read(h.app.day_note_text), "Travaux rue Haute");
    EXPECT_TRUE(h.toasts_of({ToastKind::Error}).empty());
}

}  // namespace melvora::app::day_accepted_base

namespace melvora::app::day_accepted_base {

// "Enregistrer le réalisé" on one day, its answer still out, the next day shown and a realised time
// typed there and saved: that day's realised hours go at once.
TEST(DayAcceptedBase, TheNextDaysRealisedHoursGoWhileTheFirstDaysAreOnTheirWay) {
    Rig h;
    const std::string next_plan = "/api/planning/2026-03-06";
    h.server.on("GET", next_plan, Reply::json(200, json::encode(DayPlanDto{})));
    h.server.on("PUT", kPlanPath + "/actuals", Reply::json(200, "[]"));
    h.server.on("PUT", next_plan + "/actuals", Reply::json(200, "[]"));
    const auto row_of = [](int item) {
        ActualRowDto row;
        row.itemId = bid(item);
        row.driverId = bid(kMartin);
        row.driver = "MARTIN Paul";
        row.code = "C1";
        row.plannedStart = 3600 * 7;
        row.plannedEnd = 3600 * 8;
        return row;
    };
    h.send(PlanningItemsLoaded{h.app.current_key(), std::vector<ActualRowDto>{row_of(kItem)}});
    h.send(ActualFieldChanged{"end", "08:20", bid(kItem)});
    std::vector<Message> first = h.run(h.app.update(SaveActuals{}));
    ASSERT_EQ(first.size(), 1u);
    h.send(NextDay{});
    constexpr int kNextItem = 103;
    h.server.on("GET", next_plan + "/actuals", Reply::json(200, json::encode(std::vector<ActualRowDto>{row_of(kNextItem)})));
    h.send(PlanningItemsLoaded{h.app.current_key(), std::vector<ActualRowDto>{row_of(kNextItem)}});
    h.send(ActualFieldChanged{"end", "08:10", bid(kNextItem)});
    const std::size_t from = h.mark();
    h.send(SaveActuals{});
    EXPECT_NE(h.body_of("PUT", next_plan + "/actuals", from).find(R"("end":29400)"), std::string::npos)
        << h.body_of("PUT", next_plan + "/actuals", from);
    h.drive(h.app.update(std::move(first[0])));
    EXPECT_TRUE(h.toasts_of({ToastKind::Error}).empty());
}

}  // namespace melvora::app::day_accepted_base
