/*
 * Checks how the day's plan turns into counts, labels, request bodies and messages, without
 * opening a window. The first tests call pure helpers on hand-built plans. The later ones send
 * messages through a signed-in app, then read its state and the requests its fake server received.
 * Each of these tests registers the server replies it depends on before the message that triggers
 * them, and notes the request count first so that only later traffic is judged. The loading tests
 * hold replies back and apply them in a chosen order, because the screen's readiness depends on
 * which one lands first.
 */
#include <gtest/gtest.h>

#include "app_test_support.hpp"
#include "app/message/day_planning.hpp"
#include "app/state/day_state.hpp"
#include "app/tasks/day_tasks.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"
#include "views/day_planning/control_station.hpp"
#include "views/day_planning/day_planning_screen.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"

namespace melvora::app {
namespace {

using test::Harness;

// Numbers keep the ids apart: services use 100 + n, so service 1 is update_id(101), while drivers,
// vehicles and subcontractors use numbers well below 100.
Uuid update_id(int n) { return test::numbered_uuid(n, 0x70); }

// Service n runs from 25200 to 28800 seconds after midnight, that is 07:00 to 08:00, the same
// times as in plan_json. Driver, vehicle and subcontractor are not set here, so a test adds just
// what it is about.
CirculationDto update_item(int n) {
    CirculationDto c;
    c.segmentId = update_id(100 + n);
    c.code = "C" + std::to_string(n);
    c.start = 3600 * 7;
    c.end = 3600 * 8;
    c.cancellationReason = "None";
    return c;
}

// A request without a body gives an empty string, so a comparison with the expected JSON fails
// plainly instead of reading an absent value.
std::string body_of(const SegmentOverrideInput& in) {
    return SegmentOverrideInput::to_json(api::Request{}, in).body.value_or("");
}

// Service 2 is cancelled, 3 is subcontracted and 4 has a driver. Only the cancelled one leaves the
// active count, hence 3. The subcontracted one stays active but needs neither driver nor vehicle
// from us, so service 1 alone lacks a driver, and services 1 and 4 lack a vehicle.
TEST(ControlStation, CountsSkipCancelledAndSubcontracted) {
    DayPlanDto plan;
    plan.circulations = {update_item(1), update_item(2), update_item(3), update_item(4)};
    plan.circulations[1].cancelled = true;
    plan.circulations[2].subcontractorId = update_id(50);
    plan.circulations[3].driverId = update_id(1);
    const auto counts = views::control_counts(plan);
    EXPECT_EQ(counts.active.size(), 3u);
    ASSERT_EQ(counts.without_driver.size(), 1u);
    EXPECT_EQ(counts.without_driver[0]->segmentId, update_id(101));
    EXPECT_EQ(counts.without_vehicle, 2u);
}

TEST(ControlStation, SuggestionAndAlertPills) {
    ReplacementDto troubled{update_id(1), "A", false, "", {"Repos"}};
    ReplacementDto clean{update_id(2), "B", true, "", {}};
    // The second candidate wins because the first one has a trouble listed. The result is read in
    // the same statement, since a pointer into the temporary list would dangle in the next one.
    EXPECT_EQ(views::suggested_replacement({troubled, clean})->driverId, update_id(2));
    // With troubled candidates only, one is still suggested; a null result is kept for the empty
    // list.
    EXPECT_EQ(views::suggested_replacement({troubled, troubled})->driverId, update_id(1));
    EXPECT_EQ(views::suggested_replacement({}), nullptr);
    struct Case {
        int days;
        std::string label;
        views::Urgency urgency;
    };
    // The cases sit on the boundaries: 0 is its own class, 15 is the last day that counts as soon
    // and 16 the first that counts as later. Overdue days are shown as a positive number, so -3
    // reads as 3 j.
    for (const Case& c : std::vector<Case>{{-3, "Dépassée (3 j)", views::Urgency::Late},
                                           {0, "Aujourd'hui", views::Urgency::Today},
                                           {15, "J-15", views::Urgency::Soon},
                                           {16, "J-16", views::Urgency::Later}}) {
        const auto p = views::alert_pill(c.days);
        EXPECT_EQ(p.label, c.label);
        EXPECT_EQ(p.urgency, c.urgency);
    }
}

TEST(OverrideBodies, PanelAssignAndDrop) {
    DayPlanDto plan;
    PlanResourceDto d;
    d.id = update_id(1);
    plan.drivers = {d};
    // The values are positional: driver, vehicle, cancelled, reason, billable, paid, notes.
    // Swapping the two flags would still compile.
    ItemPanelValues cancelled{update_id(1), update_id(9), true, "None", true, false, "   "};
    const auto a = panel_body(plan, cancelled);
    EXPECT_EQ(a.driverId, update_id(1));
    EXPECT_EQ(a.vehicleId, std::nullopt);  // not among the day's vehicles
    // A cancelled service cannot keep the reason "None", so the body replaces it with "Other".
    EXPECT_EQ(a.cancellationReason, "Other");
    // Notes are trimmed before sending, and three spaces leave nothing, so the field becomes null
    // rather than an empty text.
    EXPECT_EQ(a.notes, std::nullopt);
    EXPECT_TRUE(a.billableIfCancelled);
    ItemPanelValues kept{std::nullopt, std::nullopt, false, "Strike", false, true, " Attention "};
    const auto b = panel_body(plan, kept);
    // The reverse rule: a service that is not cancelled goes out with "None", even though the
    // panel still held "Strike".
    EXPECT_EQ(b.cancellationReason, "None");
    EXPECT_EQ(b.notes, "Attention");
    EXPECT_TRUE(b.paidIfCancelled);

    CirculationDto c = update_item(1);
    c.driverId = update_id(1);
    c.vehicleId = update_id(2);
    c.notes = "n";
    c.subcontractPrice = 12.5;
    // A drop changes only the side the board is grouped by. In vehicle mode an empty target clears
    // the vehicle, while the driver and the subcontract price are carried over from the service.
    const auto moved = drop_body(c, PlanningBoardMode::ByVehicle, std::nullopt);
    EXPECT_EQ(moved.driverId, update_id(1));
    EXPECT_EQ(moved.vehicleId, std::nullopt);
    EXPECT_EQ(moved.subcontractPrice, 12.5);
    // Assigning a driver keeps the vehicle and the notes but clears the subcontract price, unlike
    // the drop above.
    const auto assigned = assign_driver_body(c, update_id(7));
    EXPECT_EQ(assigned.driverId, update_id(7));
    EXPECT_EQ(assigned.vehicleId, update_id(2));
    EXPECT_EQ(assigned.notes, "n");
    EXPECT_EQ(assigned.subcontractPrice, std::nullopt);
    // The whole text is compared, so key order counts too, and absent values must be written as
    // explicit nulls instead of being left out. The adjacent raw strings are joined by the
    // compiler before the + applies.
    EXPECT_EQ(body_of(assigned), R"({"driverId":")" + update_id(7).to_string() + R"(","vehicleId":")" + update_id(2).to_string() +
                                     R"(","cancelled":false,"notes":"n","subcontractorId":null,"subcontractPrice":null,)"
                                     R"("cancellationReason":"None","billableIfCancelled":false,"paidIfCancelled":false})");
}

