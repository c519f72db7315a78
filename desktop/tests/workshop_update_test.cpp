// The workshop screen's update arms and tasks against the fake server: work orders and their
// parts, maintenance orders from due dates, maintenance plans, parts and stock movements, the
// drivers' check list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/message/workshop.hpp"
#include "app/tasks/task_log.hpp"
#include "app/tasks/workshop_tasks.hpp"
#include "app/chrome/form_fields.hpp"
#include "app_test_support.hpp"
#include "test_ids.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/workshop/workshop_screen.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using testing::Reply;

// Drives the workshop screen by messages to a logged-in app whose requests a fake server answers,
// then checks forms, toasts and request bodies. WorkshopHarness routes the screen's reads and
// loads them once, so each test starts from two vehicles, one work order, one part and a two-point
// check list. A test then routes the writes it expects, opens a record, types and saves, and reads
// the result from the requests made after a mark. Routing a path again replaces its reply, which
// is how a test changes what the server holds before the next reload.
Uuid id(int n) { return test::numbered_uuid(n, 0x70); }
std::string ids(int n) { return id(n).to_string(); }

// The numbers differ so that each id is distinct, and they stay below 100, where the harness
// starts numbering new records. kMovement also serves as the id of a second part in the delete
// test.
constexpr int kVehicleA = 1, kVehicleB = 2, kOrder = 10, kOtherOrder = 11, kPart = 20, kPlan = 30, kMovement = 40;

// The second vehicle has no registration, which gives the two label forms the pick list tests look
// for: "12 · AB-123-CD" with one, "14" without.
std::string vehicles_json() {
    return R"([{"id":")" + ids(kVehicleA) + R"(","fleetNumber":"12","registration":"AB-123-CD"},{"id":")" +
           ids(kVehicleB) + R"(","fleetNumber":"14"}])";
}
// The order belongs to the second vehicle, so a test can tell the order's own vehicle from the
// fallback to the fleet's first. Its plan and odometer are there to be found again in the body of
// a save.
std::string orders_json() {
    return R"([{"id":")" + ids(kOrder) + R"(","vehicleId":")" + ids(kVehicleB) + R"(","planId":")" + ids(kPlan) +
           R"(","kind":"Repair","status":"InProgress","title":"Plaquettes AV","startDate":"2026-03-02","endDate":null,)"
           R"("immobilizes":false,"odometer":125000,"workshop":"Garage Delta","cost":1250.5,"notes":null}])";
}
// std::to_string writes six decimals, so a stock of 12 is served as 12.000000, still a JSON
// number, which the form then shows as "12.0".
std::string part_json(double stock) {
    return R"({"id":")" + ids(kPart) + R"(","reference":"FLT-01","name":"Filtre à huile","unit":"L","stock":)" +
           std::to_string(stock) + R"(,"minStock":3,"unitCost":24.5,"location":null,"supplier":"Iveco Parts",)"
           R"("notes":"Carton de 6"})";
}
// The cost agrees with part_json: 2 units at 24.5 make 49, which is also the total. Tests pass
// another movement number to tell a new answer from the one first loaded.
std::string parts_reply(int movement) {
    return R"({"total":49,"parts":[{"id":")" + ids(movement) +
           R"(","part":"Filtre à huile","unit":"L","kind":"Issue","quantity":2,"cost":49,"author":"marie"}]})";
}

/// Logged in on the workshop screen with its loads routed and loaded once.
struct WorkshopHarness : test::LoggedInHarness {
    // Raised by one at each id drawn. The first record made in a test is therefore ids(100),
    // unless an earlier save drew an id and was then refused.
    int next_id = 100;
    explicit WorkshopHarness(double stock = 12) {
        app.enter_screen(Screen::Workshop);
        // The function captures this harness by address, so a harness must stay where it was
        // built: a copy or a move would leave the app drawing ids from the old object.
        app.services.new_uuid = [this] { return id(next_id++); };
        server.on("GET", "/api/vehicles", Reply::json(200, vehicles_json()));
        server.on("GET", "/api/vehicle-categories", Reply::json(200, "[]"));
        server.on("GET", "/api/maintenance-plans", Reply::json(200, "[]"));
        server.on("GET", "/api/vehicle-checks/list", Reply::json(200, R"({"items":["Feux","Portes"]})"));
        server.on("GET", "/api/vehicle-checks", Reply::json(200, "[]"));
        server.on("GET", "/api/work-orders", Reply::json(200, orders_json()));
        server.on("GET", "/api/maintenance/due", Reply::json(200, "[]"));
        server.on("GET", "/api/vehicle-checks/prepare", Reply::json(200, "[]"));
        server.on("GET", "/api/vehicle-checks/consumption", Reply::json(200, "[]"));
        stock_is(stock);
        server.on("GET", "/api/work-orders/" + ids(kOrder) + "/parts", Reply::json(200, parts_reply(kMovement)));
        // The reload reads the routes set above, so they have to be in place first. The toasts are
        // cleared after it so that tests count just those their own messages raise.
        drive(app.reload_screen());
        app.toasts.clear();
    }
    // Called again in the middle of a test, this replaces the parts list the next read gets, as if
    // the server had booked a movement.
    void stock_is(double stock) { server.on("GET", "/api/parts", Reply::json(200, "[" + part_json(stock) + "]")); }
    /// The requests since `from` other than reads, as "METHOD target".
    std::vector<std::string> writes(std::size_t from) const {
        // `from` is a request count taken by mark(), so it doubles as the index of the first
        // request made after it. Reads are left out because saves may be followed by reloads,
        // which would otherwise blur a check on what was written.
        std::vector<std::string> out;
        auto all = server.requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].method != "GET") out.push_back(all[i].method + " " + all[i].target);
        return out;
    }
    std::string last_body(const std::string& method_target) const {
        auto all = server.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->method + " " + it->target == method_target) return it->body;
        return "<none>";
    }
};

bool has(const std::string& body, const std::string& part) { return body.find(part) != std::string::npos; }

TEST(WorkshopTabs, TabChoiceIsStoredAndLoadsNothing) {
    WorkshopHarness h;
    EXPECT_EQ(h.app.workshop_tab, 0u);
    const std::size_t from = h.mark();
    h.send(SelectWorkshopTab{4});
    EXPECT_EQ(h.app.workshop_tab, 4u);
    // Position 9 is outside the tabs and is ignored, leaving 4 selected. The mark compared below
    // counts reads too, so it shows that neither choice started a load.
    h.send(SelectWorkshopTab{9});
    EXPECT_EQ(h.app.workshop_tab, 4u);
    EXPECT_EQ(h.mark(), from);
}

TEST(WorkshopLoad, FillsEveryListAndAFailedLoadKeepsThem) {
    WorkshopHarness h;
    EXPECT_EQ(h.app.work_orders.size(), 1u);
    EXPECT_EQ(h.app.parts.size(), 1u);
    EXPECT_EQ(h.app.vehicles.size(), 2u);
    ASSERT_TRUE(h.app.check_list);
    EXPECT_EQ(h.app.check_list->items.size(), 2u);
    // One read of the reload is refused while the others still answer. The order list keeps its
    // one entry instead of being emptied, and the failure is told in a toast.
    h.server.on("GET", "/api/work-orders", Reply::json(500, R"({"message":"Base indisponible"})"));
    h.drive(h.app.reload_screen());
    EXPECT_EQ(h.app.work_orders.size(), 1u);
    EXPECT_EQ(h.app.parts.size(), 1u);
    EXPECT_FALSE(h.app.toasts.empty());
}

