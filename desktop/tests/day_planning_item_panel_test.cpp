// The item panel of the day planning against the fake server: an unchanged save sends the item
// as loaded (its subcontracting included), and a reload keeps what the user typed.
#include <gtest/gtest.h>

#include <string>

#include "app/message/day_planning.hpp"
#include "app/state/day_state.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
namespace {

using testing::Reply;

Uuid id(int n) { return test::numbered_uuid(n, 0x70, 0x80); }
std::string panel_ids(int n) { return id(n).to_string(); }

constexpr int kItem = 101, kListedDriver = 1, kUnlistedDriver = 77, kVehicle = 60, kOtherVehicle = 61, kSub = 50;

/// A plan of one item: its driver is not among the day's drivers (on leave, say), it is
/// cancelled for a strike and subcontracted at an awkward price.
std::string plan_json(int vehicle, const std::string& notes = R"(" Quai 2 ")") {
    return R"({"circulations":[{"segmentId":")" + panel_ids(kItem) +
           R"(","code":"C1","start":25215,"end":28799,"driverId":")" + panel_ids(kUnlistedDriver) + R"(","vehicleId":")" +
           panel_ids(vehicle) + R"(","cancelled":true,"notes":)" + notes + R"(,"subcontractorId":")" + panel_ids(kSub) +
           R"(","subcontractPrice":1234.567,"cancellationReason":"Strike","billableIfCancelled":true,)"
           R"("paidIfCancelled":false}],"drivers":[{"id":")" + panel_ids(kListedDriver) + R"(","label":"A"}],)"
           R"("vehicles":[{"id":")" + panel_ids(kVehicle) + R"(","label":"12"},{"id":")" + panel_ids(kOtherVehicle) +
           R"(","label":"14"}]})";
}

struct PanelRig : test::LoggedInHarness {
    const std::string put = "/api/planning/2026-03-05/segments/" + panel_ids(kItem);
    PanelRig() {
        app.enter_screen(Screen::DayPlanning);
        server.on("PUT", put, Reply::json(200, ""));
        serve(plan_json(kVehicle));
        send(SelectPlanningItem{id(kItem)});
    }
    /// The plan as the server now holds it, shown as a reload does.
    void serve(const std::string& plan) {
        server.on("GET", "/api/planning/2026-03-05", Reply::json(200, plan));
        send(DayPlanLoaded{LoadKey{std::nullopt, app.selected_date, std::nullopt, std::nullopt},
                           json::decode<DayPlanDto>(plan).value()});
    }
    std::string save() {
        const std::size_t from = mark();
        send(SaveItemOverride{id(kItem)});
        const auto sent = writes(from);
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? std::string() : sent[0].body;
    }
};

std::string body(int driver, int vehicle, const std::string& notes) {
    return R"({"driverId":")" + panel_ids(driver) + R"(","vehicleId":")" + panel_ids(vehicle) + R"(","cancelled":true,"notes":)" +
           notes + R"(,"subcontractorId":")" + panel_ids(kSub) +
           R"(","subcontractPrice":1234.567,"cancellationReason":"Strike","billableIfCancelled":true,)"
           R"("paidIfCancelled":false})";
}

TEST(ItemPanel, AnUnchangedSaveSendsTheItemAsLoaded) {
    PanelRig h;
    EXPECT_EQ(h.save(), body(kUnlistedDriver, kVehicle, R"(" Quai 2 ")"));
}

TEST(ItemPanel, ANoteAddedKeepsTheSubcontractingAndTheOtherFields) {
    PanelRig h;
    h.send(ItemNotesChanged{"  Car de remplacement  "});
    EXPECT_EQ(h.save(), body(kUnlistedDriver, kVehicle, R"("Car de remplacement")"));
}

TEST(ItemPanel, AReloadKeepsTypedFieldsAndRefreshesTheOthers) {
    PanelRig h;
    h.send(ItemNotesChanged{"Retard 10 min"});
    // Another client moved the item to the other vehicle and rewrote its notes.
    h.serve(plan_json(kOtherVehicle, R"("Quai 4")"));
    EXPECT_EQ(h.app.item_notes, "Retard 10 min");
    EXPECT_EQ(h.app.day_screen->item_vehicle, id(kOtherVehicle));
    EXPECT_EQ(h.save(), body(kUnlistedDriver, kOtherVehicle, R"("Retard 10 min")"));

    // A driver chosen in the panel goes over the loaded one; a listed one is sent.
    h.send(SelectPlanningItem{id(kItem)});
    EXPECT_EQ(h.app.item_notes, "Quai 4");
    h.send(SelectItemDriver{id(kListedDriver)});
    h.serve(plan_json(kVehicle, R"("Quai 4")"));
    EXPECT_EQ(h.app.day_screen->item_driver, id(kListedDriver));
    EXPECT_EQ(h.save(), body(kListedDriver, kVehicle, R"("Quai 4")"));
}

