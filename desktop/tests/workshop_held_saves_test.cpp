// The workshop forms through a save whose reply is held: what was typed meanwhile, or on another
// record, stays; a reload beside the form brings another user's change into the save.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/chrome/form_fields.hpp"
#include "app/message/workshop.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app_test_support.hpp"
#include "workshop_form_rig.hpp"
#include "test_ids.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace workshop_held_saves {

using testing::Reply;

Uuid id(int n) { return test::WorkshopFormRig::id(n); }
std::string ids(int n) { return id(n).to_string(); }

constexpr int kVehicle = test::WorkshopFormRig::kVehicle, kFirst = test::WorkshopFormRig::kFirst,
              kSecond = test::WorkshopFormRig::kSecond;

std::string order_json(int n, const std::string& status = "Planned") {
    return R"({"id":")" + ids(n) + R"(","vehicleId":")" + ids(kVehicle) + R"(","kind":"Repair","status":")" + status +
           R"(","title":"Freins","startDate":"2026-03-02","endDate":null,"immobilizes":false,"workshop":"Garage Delta",)"
           R"("cost":120.5,"notes":null})";
}
std::string plan_json(int n, const std::string& months = "12") {
    return R"({"id":")" + ids(n) + R"(","name":"Vidange","kind":"Preventive","vehicleId":")" + ids(kVehicle) +
           R"(","categoryId":null,"intervalKm":30000,"intervalMonths":)" + months + R"(,"immobilizes":true,"notes":null})";
}
std::string part_json(int n, const std::string& supplier = "Pièces SA") {
    return R"({"id":")" + ids(n) + R"(","reference":"FLT-01","name":"Filtre","unit":"u","stock":4,"minStock":1,)"
           R"("unitCost":24.5,"location":"B-2","supplier":")" + supplier + R"(","notes":null})";
}

using WorkshopRig = test::WorkshopFormRig;

/// One workshop form: its list, how a record is selected and a field typed, and what it holds.
struct HeldForm {
    const char* name;
    const char* path;
    std::function<std::string(int)> record;
    std::function<Message(const Uuid&)> select;
    std::function<Message(const char* key, const char* text)> edit;
    Message save;
    const char* a;
    const char* b;
    std::function<const EditedFields&(const App&)> edited;
    std::function<std::string(const App&, const char* key)> text;
};

std::vector<HeldForm> workshop_forms() {
    return {
        {"work order", "/api/work-orders", [](int n) { return order_json(n); },
         [](const Uuid& i) { return Message{SelectWorkOrder{i}}; },
         [](const char* k, const char* t) { return Message{WorkOrderFieldChanged{k, t}}; }, SaveWorkOrder{}, "title",
         "notes", [](const App& a) -> const EditedFields& { return a.work_order_form.edited; },
         [](const App& a, const char* k) { return a.work_order_form.get(k); }},
        {"maintenance plan", "/api/maintenance-plans", [](int n) { return plan_json(n); },
         [](const Uuid& i) { return Message{SelectMaintenancePlan{i}}; },
         [](const char* k, const char* t) { return Message{MaintenancePlanFieldChanged{k, t}}; }, SaveMaintenancePlan{},
         "name", "notes", [](const App& a) -> const EditedFields& { return a.maintenance_plan_form.edited; },
         [](const App& a, const char* k) {
             const MaintenancePlanForm& f = a.maintenance_plan_form;
             return std::string(k) == "name" ? f.name : std::string(k) == "notes" ? f.notes : f.months;
         }},
        {"part", "/api/parts", [](int n) { return part_json(n); }, [](const Uuid& i) { return Message{SelectPart{i}}; },
         [](const char* k, const char* t) { return Message{PartFieldChanged{k, t}}; }, SavePart{}, "name", "location",
         [](const App& a) -> const EditedFields& { return a.part_form.edited; },
         [](const App& a, const char* k) {
             const PartForm& f = a.part_form;
             return std::string(k) == "name" ? f.name : std::string(k) == "location" ? f.location : f.supplier;
         }},
    };
}