TEST(WorkOrders, SelectingFillsTheFormAndLoadsItsParts) {
    WorkshopHarness h;
    h.send(SelectWorkOrder{id(kOrder)});
    const Form& f = h.app.work_order_form;
    EXPECT_EQ(f.get("title"), "Plaquettes AV");
    // The form holds texts, not values: 1250.5 becomes "1250.50", the ISO date turns day first, a
    // null end date becomes empty, and a false flag is the empty text where a true one is "1".
    EXPECT_EQ(f.get("cost"), "1250.50");
    EXPECT_EQ(f.get("start_date"), "02/03/2026");
    EXPECT_EQ(f.get("end_date"), "");
    EXPECT_EQ(f.get("workshop"), "Garage Delta");
    EXPECT_EQ(f.get("vehicle"), ids(kVehicleB));
    EXPECT_EQ(f.get("immobilizes"), "");
    ASSERT_TRUE(h.app.work_order_parts);
    EXPECT_EQ(h.app.work_order_parts->parts.size(), 1u);

    // "Nouvel ordre": the first vehicle, the working date, no parts.
    h.send(SelectWorkOrder{});
    EXPECT_FALSE(h.app.work_order_form.editing_id);
    EXPECT_EQ(h.app.work_order_form.get("start_date"), "05/03/2026");
    EXPECT_EQ(h.app.work_order_form.get("kind"), "Repair");
    // The order opened before had the second vehicle. Getting the first one here shows that
    // nothing of it is carried into the new form.
    EXPECT_EQ(h.app.work_order_form.get("vehicle"), ids(kVehicleA));
    EXPECT_EQ(h.app.work_order_form.get("immobilizes"), "1");
    EXPECT_FALSE(h.app.work_order_parts);
}

TEST(WorkOrders, SavingAnOpenedOrderKeepsItsPlanAndOdometer) {
    WorkshopHarness h;
    h.server.on("PUT", "/api/work-orders/" + ids(kOrder), Reply::json(200, R"({"id":")" + ids(kOrder) + R"("})"));
    h.send(SelectWorkOrder{id(kOrder)});
    // The cost is trimmed and its comma read as the decimal mark, giving 1250.5. Notes of blanks
    // go out as null, and a field name the form does not know changes nothing.
    h.send(WorkOrderFieldChanged{"cost", " 1250,5 "});
    h.send(WorkOrderFieldChanged{"notes", "  "});
    h.send(WorkOrderFieldChanged{"unknown", "x"});
    h.send(SelectWorkOrderStatus{"Done"});
    const std::size_t from = h.mark();
    h.send(SaveWorkOrder{});
    ASSERT_EQ(h.writes(from), std::vector<std::string>{"PUT /api/work-orders/" + ids(kOrder)});
    const std::string body = h.last_body("PUT /api/work-orders/" + ids(kOrder));
    // The plan and the odometer were not typed in this test, so they can come just from the record
    // loaded. A save built from the typed texts alone would drop them.
    EXPECT_TRUE(has(body, R"("planId":")" + ids(kPlan) + "\"")) << body;
    EXPECT_TRUE(has(body, R"("odometer":125000)")) << body;
    EXPECT_TRUE(has(body, R"("status":"Done")")) << body;
    EXPECT_TRUE(has(body, R"("cost":1250.5)")) << body;
    EXPECT_TRUE(has(body, R"("notes":null)")) << body;
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Ordre de travail enregistré"));
    // The write is marked as under way from the save until its answer. If it stayed marked, later
    // saves of an order would be held back.
    EXPECT_FALSE(h.app.writing(SaveWorkOrder{}.op()));
}

TEST(WorkOrders, DatesAndCostAsTyped) {
    struct Case {
        const char* start;
        const char* cost;
        const char* start_sent;
        const char* cost_sent;
    };
    // Either date form gives the ISO date, and an empty one gives the working date, 2026-03-05. A
    // no-break space counts as blank, so that cost is null. A space inside a number, a date with
    // dashes in day-first order, and "inf" are refused.
    const Case cases[] = {
        {"2026-11-24", "1250,5", R"("startDate":"2026-11-24")", R"("cost":1250.5)"},
        {" 24/11/2026 ", "12", R"("startDate":"2026-11-24")", R"("cost":12.0)"},
        {"", "\u00a0", R"("startDate":"2026-03-05")", R"("cost":null)"},
        // Text that does not read: a warning and nothing sent.
        {"24-11-2026", "12", nullptr, nullptr},
        {"", "1 250,50", nullptr, nullptr},
        {"", "inf", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        WorkshopHarness h;
        h.server.on("POST", "/api/work-orders", Reply::json(200, "{}"));
        h.send(SelectWorkOrder{});
        h.send(WorkOrderFieldChanged{"start_date", c.start});
        h.send(WorkOrderFieldChanged{"cost", c.cost});
        const std::size_t from = h.mark();
        h.send(SaveWorkOrder{});
        // A null start_sent marks a case that must be refused. The mark is compared rather than
        // the writes, so not even a read may have gone out.
        if (!c.start_sent) {
            EXPECT_EQ(h.mark(), from) << c.start << " " << c.cost;
            EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Warning);
            continue;
        }
        const std::string body = h.last_body("POST /api/work-orders");
        EXPECT_TRUE(has(body, c.start_sent)) << c.start << " → " << body;
        EXPECT_TRUE(has(body, c.cost_sent)) << c.cost << " → " << body;
    }
}

TEST(WorkOrders, ANewOrderTakesItsIdAndOpensItsParts) {
    WorkshopHarness h;
    // The server answers with another id than the one the client drew. The form must take the
    // answer's id, or the next save would be sent to an order the server does not have.
    h.server.on("POST", "/api/work-orders", Reply::json(200, R"({"id":")" + ids(kOtherOrder) + R"("})"));
    h.server.on("GET", "/api/work-orders/" + ids(kOtherOrder) + "/parts", Reply::json(200, R"({"total":0,"parts":[]})"));
    // Once created, the order is listed.
    std::string listed = orders_json();
    // The position size() - 1 is that of the closing bracket, so the new entry lands inside the
    // array, after the existing order.
    listed.insert(listed.size() - 1, R"(,{"id":")" + ids(kOtherOrder) + R"(","title":"Vidange 60 000 km"})");
    h.server.on("GET", "/api/work-orders", Reply::json(200, listed));
    h.send(SelectWorkOrder{});
    h.send(WorkOrderFieldChanged{"title", "Vidange 60 000 km"});
    h.send(SaveWorkOrder{});
    const std::string body = h.last_body("POST /api/work-orders");
    // The id is the first one the harness hands out, 100, which shows that the client names the
    // record before the server answers.
    EXPECT_TRUE(has(body, R"("id":")" + ids(100) + "\"")) << body;
    EXPECT_TRUE(has(body, R"("vehicleId":")" + ids(kVehicleA) + "\"")) << body;
    EXPECT_EQ(h.app.work_order_form.editing_id, id(kOtherOrder));
    ASSERT_TRUE(h.app.work_order_parts);
    EXPECT_TRUE(h.app.work_order_parts->parts.empty());

    // The next save updates the same order.
    h.server.on("PUT", "/api/work-orders/" + ids(kOtherOrder), Reply::json(200, "{}"));
    const std::size_t from = h.mark();
    // With the id taken, saving again is a PUT to that order. A second POST here would mean that
    // the form still counted as a new order.
    h.send(SaveWorkOrder{});
    EXPECT_EQ(h.writes(from), std::vector<std::string>{"PUT /api/work-orders/" + ids(kOtherOrder)});
}