TEST(OverrideBodies, ReplacementTargetsSkipAssignedCancelledSubcontracted) {
    DayPlanDto plan;
    for (int i = 1; i <= 7; ++i) plan.circulations.push_back(update_item(i));
    plan.circulations[2].cancelled = true;
    // Seven services without a driver, the third cancelled, leave six to choose from. The list
    // stops at five in plan order, so 107 is left out.
    const auto t = replacement_targets(plan);
    EXPECT_EQ(t, (std::vector<Uuid>{update_id(101), update_id(102), update_id(104), update_id(105), update_id(106)}));
}

TEST(DayPlanningTabs, LabelsCarryCounts) {
    Harness h;
    h.app.leave_requests.resize(2);
    h.app.exchanges.resize(3);
    const auto labels = views::day_planning_tab_labels(h.app);
    EXPECT_EQ(labels[0], "Frise planning");
    EXPECT_EQ(labels[3], "Incidents (0)");
    // The tab adds both lists: 2 leave requests and 3 exchanges give 5.
    EXPECT_EQ(labels[6], "Demandes & Échanges (5)");
    // The lookup ignores case, and an unknown reason falls back to index 0.
    EXPECT_EQ(views::reason_index("strike"), 2u);
    EXPECT_EQ(views::reason_index("?"), 0u);
    EXPECT_EQ(views::strategy_index("electricfirst"), 2u);
    // The name must match in full: "Electric" is only the start of a known strategy, so it gets
    // the fallback index.
    EXPECT_EQ(views::strategy_index("Electric"), 0u);
}

