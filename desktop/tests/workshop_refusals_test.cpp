// A workshop save refused after the user moved on: its error names the record it was for; one
// refused on the record still shown needs no name. What was typed stays either way.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/message/workshop.hpp"
#include "app_test_support.hpp"
#include "workshop_form_rig.hpp"
#include "test_ids.hpp"

namespace melvora::app {
namespace {
// Named apart from the other workshop test files' helpers, with which a unity build compiles it.
namespace refusals {

using testing::Reply;

// Ids come from the rig, so the orders listed here are the ones whose parts lists it already
// routes: its constructor answers /parts for records 10 and 11.
Uuid id(int n) { return test::WorkshopFormRig::id(n); }
std::string ids(int n) { return id(n).to_string(); }

constexpr int kVehicle = test::WorkshopFormRig::kVehicle, kFirst = test::WorkshopFormRig::kFirst,
              kSecond = test::WorkshopFormRig::kSecond;

// The title goes into the JSON as it stands, without escaping, so a quote or backslash in it would
// break the reply. The same holds for the plan and part names below.
std::string order_json(int n, const std::string& title) {
    return R"({"id":")" + ids(n) + R"(","vehicleId":")" + ids(kVehicle) + R"(","kind":"Repair","status":"Planned",)"
           R"("title":")" + title + R"(","startDate":"2026-03-02","endDate":null,"immobilizes":false,"workshop":null,)"
           R"("cost":null,"notes":null})";
}
std::string plan_json(int n, const std::string& name) {
    return R"({"id":")" + ids(n) + R"(","name":")" + name + R"(","kind":"Preventive","vehicleId":")" + ids(kVehicle) +
           R"(","categoryId":null,"intervalKm":30000,"intervalMonths":12,"immobilizes":true,"notes":null})";
}
// The number ends the reference, so records 10 and 11 differ there too, as REF-10 and REF-11.
std::string part_json(int n, const std::string& name) {
    return R"({"id":")" + ids(n) + R"(","reference":"REF-)" + std::to_string(n) + R"(","name":")" + name +
           R"(","unit":"u","stock":4,"minStock":1,"unitCost":24.5,"location":"B-2","supplier":null,"notes":null})";
}

using Rig = test::WorkshopFormRig;

/// One workshop record form, its two records named apart.
struct RecordForm {
    const char* name;
    const char* path;
    std::string first, second;  ///< the two records as listed
    // Held without the " : " that follows it in the toast; the test adds that before comparing.
    const char* first_named;    ///< the first record as a late refusal names it
    // The bare title or name, without the kind of record, so that finding it anywhere in the error
    // counts as naming the wrong record.
    const char* second_name;
    std::function<Message(std::optional<Uuid>)> select;
    std::function<Message(const Uuid&)> remove;
    // This must be the field that typed and marked read: notes for orders and plans, location for
    // parts. It is not the title or name, so typing leaves the name expected in the error as it
    // was listed.
    std::function<Message(const char* text)> edit;  ///< types into a field the save sends
    Message save;
    std::function<std::string(const App&)> typed;
    // Whether the form still counts that field as edited, which is separate from the text it
    // holds.
    std::function<bool(const App&)> marked;
};