// No vehicle chosen (the form at start, or a position outside the list): the save sends the
// fleet's first vehicle.
TEST(WorkOrders, WithNoVehicleChosenTheSaveSendsTheFleetsFirst) {
    WorkshopHarness h;
    h.server.on("POST", "/api/work-orders", Reply::json(200, "{}"));
    EXPECT_EQ(h.app.work_order_form.get("vehicle"), "");
    h.send(SaveWorkOrder{});
    const std::string body = h.last_body("POST /api/work-orders");
    EXPECT_TRUE(has(body, R"("vehicleId":")" + ids(kVehicleA) + "\"")) << body;
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Ordre de travail enregistré"));
    // The vehicle is chosen by its position in the fleet, counted from zero: 1 is the second
    // vehicle. Position 7 clears the choice rather than keeping the previous one.
    h.send(SelectWorkOrderVehicle{1});
    EXPECT_EQ(h.app.work_order_form.get("vehicle"), ids(kVehicleB));
    h.send(SelectWorkOrderVehicle{7});
    EXPECT_EQ(h.app.work_order_form.get("vehicle"), "");
}

// A new order's form shows the vehicle its save sends: with none chosen (the form at start, after
// a delete, a position outside the fleet), the fleet's first, shown as chosen in its pick list.
TEST(WorkOrders, ANewOrderShowsTheVehicleItsSaveSends) {
    struct Case {
        const char* what;
        std::function<void(WorkshopHarness&)> then;
    };
    // Each case brings a fresh form to the point where the shown and the sent vehicle could part
    // ways. In the delete case the order opened first has the second vehicle, so a leftover of it
    // would show as "14".
    const std::vector<Case> cases{
        {"at start", [](WorkshopHarness&) {}},
        {"after a delete", [](WorkshopHarness& w) {
             w.send(SelectWorkOrder{id(kOrder)});
             w.send(DeleteWorkOrder{id(kOrder)});
         }},
        {"a position outside the fleet", [](WorkshopHarness& w) { w.send(SelectWorkOrderVehicle{7}); }},
        {"the second chosen", [](WorkshopHarness& w) { w.send(SelectWorkOrderVehicle{1}); }},
    };
    for (const Case& c : cases) {
        WorkshopHarness h;
        h.server.on("POST", "/api/work-orders", Reply::json(200, "{}"));
        h.server.on("DELETE", "/api/work-orders/" + ids(kOrder), Reply::empty(204));
        c.then(h);
        // One flag decides both the label expected in the view and the id expected in the body, so
        // the two checks cannot drift apart.
        const bool second = std::string_view(c.what) == "the second chosen";
        // The view is built before the save, so it shows the very form the save is about to read.
        const ui::testing::ViewTester t(views::work_orders_tab_view(h.app, theme::dark_palette()), {1400, 900});
        EXPECT_TRUE(t.find("pick_list", second ? "14" : "12 · AB-123-CD")) << c.what;
        EXPECT_FALSE(t.find("pick_list", "Choisir un véhicule…")) << c.what;
        h.send(SaveWorkOrder{});
        const std::string body = h.last_body("POST /api/work-orders");
        EXPECT_TRUE(has(body, R"("vehicleId":")" + ids(second ? kVehicleB : kVehicleA) + "\"")) << c.what << ": " << body;
    }
}

// An opened order without a vehicle shows none ("Choisir un véhicule…"), as its save sends none;
// one with a vehicle shows and sends its own.
TEST(WorkOrders, AnOpenedOrderShowsTheVehicleItsSaveSends) {
    for (const bool with_vehicle : {false, true}) {
        SCOPED_TRACE(with_vehicle ? "with its vehicle" : "without a vehicle");
        WorkshopHarness h;
        std::string orders = orders_json();
        // The quoted id is replaced by a bare null. The length is the id's plus 2 for its quotes;
        // leaving the quotes in would make it the text "null" and not an absent vehicle.
        if (!with_vehicle) orders.replace(orders.find("\"" + ids(kVehicleB) + "\""), ids(kVehicleB).size() + 2, "null");
        h.server.on("GET", "/api/work-orders", Reply::json(200, orders));
        h.server.on("PUT", "/api/work-orders/" + ids(kOrder), Reply::json(200, "{}"));
        // The harness has already loaded the order with its vehicle, so the changed list has to be
        // read again before the order is opened.
        h.drive(h.app.reload_screen());
        h.send(SelectWorkOrder{id(kOrder)});
        const ui::testing::ViewTester t(views::work_orders_tab_view(h.app, theme::dark_palette()), {1400, 900});
        EXPECT_EQ(t.find("pick_list", "Choisir un véhicule…").has_value(), !with_vehicle);
        // The first vehicle must not appear in either case: the fallback to it belongs to new
        // orders. Applied to an opened order, it would assign a vehicle on an unrelated save.
        EXPECT_FALSE(t.find("pick_list", "12 · AB-123-CD"));
        EXPECT_EQ(t.find("pick_list", "14").has_value(), with_vehicle);
        h.send(SaveWorkOrder{});
        const std::string body = h.last_body("PUT /api/work-orders/" + ids(kOrder));
        EXPECT_TRUE(has(body, with_vehicle ? R"("vehicleId":")" + ids(kVehicleB) + "\"" : R"("vehicleId":null)")) << body;
    }
}

TEST(WorkOrders, OneSaveAtATime) {
    WorkshopHarness h;
    h.send(SelectWorkOrder{});
    TaskLog log;
    // The tasks are kept but not run, so the first save gets no answer and stays under way. The
    // second update then starts no task, and the log holds a single name.
    Task first = h.app.update(SaveWorkOrder{});
    EXPECT_TRUE(h.app.writing(SaveWorkOrder{}.op()));
    Task second = h.app.update(SaveWorkOrder{});
    EXPECT_EQ(log.names(), std::vector<std::string>{"task_save_work_order"});
}

TEST(WorkOrders, DeletingEmptiesTheFormAtOnce) {
    WorkshopHarness h;
    h.server.on("DELETE", "/api/work-orders/" + ids(kOrder), Reply::empty(204));
    h.send(SelectWorkOrder{id(kOrder)});
    h.send(DeleteWorkOrder{id(kOrder)});
    EXPECT_FALSE(h.app.work_order_form.editing_id);
    // The emptied form is not the one "Nouvel ordre" gives: its start date and vehicle are blank,
    // where a new order gets the working date and the first vehicle.
    EXPECT_EQ(h.app.work_order_form.get("start_date"), "");
    EXPECT_EQ(h.app.work_order_form.get("status"), "Planned");
    EXPECT_EQ(h.app.work_order_form.get("vehicle"), "");
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Ordre supprimé"));
}