/// A logged-in harness on the given screen with a day plan of `n` unassigned items.
struct DayHarness : Harness {
    explicit DayHarness(Screen s) {
        login();
        app.enter_screen(s);
    }
    // Builds the server's answer as text, so that decoding is exercised too. The services have
    // vehicle 60 and a note but no driver, which makes them candidates for replacement. With n = 0
    // the list is empty and the JSON still valid.
    std::string plan_json(int n) {
        std::string out = R"({"circulations":[)";
        for (int i = 1; i <= n; ++i) {
            if (i > 1) out += ",";
            out += R"({"segmentId":")" + update_id(100 + i).to_string() + R"(","code":"C)" + std::to_string(i) +
                   R"(","start":25200,"end":28800,"vehicleId":")" + update_id(60).to_string() + R"(","notes":"Quai 2"})";
        }
        return out + R"(],"drivers":[{"id":")" + update_id(1).to_string() + R"(","label":"A"}]})";
    }
    // A plan reply as the loader would deliver it, keyed by the date selected when this is called.
    // Build it after any change of day, or the key will name the wrong one.
    DayPlanLoaded loaded(int n) {
        return {LoadKey{std::nullopt, app.selected_date, std::nullopt, std::nullopt},
                json::decode<DayPlanDto>(plan_json(n)).value()};
    }
};

// The same seven services reach both screens. The station asks for candidates for five of them,
// the limit of replacement_targets; the planning screen asks for none.
TEST(DayUpdate, ControlStationAsksCandidatesOnlyThere) {
    for (Screen s : {Screen::ControlStation, Screen::DayPlanning}) {
        DayHarness h(s);
        h.server.on("GET", "/api/alerts", testing::Reply::json(200, "[]"));
        const std::size_t before = h.server.requests().size();
        h.send(h.loaded(7));
        std::size_t asked = 0;
        // Each comparison adds 0 or 1, so this counts the matching requests sent since the mark.
        for (const auto& t : h.targets(before)) asked += t.find("/replacements/") != std::string::npos;
        EXPECT_EQ(asked, s == Screen::ControlStation ? 5u : 0u);
    }
}