std::vector<RecordForm> record_forms() {
    return {
        {"work order", "/api/work-orders", order_json(kFirst, "Freins avant"), order_json(kSecond, "Pneus hiver"),
         "Ordre de travail « Freins avant »", "Pneus hiver", [](std::optional<Uuid> i) { return Message{SelectWorkOrder{i}}; },
         [](const Uuid& i) { return Message{DeleteWorkOrder{i}}; },
         [](const char* t) { return Message{WorkOrderFieldChanged{"notes", t}}; }, SaveWorkOrder{},
         [](const App& a) { return a.work_order_form.get("notes"); },
         [](const App& a) { return a.work_order_form.edited.edited("notes"); }},
        {"maintenance plan", "/api/maintenance-plans", plan_json(kFirst, "Vidange"), plan_json(kSecond, "Courroie"),
         "Plan d'entretien « Vidange »", "Courroie", [](std::optional<Uuid> i) { return Message{SelectMaintenancePlan{i}}; },
         [](const Uuid& i) { return Message{DeleteMaintenancePlan{i}}; },
         [](const char* t) { return Message{MaintenancePlanFieldChanged{"notes", t}}; }, SaveMaintenancePlan{},
         [](const App& a) { return a.maintenance_plan_form.notes; },
         [](const App& a) { return a.maintenance_plan_form.edited.edited("notes"); }},
        {"part", "/api/parts", part_json(kFirst, "Filtre à huile"), part_json(kSecond, "Plaquettes"),
         "Pièce « Filtre à huile »", "Plaquettes", [](std::optional<Uuid> i) { return Message{SelectPart{i}}; },
         [](const Uuid& i) { return Message{DeletePart{i}}; },
         [](const char* t) { return Message{PartFieldChanged{"location", t}}; }, SavePart{},
         [](const App& a) { return a.part_form.location; },
         [](const App& a) { return a.part_form.edited.edited("location"); }},
    };
}

enum class Move { Stayed, SelectedOther, Deleted };

// Save record 1 with the reply held, maybe move on (record 2, or record 1 deleted), type there,
// then the refusal: one error, naming record 1 only once its form holds something else.
TEST(WorkshopRefusals, ALateRefusalNamesTheRecordItWasFor) {
    // Three forms by three moves give nine runs, each with its own rig, so no toast, route or
    // typed text passes from one to the next.
    for (const RecordForm& f : record_forms())
        for (const Move move : {Move::Stayed, Move::SelectedOther, Move::Deleted}) {
            const bool moved = move != Move::Stayed;
            SCOPED_TRACE(std::string(f.name) + (move == Move::Stayed          ? ", stayed"
                                                : move == Move::SelectedOther ? ", other record selected"
                                                                              : ", record deleted"));
            Rig h;
            h.load(f.path, "[" + f.first + "," + f.second + "]");
            h.server.on("PUT", std::string(f.path) + "/" + ids(kFirst), Reply::json(409, R"({"detail":"Refusé"})"));
            // Routed in every run, though only the Deleted one sends it. The deletion is answered
            // at once while the save is still held.
            h.server.on("DELETE", std::string(f.path) + "/" + ids(kFirst), Reply::empty(204));
            h.send(f.select(id(kFirst)));
            h.send(f.edit("A"));
            // Calling update directly hands back the save's task instead of running it, so the
            // steps up to drive happen before the form learns of the refusal.
            Task held = h.app.update(Message(f.save));
            ASSERT_FALSE(held.is_none());
            if (move == Move::SelectedOther) h.send(f.select(id(kSecond)));
            if (move == Move::Deleted) h.send(f.remove(id(kFirst)));
            // A different text from the "A" that was saved, so the check on the typed text can
            // tell whether the late refusal disturbed what the form holds now.
            if (moved) h.send(f.edit("C"));
            // Drops what the earlier steps raised, so the single error counted below can only come
            // from the held save.
            h.app.toasts.clear();
            h.drive(std::move(held));

            const std::vector<Toast> errors = h.errors();
            ASSERT_EQ(errors.size(), 1u);
            const std::string& text = errors[0].text;
            EXPECT_NE(text.find("Refusé"), std::string::npos) << text;
            // rfind from position 0 can match only at the start, so this is a prefix test, and
            // comparing it with moved checks both directions. After a move the text must begin
            // "Pièce « Filtre à huile » : " for the part; when the user stayed it must not.
            EXPECT_EQ(text.rfind(std::string(f.first_named) + " : ", 0) == 0, moved) << text;
            // Checked in every run, and it matters most after SelectedOther, when the second
            // record is the one in the form as the refusal arrives.
            EXPECT_EQ(text.find(f.second_name), std::string::npos) << text;
            EXPECT_EQ(f.typed(h.app), moved ? "C" : "A");
            // A refusal settles nothing: the "A" that was sent is still an unsaved edit if the
            // user stayed, and so is the "C" typed after moving.
            EXPECT_TRUE(f.marked(h.app));
        }
}