// Edit A, save with the reply held, edit B (or move to the second record and edit there), then
// the answer: an acceptance settles A only, a refusal nothing; one toast either way.
TEST(WorkshopForms, ASaveSettlesWhatItSentOnTheRecordItWasSentFor) {
    for (const HeldForm& f : workshop_forms())
        for (const bool accepted : {true, false})
            for (const bool moved_on : {false, true}) {
                SCOPED_TRACE(std::string(f.name) + (accepted ? ", accepted" : ", refused") + (moved_on ? ", moved on" : ""));
                WorkshopRig h;
                h.load(f.path, "[" + f.record(kFirst) + "," + f.record(kSecond) + "]");
                h.server.on("PUT", std::string(f.path) + "/" + ids(kFirst),
                            accepted ? Reply::json(200, f.record(kFirst)) : Reply::json(409, R"({"detail":"Refusé"})"));
                h.send(f.select(id(kFirst)));
                h.send(f.edit(f.a, "A"));
                Task held = h.app.update(Message(f.save));
                ASSERT_FALSE(held.is_none());
                h.send(f.edit(f.b, "B"));
                if (moved_on) {
                    h.send(f.select(id(kSecond)));
                    h.send(f.edit(f.a, "C"));
                }
                h.app.toasts.clear();
                h.drive(std::move(held));

                ASSERT_EQ(h.app.toasts.size(), 1u);
                EXPECT_EQ(h.app.toasts[0].kind, accepted ? ToastKind::Success : ToastKind::Error) << h.app.toasts[0].text;
                const EditedFields& edited = f.edited(h.app);
                if (moved_on) {
                    EXPECT_TRUE(edited.edited(f.a));
                    EXPECT_EQ(f.text(h.app, f.a), "C");
                } else {
                    EXPECT_EQ(edited.edited(f.a), !accepted);
                    EXPECT_TRUE(edited.edited(f.b));
                    EXPECT_EQ(f.text(h.app, f.b), "B");
                    if (!accepted) {
                        EXPECT_EQ(f.text(h.app, f.a), "A");
                    }
                }
            }
}

TEST(WorkshopForms, ASaveBesideAReloadedListCarriesAnotherUsersChange) {
    struct Case {
        const char* name;
        const char* path;
        std::string first;
        std::string changed;  ///< the same record after another user's save
        Message select;
        Message edit;
        Message save;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"maintenance plan", "/api/maintenance-plans", plan_json(kFirst), plan_json(kFirst, "18"),
         SelectMaintenancePlan{id(kFirst)}, MaintenancePlanFieldChanged{"name", "Vidange moteur"}, SaveMaintenancePlan{},
         {R"("name":"Vidange moteur")", R"("intervalMonths":18)"}},
        {"part", "/api/parts", part_json(kFirst), part_json(kFirst, "Iveco"), SelectPart{id(kFirst)},
         PartFieldChanged{"location", "C-4"}, SavePart{}, {R"("location":"C-4")", R"("supplier":"Iveco")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkshopRig h;
        h.load(c.path, "[" + c.first + "]");
        h.send(Message(c.select));
        h.send(Message(c.edit));
        h.load(c.path, "[" + c.changed + "]");
        h.server.on("PUT", std::string(c.path) + "/" + ids(kFirst), Reply::json(200, c.changed));
        const std::size_t from = h.mark();
        h.send(Message(c.save));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        for (const std::string& e : c.expected) EXPECT_NE(sent[0].body.find(e), std::string::npos) << e << "\n" << sent[0].body;
    }
}

// A new record's save is adopted by the form it was sent from, whatever the other workshop forms
// were filled with meanwhile: its next save updates the record created.
TEST(WorkshopForms, ANewRecordTakesItsIdWhateverTheOtherFormsDidMeanwhile) {
    constexpr int kNew = 50;
    struct Case {
        const char* name;
        const char* path;
        Message open;  ///< the new-record form
        Message edit;
        Message save;
        Message elsewhere;  ///< a selection in another workshop form
        std::function<std::optional<Uuid>(const App&)> editing;
        std::function<std::string(int)> listed;  ///< the record `n` as the server lists it
    };
    const std::vector<Case> cases = {
        {"work order", "/api/work-orders", SelectWorkOrder{}, WorkOrderFieldChanged{"title", "Freins"}, SaveWorkOrder{},
         SelectPart{id(kFirst)}, [](const App& a) { return a.work_order_form.editing_id; }, [](int n) { return order_json(n); }},
        {"maintenance plan", "/api/maintenance-plans", SelectMaintenancePlan{},
         MaintenancePlanFieldChanged{"name", "Vidange"}, SaveMaintenancePlan{}, SelectWorkOrder{id(kFirst)},
         [](const App& a) { return a.maintenance_plan_form.editing_id; }, [](int n) { return plan_json(n); }},
        {"part", "/api/parts", SelectPart{}, PartFieldChanged{"name", "Filtre"}, SavePart{},
         SelectMaintenancePlan{id(kFirst)}, [](const App& a) { return a.part_form.editing_id; }, [](int n) { return part_json(n); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkshopRig h;
        h.server.on("GET", "/api/work-orders", Reply::json(200, "[" + order_json(kFirst) + "]"));
        h.server.on("GET", "/api/maintenance-plans", Reply::json(200, "[" + plan_json(kFirst) + "]"));
        h.load("/api/parts", "[" + part_json(kFirst) + "]");
        h.server.on("GET", "/api/work-orders/" + ids(kNew) + "/parts", Reply::json(200, R"({"total":0,"parts":[]})"));
        h.server.on("POST", c.path, Reply::json(200, R"({"id":")" + ids(kNew) + R"("})"));
        h.server.on("PUT", std::string(c.path) + "/" + ids(kNew), Reply::json(200, R"({"id":")" + ids(kNew) + R"("})"));
        h.send(Message(c.open));
        h.send(Message(c.edit));
        Task held = h.app.update(Message(c.save));
        ASSERT_FALSE(held.is_none());
        h.send(Message(c.elsewhere));
        // Once created, the record is listed.
        h.server.on("GET", c.path, Reply::json(200, "[" + c.listed(kFirst) + "," + c.listed(kNew) + "]"));
        h.drive(std::move(held));
        EXPECT_EQ(c.editing(h.app), id(kNew));
        const std::size_t from = h.mark();
        h.send(Message(c.save));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].target, "PUT " + std::string(c.path) + "/" + ids(kNew));
    }
}

/// Runs `t` and hands its replies over; what they start (the reload) is held, never run.
void accept_holding_reload(WorkshopRig& h, Task t) {
    h.runtime.run(std::move(t));
    for (auto& any : h.runtime.take_finished()) (void)h.app.update(any.take<Message>());
}

constexpr int kPart = 20, kMovement = 40;

/// Work order 10 with three of part 20 taken out for it.
std::string order_parts_json() {
    return R"({"total":73.5,"parts":[{"id":")" + ids(kMovement) + R"(","partId":")" + ids(kPart) +
           R"(","part":"Filtre","unit":"u","kind":"Issue","quantity":3,"cost":73.5,"author":"marie"}]})";
}