// The plan's loads held and handed over one by one: the alerts first leave the station loading,
// a plan refused asks no candidates again and lets the station say it is ready.
TEST(DayUpdate, TheStationIsReadyOnlyOnceItsPlanAnsweredAndAFailedPlanAsksNoCandidates) {
    DayHarness h(Screen::ControlStation);
    h.server.on("GET", "/api/alerts", testing::Reply::json(200, "[]"));
    h.server.on("GET", "/api/planning/2026-03-05", testing::Reply::json(200, h.plan_json(3)));
    const theme::UiPalette palette = theme::dark_palette();
    // Builds the view afresh from the app on each call, so it reports the state at that moment.
    auto says = [&](const char* text) {
        return ui::testing::ViewTester(views::control_station_screen_view(h.app, palette), {1200, 800}).find_text(text).has_value();
    };
    // The loads of the screen, answered in the order given.
    auto reload = [&] {
        // Runs the loads but only collects their replies; the app knows nothing of them until the
        // test passes them to update.
        h.runtime.run(h.app.reload_screen());
        std::vector<Message> replies;
        for (auto& any : h.runtime.take_finished()) replies.push_back(any.take<Message>());
        // Replies may finish in either order. Moving the alerts to the front makes index 0 the
        // alerts and index 1 the plan.
        std::stable_partition(replies.begin(), replies.end(), [](const Message& m) { return m.get_if<AlertsLoaded>() != nullptr; });
        return replies;
    };
    std::vector<Message> replies = reload();
    ASSERT_EQ(replies.size(), 2u);
    h.runtime.run(h.app.update(std::move(replies[0])));
    EXPECT_TRUE(says("Chargement du poste de contrôle…"));
    EXPECT_FALSE(says("Poste de contrôle prêt")) << "ready while its plan is still on its way";
    h.drive(h.app.update(std::move(replies[1])));
    ASSERT_TRUE(h.app.day_plan);

    // The plan refused on a reload: its old plan stays, and nobody is asked for it again.
    h.server.on("GET", "/api/planning/2026-03-05", testing::Reply::json(500, R"({"detail":"Panne"})"));
    const std::size_t before = h.server.requests().size();
    // The returned list lives until the loop ends, so its messages can be moved out one by one.
    for (Message& m : reload()) h.drive(h.app.update(std::move(m)));
    std::size_t asked = 0;
    for (const auto& t : h.targets(before)) asked += t.find("/replacements/") != std::string::npos;
    EXPECT_EQ(asked, 0u) << "a refused plan asked the candidates again";
    EXPECT_TRUE(h.app.day_plan);
    // A failed load must still end the loading state, or the station would wait forever.
    EXPECT_FALSE(h.app.loading());
}

// The replies of another screen's load, left for the station while they were out, land while the
// station's own are on their way: the station is still loading, and is loaded once its plan is.
TEST(DayUpdate, TheRepliesOfAScreenLeftDoNotMakeTheStationReady) {
    DayHarness h(Screen::Fleet);
    h.server.on("GET", "/api/alerts", testing::Reply::json(200, "[]"));
    h.server.on("GET", "/api/planning/2026-03-05", testing::Reply::json(200, h.plan_json(3)));
    const theme::UiPalette palette = theme::dark_palette();
    auto says = [&](const char* text) {
        return ui::testing::ViewTester(views::control_station_screen_view(h.app, palette), {1200, 800}).find_text(text).has_value();
    };
    std::vector<Message> fleet = h.held(h.app.reload_screen());
    ASSERT_FALSE(fleet.empty());
    // The screen changes while the fleet replies are still held, so they arrive as leftovers of a
    // screen no longer shown.
    h.app.enter_screen(Screen::ControlStation);
    std::vector<Message> station = h.held(h.app.reload_screen());
    ASSERT_EQ(station.size(), 2u);
    // Whatever follows from the late replies is dropped; only their effect on the loading state
    // matters here.
    for (Message& m : fleet) (void)h.held(h.app.update(std::move(m)));
    EXPECT_TRUE(says("Chargement du poste de contrôle…"));
    EXPECT_FALSE(says("Poste de contrôle prêt")) << "ready while its plan is still on its way";
    for (Message& m : station) h.drive(h.app.update(std::move(m)));
    ASSERT_TRUE(h.app.day_plan);
    EXPECT_FALSE(h.app.loading());
}

}  // namespace
}  // namespace melvora::app