TEST(ItemPanel, ARefusedSaveKeepsTheTypedFieldsThroughTheNextReload) {
    PanelRig h;
    h.server.on("PUT", h.put, Reply::json(409, R"({"detail":"Conducteur déjà affecté"})"));
    h.send(ItemNotesChanged{"Retard 10 min"});
    EXPECT_EQ(h.save(), body(kUnlistedDriver, kVehicle, R"("Retard 10 min")"));
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    h.serve(plan_json(kVehicle, R"("Quai 4")"));
    EXPECT_EQ(h.app.item_notes, "Retard 10 min");

    // Accepted, the panel is refilled whole from the reloaded plan.
    h.server.on("PUT", h.put, Reply::json(200, ""));
    h.save();
    EXPECT_FALSE(h.app.item_edited.any());
    EXPECT_EQ(h.app.item_notes, "Quai 4");
}

// Edit A, save with the answer held, edit B, open another item and edit there: the answer
// settles A only; a drop on the board accepted is what the panel's next save starts from.
TEST(ItemPanel, ASaveSettlesWhatItSentAndADropIsTheBaseOfTheNextSave) {
    PanelRig h;
    h.send(ItemNotesChanged{"Retard 10 min"});
    Task held = h.app.update(SaveItemOverride{id(kItem)});
    h.send(ItemBillableToggled{false});
    h.drive(std::move(held));
    EXPECT_FALSE(h.app.item_edited.edited("notes"));
    EXPECT_TRUE(h.app.item_edited.edited("billable"));

    held = h.app.update(SaveItemOverride{id(kItem)});
    h.send(SelectPlanningItem{std::nullopt});
    h.send(SelectPlanningItem{id(kItem)});
    h.send(ItemNotesChanged{"Quai 9"});
    h.drive(std::move(held));
    EXPECT_TRUE(h.app.item_edited.edited("notes"));
    EXPECT_EQ(h.app.item_notes, "Quai 9");

    // The drop is accepted; the plan's reload fails: the accepted drop is the plan all the same,
    // so the panel shows the dropped driver and its save sends it, not the one loaded before.
    h.server.on("GET", "/api/planning/2026-03-05", Reply::json(500, R"({"detail":"panne"})"));
    h.send(PlanningItemDropped{id(kListedDriver), id(kItem)});
    EXPECT_EQ(h.app.day_screen->item_driver, id(kListedDriver));
    EXPECT_EQ(h.save(), body(kListedDriver, kVehicle, R"("Quai 9")"));
}

// The answer of a held save, accepted or refused, with the panel still on the item or opened on
// another one and typed there: one toast, and only what the save sent is settled.
TEST(ItemPanel, AHeldAnswerKeepsWhatWasTypedSinceHereAndOnAnotherItem) {
    constexpr int kOtherItem = 102;
    std::string two = plan_json(kVehicle);
    const std::size_t first = two.find('{', two.find("\"circulations\""));
    const std::size_t end = two.find("}]", first) + 1;
    std::string other = two.substr(first, end - first);
    other.replace(other.find(panel_ids(kItem)), panel_ids(kItem).size(), panel_ids(kOtherItem));
    two.insert(end, "," + other);
    for (const bool accepted : {true, false})
        for (const bool moved_on : {false, true}) {
            SCOPED_TRACE(std::string(accepted ? "accepted" : "refused") + (moved_on ? ", moved on" : ""));
            PanelRig h;
            h.serve(two);
            h.server.on("PUT", h.put, accepted ? Reply::json(200, "") : Reply::json(409, R"({"detail":"Refusé"})"));
            h.send(ItemNotesChanged{"Retard 10 min"});  // A
            const std::size_t toasts = h.app.toasts.size();
            Task held = h.app.update(SaveItemOverride{id(kItem)});
            h.send(ItemBillableToggled{false});  // B
            if (moved_on) {
                h.send(SelectPlanningItem{id(kOtherItem)});
                h.send(ItemNotesChanged{"Quai 9"});  // C
            }
            h.drive(std::move(held));
            ASSERT_EQ(h.app.toasts.size(), toasts + 1);
            EXPECT_EQ(h.app.toasts.back().kind, accepted ? ToastKind::Success : ToastKind::Error) << h.app.toasts.back().text;
            if (moved_on) {
                EXPECT_EQ(h.app.planning_item, id(kOtherItem));
                EXPECT_TRUE(h.app.item_edited.edited("notes"));
                EXPECT_EQ(h.app.item_notes, "Quai 9");
                continue;
            }
            EXPECT_EQ(h.app.item_edited.edited("notes"), !accepted);
            if (!accepted) {
                EXPECT_EQ(h.app.item_notes, "Retard 10 min");
            }
            EXPECT_TRUE(h.app.item_edited.edited("billable"));
            EXPECT_FALSE(h.app.item_billable);
        }
}

}  // namespace
}  // namespace melvora::app