TEST(WorkOrderParts, RepliesForAnotherOrderAreDroppedAndFailuresSaid) {
    WorkshopHarness h;
    h.send(SelectWorkOrder{id(kOrder)});
    ASSERT_TRUE(h.app.work_order_parts);
    WorkOrderPartsDto other;
    other.total = 99;
    h.send(WorkOrderPartsLoaded{id(kOtherOrder), other});
    // The total of 49 comes from the first load. A reply for an order that is no longer the open
    // one must not overwrite it, since a slow answer can arrive after the user has moved on.
    EXPECT_EQ(h.app.work_order_parts->total, 49);
    h.send(WorkOrderPartsLoaded{id(kOrder), failure(api::ApiError::bad_json("x"))});
    EXPECT_EQ(h.app.work_order_parts->total, 49);
    // One toast in all: the failure is told, while the reply dropped before it said nothing.
    ASSERT_EQ(h.app.toasts.size(), 1u);
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    h.send(WorkOrderPartsLoaded{id(kOrder), other});
    EXPECT_EQ(h.app.work_order_parts->total, 99);
}

TEST(WorkOrderParts, IssueQuantities) {
    // A blank quantity means one. Numbers are trimmed and may use a comma, and anything under 0.1
    // is raised to it, so both "0" and "-3" go out as 0.1.
    const std::pair<const char*, const char*> cases[] = {
        {"", R"("quantity":1.0)"},  {"2,5", R"("quantity":2.5)"},  {" 2,5 ", R"("quantity":2.5)"},
        {"0", R"("quantity":0.1)"}, {"-3", R"("quantity":0.1)"}, {"\u00a0", R"("quantity":1.0)"},
    };
    WorkshopHarness h;
    const std::string path = "/api/work-orders/" + ids(kOrder) + "/parts";
    h.server.on("POST", path, Reply::json(200, parts_reply(kMovement + 1)));
    h.send(SelectWorkOrder{id(kOrder)});
    h.send(SelectIssuePart{id(kPart)});
    for (const auto& [typed, sent] : cases) {
        h.send(IssueQuantityChanged{typed});
        h.send(IssueWorkOrderPart{});
        EXPECT_EQ(h.last_body("POST " + path), R"({"partId":")" + ids(kPart) + "\"," + sent + "}") << typed;
    }
    // The answer to an issue is the order's whole parts list, and it replaces the one shown. The
    // movement number is one higher than in the first load, which tells the two apart. The chosen
    // part stays selected for the next issue.
    EXPECT_EQ(h.app.work_order_parts->parts.front().id, id(kMovement + 1));
    EXPECT_EQ(h.app.issue_part, id(kPart));

    // A quantity that does not read is not booked as one part.
    for (const char* typed : {"abc", "nan", "2 pièces"}) {
        // The whole text must be a number: "2 pièces" is refused although it starts with one. The
        // text typed is left in the field so that it can be corrected.
        h.send(IssueQuantityChanged{typed});
        const std::size_t from = h.mark();
        h.send(IssueWorkOrderPart{});
        EXPECT_TRUE(test::refused_with_warning(h, from, "Valeur illisible, pièce non sortie : « Qté » (nombre attendu)"))
            << typed;
        EXPECT_EQ(h.app.issue_quantity, typed);
    }
}

TEST(WorkOrderParts, IssueWithoutAPartOrAnOrderWarns) {
    WorkshopHarness h;
    const std::size_t from = h.mark();
    h.send(SelectWorkOrder{id(kOrder)});
    // An order is open here but no part is chosen. Further down a part is chosen but the order is
    // new and has no id to issue to. Both end in the same warning, hence the count of 2.
    h.send(IssueWorkOrderPart{});
    h.send(SelectWorkOrder{});
    h.send(SelectIssuePart{id(kPart)});
    h.send(IssueWorkOrderPart{});
    EXPECT_TRUE(h.writes(from).empty());
    EXPECT_EQ(std::count_if(h.app.toasts.begin(), h.app.toasts.end(),
                            [](const Toast& t) { return t.text == "Sélectionnez une pièce du stock."; }),
              2);
}

TEST(WorkOrderParts, RemovingAPartLineTakesTheServersAnswer) {
    WorkshopHarness h;
    const std::string path = "/api/work-orders/" + ids(kOrder) + "/parts/" + ids(kMovement);
    h.send(SelectWorkOrder{id(kOrder)});
    // The space after the closing brace is accepted, while the "x" in the last case below makes
    // the answer a failure.
    h.server.on("DELETE", path, Reply::json(200, R"({"total":0,"parts":[]} )"));
    h.send(RemoveWorkOrderPart{id(kMovement)});
    ASSERT_TRUE(h.app.work_order_parts);
    EXPECT_TRUE(h.app.work_order_parts->parts.empty());
    // An empty or trailing-text answer is a failure: what is shown stays.
    h.send(WorkOrderPartsLoaded{id(kOrder), WorkOrderPartsDto{{StockMovementDto{}}, 5}});
    for (const char* body : {"", "null", R"({"total":0,"parts":[]}x)"}) {
        h.server.on("DELETE", path, Reply::json(200, body));
        h.send(RemoveWorkOrderPart{id(kMovement)});
        EXPECT_EQ(h.app.work_order_parts->total, 5) << body;
        EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error) << body;
    }
}

TEST(WorkOrderParts, AnIssueTheServerRefusesIsSaid) {
    WorkshopHarness h;
    const std::string path = "/api/work-orders/" + ids(kOrder) + "/parts";
    h.send(SelectWorkOrder{id(kOrder)});
    h.send(WorkOrderPartsLoaded{id(kOrder), WorkOrderPartsDto{{StockMovementDto{}}, 5}});
    h.send(SelectIssuePart{id(kPart)});
    // The toast must carry the server's own detail, as it says how much is left. The parts shown
    // and the quantity typed stay, so the user can lower it and try again.
    h.server.on("POST", path, Reply::json(409, R"({"title":"Conflict","detail":"Stock insuffisant : 2 en stock"})"));
    h.send(IssueQuantityChanged{"3"});
    h.send(IssueWorkOrderPart{});
    ASSERT_FALSE(h.app.toasts.empty());
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    EXPECT_NE(h.app.toasts.back().text.find("Stock insuffisant : 2 en stock"), std::string::npos) << h.app.toasts.back().text;
    EXPECT_EQ(h.app.work_order_parts->total, 5);
    EXPECT_EQ(h.app.issue_quantity, "3");
}

TEST(MaintenanceOrders, ADueEntryOpensAPreventiveOrderOnTheWorkingDate) {
    WorkshopHarness h;
    // Moving to another day shows that the order takes the working date current when it is
    // created, 2026-04-10 and not the 2026-03-05 the session began on.
    h.app.enter_day(Date{2026, 4, 10});
    h.server.on("POST", "/api/work-orders", Reply::json(200, "{}"));
    h.send(CreateMaintenanceOrder{"Vidange moteur", id(kVehicleA), id(kPlan)});
    const std::string body = h.last_body("POST /api/work-orders");
    // The whole body is compared because the due entry supplies just the title, the vehicle and
    // the plan. The rest is preset: Preventive, Planned, ending the day it starts and immobilizing
    // the vehicle.
    EXPECT_EQ(body, R"({"id":")" + ids(100) + R"(","vehicleId":")" + ids(kVehicleA) + R"(","planId":")" + ids(kPlan) +
                        R"(","kind":"Preventive","status":"Planned","title":"Vidange moteur","startDate":"2026-04-10",)"
                        R"("endDate":"2026-04-10","immobilizes":true,"odometer":null,"workshop":null,"cost":null,"notes":null})");
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Ordre d'entretien créé"));
}

