// The workshop forms against the fake server: an unchanged save of a part, a work order or a
// maintenance plan sends back the record as loaded, awkward values included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/message/workshop.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "records/workshop.hpp"

namespace melvora::app {
namespace {

using testing::Reply;

// Opens a loaded record in its form, saves it and compares the request body with what the codec
// makes of the loaded JSON. WorkshopRig logs in, routes the screen's reads and reloads, so a test
// starts with its one record listed. Messages then select, edit and save, and the PUT is picked
// from the requests made after a mark. The second test changes the server's order under a
// half-edited form and checks which fields follow it.
constexpr const char* kId = "0190a1b2-c3d4-7e5f-8a9b-00000000000a";
constexpr const char* kVehicle = "0190a1b2-c3d4-7e5f-8a9b-0000000000b1";
constexpr const char* kRoundTripPlan = "0190a1b2-c3d4-7e5f-8a9b-0000000000e1";

Uuid uuid(const char* text) { return *Uuid::parse(text); }

// Decoding and encoding again gives the expected body in the codec's own key order and number
// format, so the comparison does not depend on how the literal is spelled. A record that does not
// decode fails the test and yields an empty string.
template <class T>
std::string canonical(const std::string& one) {
    auto r = json::decode<T>(one);
    EXPECT_TRUE(r) << one;
    return r ? json::encode(*r) : std::string();
}

/// A work order in awkward values: spaces around the title, cents beyond two decimals, a large odometer.
std::string awkward_order_json(const char* status, const char* end, const char* cost, const char* notes) {
    // The odometer lies 647 below the largest signed 32-bit value, 2147483647. The cost is spliced
    // in without quotes, so callers must pass the text of a JSON number.
    return R"({"id":")" + std::string(kId) + R"(","vehicleId":")" + kVehicle + R"(","planId":")" + kRoundTripPlan +
           R"(","kind":"Bodywork","status":")" + status + R"(","title":" Pare-chocs ","startDate":"2026-03-02",)"
           R"("endDate":")" + end + R"(","immobilizes":false,"odometer":2147483000,"workshop":"Garage Delta",)"
           R"("cost":)" + cost + R"(,"notes":")" + notes + R"("})";
}

/// Logged in on the workshop screen, every list answering empty but the one given.
struct WorkshopRig : test::LoggedInHarness {
    WorkshopRig(const std::string& path, const std::string& list) {
        app.enter_screen(Screen::Workshop);
        for (const char* p : {"/api/vehicle-categories", "/api/maintenance-plans", "/api/vehicle-checks",
                              "/api/work-orders", "/api/maintenance/due", "/api/vehicle-checks/prepare",
                              "/api/vehicle-checks/consumption", "/api/parts"})
            server.on("GET", p, Reply::json(200, "[]"));
        server.on("GET", "/api/vehicles",
                  Reply::json(200, R"([{"id":")" + std::string(kVehicle) + R"(","fleetNumber":"12"}])"));
        server.on("GET", "/api/vehicle-checks/list", Reply::json(200, R"({"items":[]})"));
        server.on("GET", std::string("/api/work-orders/") + kId + "/parts", Reply::json(200, R"({"total":0,"parts":[]})"));
        // Routed after the loop, so this list replaces the empty one set there for the same path;
        // routed before it, the record would be lost.
        server.on("GET", path, Reply::json(200, list));
        drive(app.reload_screen());
        app.toasts.clear();
    }
};

TEST(WorkshopRoundTrip, AnUnchangedSaveSendsTheLoadedRecord) {
    struct Case {
        const char* name;
        const char* path;
        std::string record;
        std::string body;
        Message select;
        Message save;
    };
    // The unit cost has three decimals: a save that rebuilt it from a two-decimal text would send
    // 1234567.89 and fail the comparison.
    const std::string part =
        R"({"id":")" + std::string(kId) +
        R"(","reference":" FLT-01","name":"Filtre à huile ","unit":"L","stock":12.375,"minStock":0.125,)"
        R"("unitCost":1234567.891,"location":"B-2","supplier":" Pièces SA","notes":"Carton de 6"})";
    const std::string order = awkward_order_json("WaitingParts", "2026-03-09", "98765.4321", "devis n° 7");
    const std::string plan =
        R"({"id":")" + std::string(kId) + R"(","name":"Vidange ","kind":"Regulatory","vehicleId":")" + kVehicle +
        R"(","categoryId":null,"intervalKm":2000000000,"intervalMonths":18,"immobilizes":true,"notes":"huile 5W30"})";
    const std::vector<Case> cases = {
        {"part", "/api/parts", part, canonical<Part>(part), SelectPart{uuid(kId)}, SavePart{}},
        {"work order", "/api/work-orders", order, canonical<WorkOrder>(order), SelectWorkOrder{uuid(kId)},
         SaveWorkOrder{}},
        {"maintenance plan", "/api/maintenance-plans", plan, canonical<MaintenancePlan>(plan),
         SelectMaintenancePlan{uuid(kId)}, SaveMaintenancePlan{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkshopRig h(c.path, "[" + c.record + "]");
        h.server.on("PUT", std::string(c.path) + "/" + kId, Reply::json(200, c.record));
        h.send(Message(c.select));
        // Marked after the selection, so the requests counted below are those of the save.
        const std::size_t from = h.mark();
        h.send(Message(c.save));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].target, std::string("PUT ") + c.path + "/" + kId);
        EXPECT_EQ(sent[0].body, c.body);
    }
}

TEST(WorkOrderForm, AReloadRefreshesTheUntouchedFieldsAndKeepsTheEditedOnes) {
    WorkshopRig h("/api/work-orders", "[" + awkward_order_json("WaitingParts", "2026-03-09", "98765.4321", "devis n° 7") + "]");
    h.send(SelectWorkOrder{uuid(kId)});
    h.send(WorkOrderFieldChanged{"title", "Pare-chocs avant"});
    h.send(SetWorkOrderImmobilizes{true});
    // Another client moves the order on meanwhile.
    const std::string moved = awkward_order_json("InProgress", "2026-03-12", "120.5", "pièce reçue");
    h.server.on("GET", "/api/work-orders", Reply::json(200, "[" + moved + "]"));
    h.drive(h.app.reload_screen());
    const Form& f = h.app.work_order_form;
    EXPECT_EQ(f.get("title"), "Pare-chocs avant");
    EXPECT_EQ(f.get("immobilizes"), "1");
    EXPECT_EQ(f.get("status"), "InProgress");
    EXPECT_EQ(f.get("end_date"), "12/03/2026");
    EXPECT_EQ(f.get("cost"), "120.50");
    EXPECT_EQ(f.get("notes"), "pièce reçue");

    // The save sends the typed fields over the reloaded order.
    auto expected = json::decode<WorkOrder>(moved);
    ASSERT_TRUE(expected);
    // The two edits are laid over the moved order. Built from the order first loaded, the body
    // would still say WaitingParts and undo the other client's change.
    expected->title = "Pare-chocs avant";
    expected->immobilizes = true;
    h.server.on("PUT", std::string("/api/work-orders/") + kId, Reply::json(422, R"({"message":"Ordre clos"})"));
    const std::size_t from = h.mark();
    h.send(SaveWorkOrder{});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, json::encode(*expected));
    // Refused: the next reload still keeps what was typed.
    h.drive(h.app.reload_screen());
    // Had the 422 counted as a save, the edits would be forgotten and this reload would put back
    // the server's title.
    EXPECT_EQ(h.app.work_order_form.get("title"), "Pare-chocs avant");
}

}  // namespace
}  // namespace melvora::app