namespace melvora::app {
namespace {

// Searches the whole list, not just the last toast, because a reload after the action may add
// others behind it.
bool has_toast(const Harness& h, const std::string& text, ToastKind kind) {
    return std::any_of(h.app.toasts.begin(), h.app.toasts.end(),
                       [&](const auto& t) { return t.text == text && t.kind == kind; });
}

TEST(DayUpdate, AssignSavesThenToastsAndReloads) {
    DayHarness h(Screen::ControlStation);
    h.server.on("GET", "/api/alerts", testing::Reply::json(200, "[]"));
    h.server.on("GET", "/api/planning/2026-03-05", testing::Reply::json(200, h.plan_json(1)));
    h.server.on("PUT", "/api/planning/2026-03-05/segments/" + update_id(101).to_string(), testing::Reply::json(200, ""));
    h.send(h.loaded(1));
    const std::size_t before = h.server.requests().size();
    h.send(AssignReplacement{update_id(101), update_id(1)});
    const auto sent = h.targets(before);
    ASSERT_FALSE(sent.empty());
    // The save must go out first; a plan read before it could bring back the old assignment.
    EXPECT_EQ(sent[0], "PUT /api/planning/2026-03-05/segments/" + update_id(101).to_string());
    // The plan's reload is searched for rather than expected at a fixed place, since other loads
    // may go out beside it.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "GET /api/planning/2026-03-05"), sent.end());
    ASSERT_FALSE(h.app.toasts.empty());
    EXPECT_EQ(h.app.toasts.back().text, "Affectation mise à jour");

    // An item missing from the plan sends nothing and warns.
    const std::size_t after = h.server.requests().size();
    // The plan holds only service 101, so 199 cannot be found and no body can be built from it.
    h.send(AssignReplacement{update_id(199), update_id(1)});
    EXPECT_EQ(h.server.requests().size(), after);
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Warning);
}

TEST(DayUpdate, ItemPanelFillsByIdAndDropsLateCandidates) {
    DayHarness h(Screen::DayPlanning);
    h.send(h.loaded(2));
    h.send(SelectPlanningItem{update_id(101)});
    EXPECT_EQ(h.app.planning_item, update_id(101));
    EXPECT_EQ(h.app.day_screen->item_vehicle, update_id(60));
    EXPECT_EQ(h.app.item_notes, "Quai 2");
    ReplacementDto r{update_id(1), "A", false, "", {}};
    // Candidates for 102 arrive while 101 is open. They must be ignored, or the panel would offer
    // drivers picked for another service.
    h.send(ItemReplacementsLoaded{update_id(102), std::vector<ReplacementDto>{r}});
    EXPECT_TRUE(h.app.item_replacements.empty());
    h.send(ItemReplacementsLoaded{update_id(101), std::vector<ReplacementDto>{r}});
    EXPECT_EQ(h.app.item_replacements.size(), 1u);
}

TEST(DayUpdate, DayNoteKeptWhileTypedForSameDay) {
    DayHarness h(Screen::DayPlanning);
    auto with_note = [&] {
        auto m = h.loaded(1);
        OperationalDayNoteDto note;
        note.summary = "Verglas";
        m.result->dayNote = note;
        return m;
    };
    h.send(with_note());
    EXPECT_EQ(h.app.read(h.app.day_note_text), "Verglas");
    h.send(DayNoteChanged{"Déviation rue"});
    // The same day's plan arrives again with the stored note. The text being typed wins, otherwise
    // a background reload would wipe it.
    h.send(with_note());
    EXPECT_EQ(h.app.read(h.app.day_note_text), "Déviation rue");
}

TEST(DayUpdate, AutoAssignToastsServerMessage) {
    DayHarness h(Screen::DayPlanning);
    h.server.on("POST", "/api/planning/2026-03-05/vehicles/auto",
                testing::Reply::json(200, R"({"message":"3 véhicules affectés","assigned":3,"remaining":0})"));
    // The day read after the assignment: the next one waits for it.
    h.server.on("GET", "/api/planning/2026-03-05", testing::Reply::json(200, h.plan_json(0)));
    // The spaces around the strategy check that it is trimmed before it goes into the query.
    h.app.vehicle_assign_strategy = " ElectricFirst ";
    const std::size_t before = h.server.requests().size();
    h.send(AutoAssignVehicles{});
    ASSERT_FALSE(h.targets(before).empty());
    EXPECT_EQ(h.targets(before)[0], "POST /api/planning/2026-03-05/vehicles/auto?strategy=ElectricFirst");
    EXPECT_TRUE(has_toast(h, "3 véhicules affectés", ToastKind::Success));
    h.server.on("POST", "/api/planning/2026-03-05/drivers/auto", testing::Reply::json(200, ""));
    const std::size_t sent = h.server.requests().size();
    h.send(AutoAssignDrivers{});
    // The count rises by one, for the POST itself.
    EXPECT_EQ(h.server.requests().size(), sent + 1);  // an empty body is a failure: no reload
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
}

}  // namespace
}  // namespace melvora::app