TEST(MaintenancePlans, FormTargetsAndSave) {
    WorkshopHarness h;
    h.server.on("POST", "/api/maintenance-plans", Reply::json(200, R"({"id":")" + ids(kPlan) + R"("})"));
    h.send(SelectMaintenancePlan{});
    EXPECT_EQ(h.app.maintenance_plan_form.kind, "Preventive");
    EXPECT_TRUE(h.app.maintenance_plan_form.immobilizes);
    h.send(MaintenancePlanFieldChanged{"name", "  Vidange moteur "});
    h.send(MaintenancePlanFieldChanged{"km", "30 000"});
    h.send(MaintenancePlanFieldChanged{"months", " +12 "});
    h.send(SelectPlanVehicle{id(kVehicleA)});
    // A plan targets a vehicle or a category. Choosing a category clears the vehicle and choosing
    // a vehicle clears the category, but choosing no vehicle leaves the category alone. The body
    // below therefore has a null categoryId.
    h.send(SelectPlanCategory{id(5)});
    EXPECT_FALSE(h.app.maintenance_plan_form.vehicle);
    h.send(SelectPlanVehicle{std::nullopt});
    EXPECT_EQ(h.app.maintenance_plan_form.category, id(5));
    h.send(SelectPlanVehicle{id(kVehicleA)});
    h.send(SelectPlanKind{"Inspection", "Contrôle réglementaire"});
    std::size_t from = h.mark();
    h.send(SaveMaintenancePlan{});  // "30 000" does not read
    EXPECT_EQ(h.mark(), from);
    EXPECT_EQ(h.app.toasts.back().text,
              "Valeur illisible, fiche non enregistrée : « Intervalle (km) » (nombre entier attendu)");
    h.send(MaintenancePlanFieldChanged{"km", ""});
    h.send(SaveMaintenancePlan{});
    // A new id (the refused save drew one too), then the fields as read.
    const std::string body = h.last_body("POST /api/maintenance-plans");
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    // The id's value is left open, and the fields are compared from the name onwards.
    EXPECT_EQ(body.rfind(R"({"id":")", 0), 0u) << body;
    EXPECT_EQ(body.find(ids(kPlan)), std::string::npos) << body;
    EXPECT_EQ(body.substr(body.find(R"(,"name")")),
              R"(,"name":"Vidange moteur","kind":"Inspection","vehicleId":")" + ids(kVehicleA) +
                  R"(","categoryId":null,"intervalKm":null,"intervalMonths":12,"immobilizes":true,"notes":null})");
    EXPECT_EQ(h.app.maintenance_plan_form.editing_id, id(kPlan));
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Plan d'entretien enregistré"));
}

TEST(Parts, SelectingWritesTheNumbersBack) {
    WorkshopHarness h;
    h.send(SelectPart{id(kPart)});
    const PartForm& f = h.app.part_form;
    EXPECT_EQ(f.stock, "12.0");
    EXPECT_EQ(f.min_stock, "3.0");
    EXPECT_EQ(f.unit_cost, "24.50");
    EXPECT_EQ(f.location, "");
    EXPECT_EQ(f.receipt_qty, "1");
    // An id that is not in the list gives the form of a new part, with its default unit and stock
    // and no id to save to, instead of keeping the part opened before.
    h.send(SelectPart{id(99)});
    EXPECT_FALSE(h.app.part_form.editing_id);
    EXPECT_EQ(h.app.part_form.unit, "u");
    EXPECT_EQ(h.app.part_form.stock, "0");
}

TEST(Parts, SaveReadsTheTextsAndKeepsTheNotes) {
    WorkshopHarness h;
    h.server.on("PUT", "/api/parts/" + ids(kPart), Reply::json(200, part_json(12)));
    h.send(SelectPart{id(kPart)});
    // Each blank has its own meaning in the body: the reference becomes "REF", the unit "u" and
    // the minimum stock null. The location is trimmed, but the number fields are not.
    h.send(PartFieldChanged{"reference", " "});
    h.send(PartFieldChanged{"unit", ""});
    h.send(PartFieldChanged{"stock", "1250,5"});
    h.send(PartFieldChanged{"min_stock", " 12,5"});
    h.send(PartFieldChanged{"unit_cost", "24,5"});
    h.send(PartFieldChanged{"location", " Allée B "});
    const std::size_t before = h.mark();
    h.send(SavePart{});  // " 12,5" does not read as typed
    EXPECT_EQ(h.mark(), before);
    EXPECT_EQ(h.app.toasts.back().text, "Valeur illisible, fiche non enregistrée : « Stock minimum » (nombre attendu)");
    h.send(PartFieldChanged{"min_stock", ""});
    h.send(SavePart{});
    // The notes were not typed here, so they must come from the loaded part. Dropping them from
    // the body would erase them on the server.
    EXPECT_EQ(h.last_body("PUT /api/parts/" + ids(kPart)),
              R"({"id":")" + ids(kPart) +
                  R"(","reference":"REF","name":"Filtre à huile","unit":"u","stock":1250.5,"minStock":null,"unitCost":24.5,)"
                  R"("location":"Allée B","supplier":"Iveco Parts","notes":"Carton de 6"})");
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Pièce enregistrée"));

    // A blank designation saves nothing, silently.
    h.send(PartFieldChanged{"name", "  "});
    const std::size_t from = h.mark();
    // The earlier warning and success are cleared first, so that an empty toast list proves the
    // silence of this save.
    h.app.toasts.clear();
    h.send(SavePart{});
    EXPECT_TRUE(h.writes(from).empty());
    EXPECT_TRUE(h.app.toasts.empty());
}

TEST(Parts, DeletingEmptiesEveryTextOfTheForm) {
    WorkshopHarness h;
    h.server.on("DELETE", "/api/parts/" + ids(kPart), Reply::empty(204));
    h.send(SelectPart{id(kPart)});
    h.send(DeletePart{id(kPart)});
    // Not the "u", "0" and "1" of a new part.
    EXPECT_EQ(h.app.part_form.unit, "");
    EXPECT_EQ(h.app.part_form.stock, "");
    EXPECT_EQ(h.app.part_form.receipt_qty, "");
    EXPECT_EQ(h.app.part_form.name, "");
    EXPECT_FALSE(h.app.part_form.editing_id);
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Pièce supprimée"));
}