// A record not created yet is named by what was typed, else as a new one.
TEST(WorkshopRefusals, ALateRefusalOfANewRecordNamesItByItsTypedName) {
    // Each case opens a blank form, types into it, holds the save, then selects a listed record of
    // the same form. By the time the refusal arrives the typed name is no longer in the form.
    struct Case {
        const char* name;
        const char* path;
        std::string listed;  ///< the record selected after the save
        Message open;
        std::vector<Message> typing;
        Message save;
        Message elsewhere;
        // The whole expected start of the error, here with its " : " separator included.
        const char* named;
    };
    // Orders and plans come in pairs. With only notes typed there is no name to quote, so the
    // generic wording is expected; with a title or name typed, that text is quoted. The part has
    // just the named case.
    const std::vector<Case> cases = {
        {"work order, untitled", "/api/work-orders", order_json(kFirst, "Freins avant"), SelectWorkOrder{},
         {WorkOrderFieldChanged{"notes", "Bruit"}}, SaveWorkOrder{}, SelectWorkOrder{id(kFirst)}, "Nouvel ordre de travail : "},
        {"work order, titled", "/api/work-orders", order_json(kFirst, "Freins avant"), SelectWorkOrder{},
         {WorkOrderFieldChanged{"title", "Embrayage"}}, SaveWorkOrder{}, SelectWorkOrder{id(kFirst)},
         "Ordre de travail « Embrayage » : "},
        {"maintenance plan, unnamed", "/api/maintenance-plans", plan_json(kFirst, "Vidange"), SelectMaintenancePlan{},
         {MaintenancePlanFieldChanged{"notes", "Tous les ans"}}, SaveMaintenancePlan{}, SelectMaintenancePlan{id(kFirst)},
         "Nouveau plan d'entretien : "},
        {"maintenance plan, named", "/api/maintenance-plans", plan_json(kFirst, "Vidange"), SelectMaintenancePlan{},
         {MaintenancePlanFieldChanged{"name", "Contrôle technique"}}, SaveMaintenancePlan{},
         SelectMaintenancePlan{id(kFirst)}, "Plan d'entretien « Contrôle technique » : "},
        {"part", "/api/parts", part_json(kFirst, "Filtre à huile"), SelectPart{}, {PartFieldChanged{"name", "Courroie"}},
         SavePart{}, SelectPart{id(kFirst)}, "Pièce « Courroie » : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig h;
        h.load(c.path, "[" + c.listed + "]");
        // A record without an id is created by POST on the list's own path, unlike the PUT on a
        // record's path in the test above.
        h.server.on("POST", c.path, Reply::json(409, R"({"detail":"Refusé"})"));
        h.send(Message(c.open));
        for (const Message& m : c.typing) h.send(Message(m));
        Task held = h.app.update(Message(c.save));
        ASSERT_FALSE(held.is_none());
        // This replaces the new record in the form before the answer, which is what makes the
        // refusal a late one that has to say what it was for.
        h.send(Message(c.elsewhere));
        h.app.toasts.clear();
        h.drive(std::move(held));

        const std::vector<Toast> errors = h.errors();
        ASSERT_EQ(errors.size(), 1u);
        // rfind gives 0 when the text starts with the expected words and npos otherwise, so "Pièce
        // « Courroie » : " must open the message, with the server's own detail checked separately.
        EXPECT_EQ(errors[0].text.rfind(c.named, 0), 0u) << errors[0].text;
        EXPECT_NE(errors[0].text.find("Refusé"), std::string::npos) << errors[0].text;
    }
}

}  // namespace refusals
}  // namespace
}  // namespace melvora::app