/// Logged in with part 20 (4 in stock) open in its form and work order 10 listed.
void open_part(WorkshopRig& h) {
    h.server.on("GET", "/api/work-orders", Reply::json(200, "[" + order_json(kFirst) + "]"));
    h.server.on("GET", "/api/work-orders/" + ids(kFirst) + "/parts", Reply::json(200, order_parts_json()));
    h.load("/api/parts", "[" + part_json(kPart) + "]");
    h.send(SelectPart{id(kPart)});
}

/// A stock movement of part 20 and what it leaves in stock.
struct Movement {
    const char* name;
    std::vector<Message> before;  ///< typed or chosen before the movement
    Message movement;
    std::string method_path;
    std::string reply;
    const char* stock;  ///< the part's stock as the movement leaves it, sent back by its next save
    const char* shown;  ///< the stock in the part's form
};

std::vector<Movement> movements() {
    const std::string part = "/api/parts/" + ids(kPart);
    const std::string order = "/api/work-orders/" + ids(kFirst) + "/parts";
    return {
        {"receipt", {PartFieldChanged{"receipt_qty", "5"}}, ReceivePartStock{id(kPart)}, "POST " + part + "/receipts",
         part_json(kPart), R"("stock":9.0)", "9.0"},
        {"count", {PartFieldChanged{"receipt_qty", "7"}}, CountPartStock{id(kPart)}, "POST " + part + "/count",
         part_json(kPart), R"("stock":7.0)", "7.0"},
        {"issue on a work order", {SelectWorkOrder{id(kFirst)}, SelectIssuePart{id(kPart)}, IssueQuantityChanged{"2"}},
         IssueWorkOrderPart{}, "POST " + order, order_parts_json(), R"("stock":2.0)", "2.0"},
        {"removal from a work order", {SelectWorkOrder{id(kFirst)}}, RemoveWorkOrderPart{id(kMovement)},
         "DELETE " + order + "/" + ids(kMovement), R"({"total":0,"parts":[]})", R"("stock":7.0)", "7.0"},
    };
}