TEST(Parts, ReceiptAndCountBodies) {
    struct Case {
        const char* qty;
        const char* cost;
        bool count;
        const char* body;
    };
    // A receipt passes a negative quantity on as typed, unlike an issue, which raises it to 0.1. A
    // blank cost, even a no-break space, is sent as null, and a count carries no cost at all.
    const Case cases[] = {
        {"2,5", "24,50", false, R"({"quantity":2.5,"unitCost":24.5,"note":"Réception magasin"})"},
        {"3", "", false, R"({"quantity":3.0,"unitCost":null,"note":"Réception magasin"})"},
        {"-1", "\u00a0", false, R"({"quantity":-1.0,"unitCost":null,"note":"Réception magasin"})"},
        {"7", "", true, R"({"stock":7.0,"note":"Comptage inventaire"})"},
    };
    for (const Case& c : cases) {
        WorkshopHarness h;
        const std::string path = "/api/parts/" + ids(kPart) + (c.count ? "/count" : "/receipts");
        // The answer is not JSON and success is still told: for receipts and counts the status is
        // what matters, so a body that does not parse must not turn a booked movement into an
        // error.
        h.server.on("POST", path, Reply::text(200, "pas du JSON"));
        h.send(SelectPart{id(kPart)});
        h.send(PartFieldChanged{"receipt_qty", c.qty});
        h.send(PartFieldChanged{"unit_cost", c.cost});
        if (c.count) h.send(CountPartStock{id(kPart)});
        else h.send(ReceivePartStock{id(kPart)});
        EXPECT_EQ(h.last_body("POST " + path), c.body) << c.qty;
        EXPECT_TRUE(h.toasted(ToastKind::Success, c.count ? "Stock mis à jour par inventaire" : "Entrée en stock enregistrée"));
    }
}

// Deletes are keyed by their record: another part's delete on its way does not hold this one. A
// second delete of a part whose delete is out keeps its form and says it was not sent (the form
// is not emptied for a delete that goes nowhere).
TEST(WorkshopDeletes, ADeleteGoesBesideAnotherOfItsKindAndWaitsForItsOwn) {
    WorkshopHarness h;
    h.server.on("DELETE", "/api/parts/" + ids(kPart), Reply::empty(204));
    // This id belongs to no listed part. What matters is that it differs from the open one, so
    // that the two deletes have different keys.
    h.server.on("DELETE", "/api/parts/" + ids(kMovement), Reply::empty(204));
    h.send(SelectPart{id(kPart)});
    // This part's delete on its way.
    std::vector<Message> out = h.held(h.app.update(Message{DeletePart{id(kPart)}}));
    ASSERT_EQ(out.size(), 1u);
    std::vector<Message> other = h.held(h.app.update(Message{DeletePart{id(kMovement)}}));
    EXPECT_EQ(other.size(), 1u) << "this part's delete holds another part's";
    const std::size_t from = h.mark();
    // The first delete emptied the form, so the part is opened again. Without this, the checks
    // below could not tell a kept form from an emptied one.
    h.send(SelectPart{id(kPart)});
    h.send(DeletePart{id(kPart)});
    EXPECT_TRUE(h.writes(from).empty());
    EXPECT_EQ(h.app.part_form.editing_id, std::optional<Uuid>(id(kPart)));
    EXPECT_EQ(h.app.part_form.name, "Filtre à huile");
    EXPECT_TRUE(h.toasted(ToastKind::Warning,
                          "Suppression non envoyée : celle de cette fiche est déjà en cours. Attendez sa réponse."));
}

// "Fixer le stock inventaire à 7 ?" confirmed posts 7, whatever the field holds by the time the
// confirmation is accepted.
TEST(Parts, AConfirmedCountPostsTheQuantityItAskedFor) {
    WorkshopHarness h;
    const std::string path = "/api/parts/" + ids(kPart) + "/count";
    h.server.on("POST", path, Reply::json(200, "{}"));
    h.send(SelectPart{id(kPart)});
    h.send(PartFieldChanged{"receipt_qty", "1"});
    // The message carries 7 while the field says 1, so the body shows which of the two is used. A
    // count sent without its own text reads the field instead.
    h.send(CountPartStock{id(kPart), "7"});
    EXPECT_EQ(h.last_body("POST " + path), R"({"stock":7.0,"note":"Comptage inventaire"})");
}

TEST(Parts, AnUnreadableQuantityWarnsAndSendsNothing) {
    // A leading space is refused, as these fields are not trimmed, and "1e999" is beyond the range
    // of a double, about 1.8e308. The receipt and the count apply the same check.
    for (const char* qty : {"abc", " 5", "inf", "1e999"}) {
        WorkshopHarness h;
        h.send(SelectPart{id(kPart)});
        h.send(PartFieldChanged{"receipt_qty", qty});
        const std::size_t from = h.mark();
        h.send(ReceivePartStock{id(kPart)});
        h.send(CountPartStock{id(kPart)});
        EXPECT_TRUE(h.writes(from).empty()) << qty;
        EXPECT_TRUE(h.toasted(ToastKind::Warning, "Quantité illisible : saisissez un nombre, par exemple 5 ou 2,5.")) << qty;
    }
}

TEST(Parts, AnUnreadableUnitCostWarnsSendsNothingAndIsKept) {
    // Blank would mean no cost, but a cost that is typed and does not read stops the receipt. Sent
    // as null, it would book the parts while losing the price the user meant.
    for (const char* cost : {" 24,50", "24 €", "vingt", "nan"}) {
        WorkshopHarness h;
        h.send(SelectPart{id(kPart)});
        h.send(PartFieldChanged{"receipt_qty", "2"});
        h.send(PartFieldChanged{"unit_cost", cost});
        const std::size_t from = h.mark();
        h.send(ReceivePartStock{id(kPart)});
        EXPECT_TRUE(test::refused_with_warning(
            h, from, "Valeur illisible, entrée en stock non enregistrée : « Coût unitaire (€ HT) » (nombre attendu)"))
            << cost;
        EXPECT_EQ(h.app.part_form.unit_cost, cost);
    }
}

TEST(Parts, ABlankQuantityReceivesOneAndCountsNothing) {
    WorkshopHarness h;
    const std::string path = "/api/parts/" + ids(kPart);
    h.server.on("POST", path + "/receipts", Reply::text(200, "pas du JSON"));
    h.send(SelectPart{id(kPart)});
    h.send(PartFieldChanged{"receipt_qty", "  "});
    h.send(PartFieldChanged{"unit_cost", ""});
    const std::size_t from = h.mark();
    h.send(ReceivePartStock{id(kPart)});
    EXPECT_EQ(h.last_body("POST " + path + "/receipts"), R"({"quantity":1.0,"unitCost":null,"note":"Réception magasin"})");
    h.send(CountPartStock{id(kPart)});
    // The one write is the receipt's. A blank means one unit for a receipt but is refused for a
    // count, where a guessed number would overwrite the whole stock.
    EXPECT_EQ(h.writes(from).size(), 1u);
    EXPECT_TRUE(h.toasted(ToastKind::Warning, "Quantité illisible : saisissez un nombre, par exemple 5 ou 2,5."));
}

TEST(Parts, AfterAReceiptTheFormShowsTheNewStock) {
    WorkshopHarness h;
    h.server.on("POST", "/api/parts/" + ids(kPart) + "/receipts", Reply::empty(204));
    h.send(SelectPart{id(kPart)});
    h.send(PartFieldChanged{"name", "Filtre à huile Euro 6"});
    h.send(PartFieldChanged{"receipt_qty", "5"});
    // The new stock, 12 + 5 = 17, is routed before the receipt is sent because the reload comes
    // right after it, within the same send. The 204 itself has no body to take it from.
    h.stock_is(17);
    h.send(ReceivePartStock{id(kPart)});
    EXPECT_EQ(h.app.part_form.stock, "17.0");
    EXPECT_EQ(h.app.part_form.name, "Filtre à huile Euro 6");
    // A later reload alone does not touch what is typed.
    h.send(PartFieldChanged{"stock", "20"});
    h.drive(h.app.reload_screen());
    EXPECT_EQ(h.app.part_form.stock, "20");
}

