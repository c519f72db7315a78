// The writes of the day planning, the control station and the workshop: each request message
// names its write, so a second press while the first is on its way sends nothing, and a refusal
// is said once whatever the user did meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/workshop.hpp"
#include "app/state/day_state.hpp"
#include "test_ids.hpp"

// A namespace of its own: the test programs are also built in unity batches.
namespace melvora::app::day_writes {
namespace {

using test::Harness;
using testing::Reply;

// Gives equal ids for equal numbers, and the tests rely on it: wid(kItem) inside a request has to
// match the segmentId that one_item_plan() puts in the plan.
Uuid wid(int n) { return test::numbered_uuid(n, 0x70, 0x90); }

// All four go through wid(), so they must differ from each other and from the literals used below
// (9, 20, 31, 40, 41, 42, 50), or two records would share an id.
constexpr int kItem = 101, kDriver = 1, kVehicle = 60, kRecord = 30;

/// The day's plan: one item, one driver, one vehicle.
DayPlanDto one_item_plan() {
    DayPlanDto plan;
    CirculationDto c;
    c.segmentId = wid(kItem);
    c.code = "C1";
    // Seconds from midnight: 25200 to 28800, that is 07:00 to 08:00.
    c.start = 3600 * 7;
    c.end = 3600 * 8;
    c.cancellationReason = "None";
    plan.circulations = {c};
    PlanResourceDto driver, vehicle;
    driver.id = wid(kDriver);
    driver.label = "A";
    vehicle.id = wid(kVehicle);
    vehicle.label = "12";
    plan.drivers = {driver};
    plan.vehicles = {vehicle};
    return plan;
}

// Lands the plan as a message, as a finished read would, so no request for it has to be answered
// here. The key is read after the screen is entered, so the plan carries the key in force when it
// arrives.
void plan_loaded(Harness& h) {
    h.app.enter_screen(Screen::DayPlanning);
    h.send(DayPlanLoaded{h.app.current_key(), one_item_plan()});
}

// The plan has to land before the selection, since the selected id names an item of that plan.
void item_open(Harness& h) {
    plan_loaded(h);
    h.send(SelectPlanningItem{wid(kItem)});
}

// Shares its id with the driver of one_item_plan().
Driver one_driver() {
    Driver d;
    d.id = wid(kDriver);
    d.lastName = "DUPONT";
    d.firstName = "Éloïse";
    d.active = true;
    return d;
}

/// A press of a keyed request, after `ready` put the screen where the press sends.
struct Press {
    // Printed with each failed check, the only sign of which entry of the list failed.
    const char* what;
    // Runs before the mark is taken, so whatever it sends is not counted as a write of the press.
    std::function<void(Harness&)> ready;
    Message request;
    // The key under which App::writing() reports this write as being out.
    OpKey op;
};

template <KeyedRequest M>
Press press(const char* what, std::function<void(Harness&)> ready, M m) {
    // Read before the return below moves `m` away.
    const OpKey op = m.op();
    return Press{what, std::move(ready), Message{std::move(m)}, op};
}

// For the writes expected to go from a freshly logged-in app, with no data loaded and no form
// filled.
const auto nothing = [](Harness&) {};

std::vector<Press> presses() {
    // No list is given a record with this id: the deletions and decisions below are expected to
    // send from the id alone.
    const Uuid record = wid(kRecord);
    return {
        // Control station and board.
        press("assign a replacement", plan_loaded, AssignReplacement{wid(kItem), wid(kDriver)}),
        press("drop on the board", plan_loaded, PlanningItemDropped{wid(kDriver), wid(kItem)}),
        press("save the item panel", item_open, SaveItemOverride{wid(kItem)}),
        press("reset the item panel", item_open, ResetItemOverride{wid(kItem)}),
        press("assign drivers", nothing, AutoAssignDrivers{}),
        press("assign vehicles", nothing, AutoAssignVehicles{}),
        press("save the day note", plan_loaded, SaveDayNote{"2026-03-05"}),
        // Tabs beside the board.
        press("apply a PTA", nothing, ApplyAdaptedPlan{record}),
        press("revert the PTA", nothing, RevertAdaptedPlan{}),
        press("save a PTA",
              [](Harness& h) {
                  h.app.enter(Scope::Network, wid(9));
                  h.send(PtaFieldChanged{"name", "Grève"});
              },
              SavePta{}),
        press("delete a PTA", nothing, DeletePta{record}),
        press("save the actuals", nothing, SaveActuals{"2026-03-05"}),
        press("add an unavailability",
              [](Harness& h) {
                  // The list is filled first because the selection is a position in it: 0 is this
                  // single driver.
                  h.app.drivers = {one_driver()};
                  h.send(SelectUnavailabilityDriver{0});
              },
              SaveUnavailability{}),
        press("delete an unavailability", nothing, DeleteUnavailability{record}),
        press("decide a leave request", nothing, DecideLeaveRequest{true, record}),
        press("decide an exchange", nothing, DecideExchange{false, record}),
        press("send a message", nothing, SendDriverMessage{}),
        press("delete a message", nothing, DeleteDriverMessage{record}),
        press("save an incident", nothing, SaveIncident{}),
        press("delete an incident", nothing, DeleteIncident{record}),
        press("save a chain",
              [](Harness& h) {
                  h.send(SegmentChainFieldChanged{"code", "T1"});
                  h.send(AddChainSegment{wid(41)});
                  h.send(AddChainSegment{wid(42)});
              },
              SaveSegmentChain{}),
        press("delete a chain", nothing, DeleteSegmentChain{record}),
        press("assign a chain", nothing, AssignSegmentChain{record}),
        // Workshop.
        press("save a work order", [](Harness& h) { h.app.work_order_form.fields["vehicle"] = wid(kVehicle).to_string(); },
              SaveWorkOrder{}),
        press("delete a work order", nothing, DeleteWorkOrder{record}),
        press("create a maintenance order", nothing, CreateMaintenanceOrder{"Vidange", wid(kVehicle), wid(31)}),
        press("issue a part",
              [](Harness& h) {
                  // IssueWorkOrderPart carries no values, so the order and the part have to be in
                  // the state before the press.
                  h.app.work_order_form.editing_id = wid(kRecord);
                  h.app.issue_part = wid(20);
              },
              IssueWorkOrderPart{}),
        press("remove a part", [](Harness& h) { h.app.work_order_form.editing_id = wid(kRecord); },
              RemoveWorkOrderPart{wid(40)}),
        press("save a maintenance plan", [](Harness& h) { h.send(MaintenancePlanFieldChanged{"name", "Vidange"}); },
              SaveMaintenancePlan{}),
        press("delete a maintenance plan", nothing, DeleteMaintenancePlan{record}),
        press("save a part", [](Harness& h) { h.send(PartFieldChanged{"name", "Filtre"}); }, SavePart{}),
        press("delete a part", nothing, DeletePart{record}),
        press("receive stock", nothing, ReceivePartStock{wid(20)}),
        press("count stock", [](Harness& h) { h.send(PartFieldChanged{"receipt_qty", "5"}); }, CountPartStock{wid(20)}),
        press("save the check list", [](Harness& h) { h.send(CheckListLoaded{CheckListDto{std::vector<std::string>{"Feux"}}}); }, SaveCheckList{}),
    };
}

// Calls update() twice before running either task. The first request is then still unanswered at
// the second press, which is the state the key has to guard.
TEST(KeyedWrites, ASecondPressWhileTheWriteIsOnItsWaySendsNothing) {
    for (const Press& p : presses()) {
        // A second drop of a bar is a gesture of its own: it goes after the first.
        if (p.request.get_if<PlanningItemDropped>()) continue;
        // A new app for each press, so that a key or a form left by one entry cannot decide the
        // result of the next.
        test::LoggedInHarness h;
        p.ready(h);
        const std::size_t from = h.mark();
        // update() only returns the work; it runs in drive() further down. Using h.send() here
        // would let the write finish before the second press.
        Task first = h.app.update(p.request);
        // An assertion, not an expectation: a press that sends nothing ends the test here, and the
        // entries after it are not tried.
        ASSERT_FALSE(first.is_none()) << p.what;
        EXPECT_TRUE(h.app.writing(p.op)) << p.what;
        Task second = h.app.update(p.request);
        EXPECT_TRUE(second.is_none()) << p.what;
        h.drive(std::move(first));
        // Driven even though it should be empty: if the second press did produce a request, the
        // count below shows it as 2 writes.
        h.drive(std::move(second));
        EXPECT_EQ(h.writes(from).size(), 1u) << p.what;
        // A key still held after the answer would block that write for good.
        EXPECT_FALSE(h.app.writing(p.op)) << p.what << ": the answer ends the write";
    }
}

/// A refusal lands once, as an error, whatever the screen became before it arrived: another
/// record opened in the form, or another day shown.
TEST(KeyedWrites, ARefusalIsSaidOnceWhateverTheUserDidMeanwhile) {
    struct Case {
        const char* what;
        std::function<void(Harness&)> ready;
        Message request;
        // With `target`, names the one request that is refused.
        const char* method;
        std::string target;
        // Runs between the press and its answer.
        std::function<void(Harness&)> meanwhile;
    };
    // Holds the day shown at the press. The cases that move to 6 March still expect the 5th here,
    // because the request was built before the move.
    const std::string item_put = "/api/planning/2026-03-05/segments/" + wid(kItem).to_string();
    const std::vector<Case> cases = {
        {"incident saved, another one selected", nothing, SaveIncident{}, "POST", "/api/incidents",
         [](Harness& h) {
             // The incident is put in the list before it is selected, so that wid(50) names a
             // listed record.
             Incident listed;
             listed.id = wid(50);
             h.app.incidents = {listed};
             h.send(SelectIncident{wid(50)});
         }},
        {"work order saved, another one selected",
         [](Harness& h) { h.app.work_order_form.fields["vehicle"] = wid(kVehicle).to_string(); }, SaveWorkOrder{}, "POST",
         "/api/work-orders", [](Harness& h) { h.send(SelectWorkOrder{std::nullopt}); }},
        {"part saved, another one selected", [](Harness& h) { h.send(PartFieldChanged{"name", "Filtre"}); }, SavePart{},
         "POST", "/api/parts", [](Harness& h) { h.send(SelectPart{std::nullopt}); }},
        {"item saved, another item opened", item_open, SaveItemOverride{wid(kItem)}, "PUT", item_put,
         [](Harness& h) { h.send(SelectPlanningItem{std::nullopt}); }},
        // The day's scope makes the reply stale: its effects are dropped, its refusal is not.
        {"item saved, another day shown", item_open, SaveItemOverride{wid(kItem)}, "PUT", item_put,
         [](Harness& h) { h.app.enter_day(Date{2026, 3, 6}); }},
        {"drivers assigned, another day shown", nothing, AutoAssignDrivers{}, "POST",
         "/api/planning/2026-03-05/drivers/auto", [](Harness& h) { h.app.enter_day(Date{2026, 3, 6}); }},
    };
    for (const Case& c : cases) {
        test::LoggedInHarness h;
        c.ready(h);
        // Set up after `ready` and before the answer is fetched, so the refusal meets only the
        // write under test.
        h.server.on(c.method, c.target, Reply::json(409, R"({"detail":"Refusé par le serveur"})"));
        // Held unrun, so that `meanwhile` changes the screen while the write is still out.
        Task held = h.app.update(c.request);
        ASSERT_FALSE(held.is_none()) << c.what;
        c.meanwhile(h);
        // Drops whatever `ready` and `meanwhile` announced: the counts below cover only what the
        // answer brings.
        h.app.toasts.clear();
        h.drive(std::move(held));
        // Matches the kind and the server's own detail text, so a refusal shown as a warning, or
        // replaced by a general message, counts as 0. One said by both the form and a common
        // handler would count as 2.
        const auto refusals = std::count_if(h.app.toasts.begin(), h.app.toasts.end(), [](const Toast& t) {
            return t.kind == ToastKind::Error && t.text.find("Refusé par le serveur") != std::string::npos;
        });
        EXPECT_EQ(refusals, 1) << c.what;
        // A refused write must not be announced as done as well, even when its reply is stale.
        EXPECT_EQ(std::count_if(h.app.toasts.begin(), h.app.toasts.end(),
                                [](const Toast& t) { return t.kind == ToastKind::Success; }),
                  0)
            << c.what;
    }
}

}  // namespace
}  // namespace melvora::app::day_writes