void route(WorkshopRig& h, const Movement& m) {
    const auto space = m.method_path.find(' ');
    h.server.on(m.method_path.substr(0, space), m.method_path.substr(space + 1), Reply::json(200, m.reply));
}

// A movement accepted, the reload held (or failed): the part's form shows the stock it left, and
// the part's next save sends it back, not the stock as loaded before the movement.
TEST(PartStock, AnAcceptedMovementIsTheBaseOfThePartsNextSave) {
    for (const Movement& m : movements()) {
        SCOPED_TRACE(m.name);
        WorkshopRig h;
        open_part(h);
        for (const Message& b : m.before) h.send(Message(b));
        route(h, m);
        accept_holding_reload(h, h.app.update(Message(m.movement)));
        EXPECT_EQ(h.app.part_form.stock, m.shown);

        h.server.on("PUT", "/api/parts/" + ids(kPart), Reply::json(200, part_json(kPart)));
        h.send(PartFieldChanged{"location", "C-4"});
        const std::size_t from = h.mark();
        h.send(SavePart{});
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NE(sent[0].body.find(m.stock), std::string::npos) << sent[0].body;
        EXPECT_NE(sent[0].body.find(R"("location":"C-4")"), std::string::npos) << sent[0].body;
    }
}

// A part save asked while a movement of the part is on its way waits for it, then goes with the
// stock the movement left.
TEST(PartStock, APartSaveWaitsForTheMovementOnItsWay) {
    for (const Movement& m : movements()) {
        SCOPED_TRACE(m.name);
        WorkshopRig h;
        open_part(h);
        for (const Message& b : m.before) h.send(Message(b));
        route(h, m);
        h.server.on("PUT", "/api/parts/" + ids(kPart), Reply::json(200, part_json(kPart)));
        Task movement = h.app.update(Message(m.movement));
        ASSERT_FALSE(movement.is_none());
        h.send(PartFieldChanged{"location", "C-4"});
        const std::size_t from = h.mark();
        h.send(SavePart{});
        EXPECT_TRUE(h.writes(from).empty()) << "the save waits for the movement";
        h.drive(std::move(movement));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].method + " " + sent[0].target, m.method_path);
        EXPECT_EQ(sent[1].method + " " + sent[1].target, "PUT /api/parts/" + ids(kPart));
        EXPECT_NE(sent[1].body.find(m.stock), std::string::npos) << sent[1].body;
    }
}

/// The replies of `t`, not yet handed to the update step.
std::vector<Message> held_replies(WorkshopRig& h, Task t) {
    h.runtime.run(std::move(t));
    std::vector<Message> out;
    for (auto& any : h.runtime.take_finished()) out.push_back(any.take<Message>());
    return out;
}

// A movement sent, then the workshop read again, the read answered first with the part as the
// movement left it: the movement's acceptance does not move the stock a second time, in the form
// shown as in the part's next save.
TEST(PartStock, AMovementAnsweredAfterAReadThatHoldsItMovesTheStockOnce) {
    for (const Movement& m : movements()) {
        SCOPED_TRACE(m.name);
        WorkshopRig h;
        open_part(h);
        for (const Message& b : m.before) h.send(Message(b));
        route(h, m);
        std::vector<Message> movement = held_replies(h, h.app.update(Message(m.movement)));
        ASSERT_FALSE(movement.empty());
        // The server holds the part as moved when the read is made.
        std::string moved = part_json(kPart);
        const std::string stock = std::string(m.stock).substr(std::string(R"("stock":)").size());
        moved.replace(moved.find(R"("stock":4)"), std::string(R"("stock":4)").size(), R"("stock":)" + stock);
        h.server.on("GET", "/api/parts", Reply::json(200, "[" + moved + "]"));
        for (Message& read : held_replies(h, h.app.reload_screen())) (void)h.app.update(std::move(read));
        ASSERT_EQ(h.app.part_form.stock, m.shown) << "the read";
        for (Message& reply : movement) (void)h.app.update(std::move(reply));
        EXPECT_TRUE(h.errors().empty());
        EXPECT_EQ(h.app.part_form.stock, m.shown) << "moved once";
        h.server.on("PUT", "/api/parts/" + ids(kPart), Reply::json(200, part_json(kPart)));
        h.send(PartFieldChanged{"location", "C-4"});
        const std::size_t from = h.mark();
        h.send(SavePart{});
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NE(sent[0].body.find(m.stock), std::string::npos) << sent[0].body;
    }
}