// A receipt or a count while "Stock actuel" holds a typed value: the reload after it keeps what
// was typed, and refreshes the stock of a form where it was not typed.
TEST(Parts, AStockMovementKeepsATypedStock) {
    for (const bool count : {false, true}) {
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(std::string(count ? "count" : "receipt") + (typed ? ", stock typed" : ""));
            WorkshopHarness h;
            h.server.on("POST", "/api/parts/" + ids(kPart) + (count ? "/count" : "/receipts"), Reply::empty(204));
            h.send(SelectPart{id(kPart)});
            if (typed) h.send(PartFieldChanged{"stock", "20"});
            h.send(PartFieldChanged{"receipt_qty", "5"});
            // A count replaces the stock, so 5 counted gives 5, while a receipt adds to it, so 5
            // received gives 17. The typed "20" matches neither and cannot be mistaken for a
            // refresh.
            h.stock_is(count ? 5 : 17);
            if (count) h.send(CountPartStock{id(kPart)});
            else h.send(ReceivePartStock{id(kPart)});
            EXPECT_EQ(h.app.part_form.stock, typed ? "20" : count ? "5.0" : "17.0");
        }
    }
}

// "Quantité reçue / comptée" is the form's own: the part's save, accepted, and the reload after
// it keep the quantity typed; another part opened shows "1".
TEST(Parts, ThePartsSaveKeepsTheTypedQuantity) {
    WorkshopHarness h;
    // The server echoes the part it was sent, so the save is accepted with the new location in
    // place. The received quantity is no part of that record, and taking the answer must not reset
    // it.
    h.server.on("PUT", "/api/parts/" + ids(kPart), Reply::echo(200));
    h.send(SelectPart{id(kPart)});
    h.send(PartFieldChanged{"receipt_qty", "5"});
    h.send(PartFieldChanged{"location", "Allée B"});
    h.send(SavePart{});
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Pièce enregistrée"));
    EXPECT_EQ(h.app.part_form.receipt_qty, "5");
    h.drive(h.app.reload_screen());
    EXPECT_EQ(h.app.part_form.receipt_qty, "5");
    h.send(SelectPart{std::nullopt});
    EXPECT_EQ(h.app.part_form.receipt_qty, "1");
}

// "Pièces" read refused, by the screen's load or the parts' own: the parts shown stay, and the
// refusal is said.
TEST(Parts, AFailedReadKeepsThePartsShown) {
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "the parts' read" : "the screen's load");
        WorkshopHarness h;
        h.server.on("GET", "/api/parts", Reply::json(500, R"({"title":"Base indisponible"})"));
        // The parts can be read by their own task or as one read of the screen's reload. Both
        // paths need the same handling of a failure, so each is run against the same refusal.
        if (own) h.drive(task_load_parts(h.app.api));
        else h.drive(h.app.reload_screen());
        ASSERT_NE(h.app.parts.find(id(kPart)), nullptr);
        EXPECT_EQ(h.app.parts.size(), 1u);
        EXPECT_TRUE(h.toasted(ToastKind::Error, "Base indisponible"));
    }
}

// A part record that does not read is left out, said with how many; the others are listed.
TEST(Parts, ARecordThatDoesNotReadIsLeftOutWithAWord) {
    struct Case {
        const char* name;
        std::string bad;
        std::size_t left_out;
        const char* told;
    };
    // The stock is a text here and an array in the next record, both in a field that must be a
    // number. The count in the warning decides between its singular and plural wording.
    const std::string other = R"({"id":")" + ids(kPart + 1) + R"(","name":"Joint","stock":"beaucoup"})";
    const std::string dated = R"({"id":")" + ids(kPart + 2) + R"(","name":"Courroie","stock":[1]})";
    const Case cases[] = {
        {"one", other, 1, "Pièces : 1 fiche illisible laissée hors de la liste."},
        {"two", other + "," + dated, 2, "Pièces : 2 fiches illisibles laissées hors de la liste."},
    };
    for (const Case& c : cases) {
        for (const bool own : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (own ? ", the parts' read" : ", the screen's load"));
            WorkshopHarness h;
            // The unreadable records come before the good one, so a reader that stopped at the
            // first error would lose it. The stock of 8 differs from the 12 already loaded, which
            // proves that the list came from this reply.
            h.server.on("GET", "/api/parts", Reply::json(200, "[" + c.bad + "," + part_json(8) + "]"));
            if (own) h.drive(task_load_parts(h.app.api));
            else h.drive(h.app.reload_screen());
            EXPECT_EQ(h.app.parts.size(), 1u);
            ASSERT_NE(h.app.parts.find(id(kPart)), nullptr);
            EXPECT_EQ(h.app.parts.find(id(kPart))->stock, 8.0);
            EXPECT_TRUE(h.toasted(ToastKind::Warning, c.told));
        }
    }
}

// A stock movement on the open part whose list does not hold it (let go, its read refused): the
// form's base takes it, so the part's next save sends the stock it left.
TEST(Parts, AMovementIsTheBaseOfTheNextSaveWhenTheListDoesNotHoldThePart) {
    struct Case {
        const char* name;
        std::function<Message()> movement;
        const char* path;
        const char* stock;
    };
    // All three start from a stock of 10: receiving 5 gives 15, counting sets 7 outright and
    // issuing 2 leaves 8. The issue posts to the work order's route, so its path here is empty.
    const Case cases[] = {
        {"receipt", [] { return Message{ReceivePartStock{id(kPart)}}; }, "/receipts", R"("stock":15.0)"},
        {"count", [] { return Message{CountPartStock{id(kPart), "7"}}; }, "/count", R"("stock":7.0)"},
        {"issue", [] { return Message{IssueWorkOrderPart{}}; }, "", R"("stock":8.0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkshopHarness h(10);
        h.server.on("POST", "/api/parts/" + ids(kPart) + c.path, Reply::empty(204));
        h.server.on("POST", "/api/work-orders/" + ids(kOrder) + "/parts", Reply::json(200, parts_reply(kMovement)));
        h.server.on("PUT", "/api/parts/" + ids(kPart), Reply::json(200, "{}"));
        h.send(SelectWorkOrder{id(kOrder)});
        h.send(SelectIssuePart{id(kPart)});
        h.send(IssueQuantityChanged{"2"});
        // The part open in the form is also the one chosen for the issue. The form must follow the
        // movement even though the issue is booked from the work order's side.
        h.send(SelectPart{id(kPart)});
        h.send(PartFieldChanged{"receipt_qty", "5"});
        // The list let go, and the reads after the movement refused.
        h.app.parts = RecordList<Part>{};
        // With the list empty and its read refused, the new stock cannot come from a reload. It
        // has to be worked out from the form's own copy and the movement.
        h.server.on("GET", "/api/parts", Reply::json(500, "{}"));
        h.send(c.movement());
        // The first 8 characters are the key with its quotes and colon, so what remains is the
        // bare number, such as "15.0", as the form writes it.
        EXPECT_EQ(h.app.part_form.stock, std::string(c.stock).substr(8));
        h.send(SavePart{});
        EXPECT_TRUE(has(h.last_body("PUT /api/parts/" + ids(kPart)), c.stock)) << h.last_body("PUT /api/parts/" + ids(kPart));
        EXPECT_TRUE(h.toasted(ToastKind::Success, "Pièce enregistrée"));
    }
}

TEST(CheckList, EditingRules) {
    WorkshopHarness h;
    auto items = [&] { return shown_check_points(h.app); };
    h.send(CheckItemTextChanged{" Feux "});
    // The text is trimmed before it is compared, so " Feux " is a point already listed and is not
    // added. It stays in the entry field as typed, which is cleared just when a point goes in.
    h.send(AddCheckItem{});
    EXPECT_EQ(items(), (std::vector<std::string>{"Feux", "Portes"}));
    EXPECT_EQ(h.app.new_check_item, " Feux ");
    h.send(CheckItemTextChanged{"   "});
    h.send(AddCheckItem{});
    EXPECT_EQ(items().size(), 2u);
    EXPECT_EQ(h.app.new_check_item, "   ");
    h.send(CheckItemTextChanged{" feux "});
    h.send(AddCheckItem{});
    // The comparison minds the case, so "feux" is a new point beside "Feux". It is stored trimmed
    // and placed at the end.
    EXPECT_EQ(items(), (std::vector<std::string>{"Feux", "Portes", "feux"}));
    EXPECT_EQ(h.app.new_check_item, "");
    h.send(RemoveCheckItem{"Pneus"});
    EXPECT_EQ(items().size(), 3u);
    h.send(RemoveCheckItem{"Feux"});
    EXPECT_EQ(items(), (std::vector<std::string>{"Portes", "feux"}));

    // A reload, with another user's point, keeps the points added and taken off here.
    h.server.on("GET", "/api/vehicle-checks/list", Reply::json(200, R"({"items":["Feux","Portes","Gilet"]})"));
    h.drive(h.app.reload_screen());
    // The loaded list stays the server's copy, and edits are kept apart and laid over it when
    // shown. "Feux" is still in the copy but taken off in the view, the other user's "Gilet"
    // appears, and the added "feux" comes last.
    EXPECT_EQ(h.app.check_list->items, (std::vector<std::string>{"Feux", "Portes", "Gilet"}));
    EXPECT_EQ(items(), (std::vector<std::string>{"Portes", "Gilet", "feux"}));
}

TEST(CheckList, SavedWholeAndEscaped) {
    WorkshopHarness h;
    // The PUT answers an empty list while the GET still serves two points, so the checks after the
    // save tell which of the two ends up shown.
    h.server.on("PUT", "/api/vehicle-checks/list", Reply::json(200, R"({"items":[]})"));
    h.send(CheckItemTextChanged{"Pneus \"AV\"\\AR"});
    h.send(AddCheckItem{});
    h.send(SaveCheckList{});
    // The whole list is sent, not the changes, with the quotes and the backslash of the new point
    // escaped for JSON.
    EXPECT_EQ(h.last_body("PUT /api/vehicle-checks/list"), R"({"items":["Feux","Portes","Pneus \"AV\"\\AR"]})");
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Check-list conducteur enregistrée"));
    // The reload brings the server's copy, and the points it sent are no longer edits.
    EXPECT_EQ(h.app.check_list->items, (std::vector<std::string>{"Feux", "Portes"}));
    EXPECT_EQ(shown_check_points(h.app), (std::vector<std::string>{"Feux", "Portes"}));

    h.send(RemoveCheckItem{"Feux"});
    h.send(RemoveCheckItem{"Portes"});
    // Taking off the last points is a valid edit: the save sends an empty list rather than
    // treating it as nothing to save.
    h.send(SaveCheckList{});
    EXPECT_EQ(h.last_body("PUT /api/vehicle-checks/list"), R"({"items":[]})");
}

// Two points of the same text: the "×" of one takes off that one only, and the save sends the other.
TEST(CheckList, TakingOffAPointLeavesItsTwin) {
    WorkshopHarness h;
    CheckListDto list;
    list.items = {"Pneus", "Feux", "Pneus"};
    h.app.check_list = Loaded<CheckListDto>(list);
    // The number says which of the equal points is meant, counted from zero, so 1 is the last
    // "Pneus" here. Without a number the first one is taken.
    h.send(RemoveCheckItem{"Pneus", 1});
    EXPECT_EQ(shown_check_points(h.app), (std::vector<std::string>{"Pneus", "Feux"}));
    h.send(RemoveCheckItem{"Pneus", 1});  // gone already: nothing
    EXPECT_EQ(shown_check_points(h.app), (std::vector<std::string>{"Pneus", "Feux"}));
    h.send(RemoveCheckItem{"Pneus"});
    EXPECT_EQ(shown_check_points(h.app), (std::vector<std::string>{"Feux"}));
    h.app.check_list = Loaded<CheckListDto>(list);
    // The edits are cleared along with the list being set again. Left in place, the earlier
    // removals would apply to the fresh copy and hide both twins.
    h.app.check_list_edits = {};
    h.send(RemoveCheckItem{"Pneus"});
    EXPECT_EQ(shown_check_points(h.app), (std::vector<std::string>{"Feux", "Pneus"}));
    h.server.on("PUT", "/api/vehicle-checks/list", Reply::json(200, R"({"items":["Feux","Pneus"]})"));
    h.send(SaveCheckList{});
    EXPECT_EQ(h.last_body("PUT /api/vehicle-checks/list"), R"({"items":["Feux","Pneus"]})");
}

TEST(CheckList, AListThatDidNotLoadIsNeitherEditedNorSaved) {
    WorkshopHarness h;
    // An absent list is not an empty one. Saving is whole, so a point added here and sent would
    // replace the server's list with that point alone.
    h.app.check_list.reset();
    h.send(CheckItemTextChanged{"Feux"});
    h.send(AddCheckItem{});
    EXPECT_FALSE(h.app.check_list);
    const std::size_t from = h.mark();
    h.send(SaveCheckList{});
    EXPECT_TRUE(h.writes(from).empty());
}

TEST(WorkshopSession, NothingStartsWithoutASession) {
    WorkshopHarness h;
    h.send(SelectPart{id(kPart)});
    h.send(SelectWorkOrder{id(kOrder)});
    // Dropping the client ends the session for the tasks while both forms are still open. The mark
    // below counts reads as well, so none of the messages may reach the server at all.
    h.app.api.reset();
    const std::size_t from = h.mark();
    h.send(SaveWorkOrder{});
    h.send(DeleteWorkOrder{id(kOrder)});
    h.send(CreateMaintenanceOrder{"Vidange", id(kVehicleA), id(kPlan)});
    h.send(SavePart{});
    h.send(DeletePart{id(kPart)});
    h.send(ReceivePartStock{id(kPart)});
    h.send(SaveMaintenancePlan{});
    h.send(SaveCheckList{});
    h.send(RemoveWorkOrderPart{id(kMovement)});
    EXPECT_EQ(h.mark(), from);
    // The forms keep their records: a delete that cannot be sent must not empty its form as one
    // that goes out does.
    EXPECT_TRUE(h.app.part_form.editing_id);
    EXPECT_TRUE(h.app.work_order_form.editing_id);
}

}  // namespace
}  // namespace melvora::app