// The check list: a point added before the save is settled by its acceptance, one added while
// it was on its way stays an edit; a refusal keeps both.
TEST(CheckList, ASaveSettlesThePointsItSent) {
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        WorkshopRig h;
        h.load("/api/parts", "[]");
        h.server.on("PUT", "/api/vehicle-checks/list",
                    accepted ? Reply::json(200, R"({"items":["Feux","Portes","Gilet"]})")
                             : Reply::json(409, R"({"detail":"Refusé"})"));
        h.send(CheckItemTextChanged{"Gilet"});
        h.send(AddCheckItem{});
        Task held = h.app.update(SaveCheckList{});
        ASSERT_FALSE(held.is_none());
        h.send(CheckItemTextChanged{"Extincteur"});
        h.send(AddCheckItem{});
        h.send(RemoveCheckItem{"Feux"});
        // The server holds the saved list once the save is through.
        if (accepted) h.server.on("GET", "/api/vehicle-checks/list", Reply::json(200, R"({"items":["Feux","Portes","Gilet"]})"));
        h.app.toasts.clear();
        h.drive(std::move(held));

        ASSERT_EQ(h.app.toasts.size(), 1u);
        EXPECT_EQ(h.app.toasts[0].kind, accepted ? ToastKind::Success : ToastKind::Error) << h.app.toasts[0].text;
        EXPECT_EQ(h.app.check_list_edits.get("Gilet") != nullptr, !accepted);
        ASSERT_NE(h.app.check_list_edits.get("Extincteur"), nullptr);
        ASSERT_NE(h.app.check_list_edits.get("Feux"), nullptr);
        EXPECT_FALSE(*h.app.check_list_edits.get("Feux"));
        EXPECT_EQ(shown_check_points(h.app), (std::vector<std::string>{"Portes", "Gilet", "Extincteur"}));
    }
}

// A point taken off a list that holds it twice, saved and accepted while a load of the list
// started before lands after: the next save sends the list as accepted with what was added since,
// the other copy of the point kept.
TEST(CheckList, AnAcceptedSaveIsTheBaseOfTheNext) {
    WorkshopRig h;
    h.server.on("GET", "/api/vehicle-checks/list", Reply::json(200, R"({"items":["Feux","Portes","Feux"]})"));
    h.load("/api/parts", "[]");
    h.server.on("PUT", "/api/vehicle-checks/list", Reply::json(200, R"({"items":["Portes","Feux"]})"));
    h.send(RemoveCheckItem{"Feux", 0});
    h.runtime.run(h.app.update(SaveCheckList{}));
    h.runtime.run(h.app.within(task_load_check_list(h.app.api), Within{}));
    auto replies = h.runtime.take_finished();
    ASSERT_EQ(replies.size(), 2u);
    for (auto& any : replies) (void)h.app.update(any.take<Message>());
    EXPECT_EQ(shown_check_points(h.app), (std::vector<std::string>{"Portes", "Feux"}));

    h.send(CheckItemTextChanged{"Gilet"});
    h.send(AddCheckItem{});
    const std::size_t from = h.mark();
    h.send(SaveCheckList{});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"items":["Portes","Feux","Gilet"]})");
}

TEST(CheckList, ASaveAfterAReloadCarriesAnotherUsersPoint) {
    WorkshopRig h;
    h.load("/api/parts", "[]");
    h.send(CheckItemTextChanged{"Extincteur"});
    h.send(AddCheckItem{});
    h.server.on("GET", "/api/vehicle-checks/list", Reply::json(200, R"({"items":["Feux","Portes","Gilet"]})"));
    h.drive(h.app.reload_screen());
    h.server.on("PUT", "/api/vehicle-checks/list", Reply::json(200, R"({"items":[]})"));
    const std::size_t from = h.mark();
    h.send(SaveCheckList{});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"items":["Feux","Portes","Gilet","Extincteur"]})");
}

}  // namespace workshop_held_saves
}  // namespace melvora::app
