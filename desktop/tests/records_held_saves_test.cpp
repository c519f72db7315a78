// Establishments, vehicle categories and the pay rules through a save whose reply is held: what
// was typed meanwhile, or on another record, stays; a reload beside the form brings another
// user's change into the save.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/message/payroll.hpp"
#include "app/message/settings.hpp"
#include "app/state/settings_state.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace records_held_saves {

using testing::Reply;

// Drives the settings forms and the pay rules against a fake server and checks two things about a
// save: which edits its answer settles, and what its PUT body carries. Tables of closures and
// messages let one test body cover both record lists, while PayRulesRig loads a screen that has no
// record to select. Order matters in the held cases: update() returns the save's task undriven,
// later edits go in through send(), and the answer reaches the app when drive() runs that task.
// Body checks take a mark() just before the save and read writes() from it, which keeps earlier
// traffic out.
constexpr const char* kFirst = "0190a1b2-c3d4-7e5f-8a9b-00000000002a";
constexpr const char* kSecond = "0190a1b2-c3d4-7e5f-8a9b-00000000002b";

// Dereferences the parse result unchecked, so the text must be a valid UUID, as both constants
// above are.
Uuid uuid(const char* text) { return *Uuid::parse(text); }

// The phone is the one field left open besides the id: it plays the value another user changes.
// Both are pasted into the JSON unescaped, so a quote or backslash in them would break the body.
std::string establishment_json(const char* id, const std::string& phone = "04 75 00 00 00") {
    return R"({"id":")" + std::string(id) + R"(","name":"Dépôt Nord","city":"Privas","phone":")" + phone +
           R"(","siret":"123","transportLicence":"L-7"})";
}
// The price is pasted without quotes and must be a valid JSON number: "1.5" becomes
// "pricePerKm":1.5, the fragment looked for in the sent body further down.
std::string category_json(const char* id, const std::string& price_km = "1.25") {
    return R"({"id":")" + std::string(id) + R"(","code":"MIDI","name":"Midibus","seats":33,"lengthMeters":9.5,)"
           R"("pricePerKm":)" + price_km + R"(,"pricePerHour":45.5,"minimumPrice":120})";
}

/// One settings form over a list of records.
struct ListedForm {
    const char* name;
    const char* path;
    // JSON of one record under the given id, used both as an entry of the listed array and as the
    // body of an accepted PUT.
    std::function<std::string(const char* id)> record;
    std::function<Message(const Uuid&)> select;
    std::function<Message(const char* key, const char* text)> edit;
    Message save;
    // Key of the field typed before the save, so part of what is sent; `b` is typed while the
    // answer is held.
    const char* a;
    const char* b;
    // Returns a reference into the App's form, which is why the lambdas spell out their return
    // type: a deduced one would copy.
    std::function<const EditedFields&(const App&)> edited;
    // Understands the keys `a` and `b` of its own row; another key would silently read the second
    // field.
    std::function<std::string(const App&, const char* key)> text;
};

std::vector<ListedForm> listed_forms() {
    return {
        {"establishment", "/api/establishments", [](const char* id) { return establishment_json(id); },
         [](const Uuid& i) { return Message{SelectEstablishment{i}}; },
         [](const char* k, const char* t) { return Message{EstablishmentFieldChanged{k, t}}; }, SaveEstablishment{},
         "name", "city", [](const App& a) -> const EditedFields& { return a.establishment_form.edited; },
         [](const App& a, const char* k) { return std::string(k) == "name" ? a.establishment_form.name : a.establishment_form.city; }},
        {"vehicle category", "/api/vehicle-categories", [](const char* id) { return category_json(id); },
         [](const Uuid& i) { return Message{SelectVehicleCategory{i}}; },
         [](const char* k, const char* t) { return Message{VehicleCategoryFieldChanged{k, t}}; }, SaveVehicleCategory{},
         "name", "code", [](const App& a) -> const EditedFields& { return a.vehicle_category_form.edited; },
         [](const App& a, const char* k) {
             return std::string(k) == "name" ? a.vehicle_category_form.name : a.vehicle_category_form.code;
         }},
    };
}

// Edit A, save with the reply held, edit B (or move to the second record and edit there), then
// the answer: an acceptance settles A only, a refusal nothing; one toast either way.
TEST(SettingsRecordForms, ASaveSettlesWhatItSentOnTheRecordItWasSentFor) {
    // Two forms, two answers and two positions of the user give eight runs, each on a fresh
    // harness so that no edit or toast leaks into the next.
    for (const ListedForm& f : listed_forms())
        for (const bool accepted : {true, false})
            for (const bool moved_on : {false, true}) {
                SCOPED_TRACE(std::string(f.name) + (accepted ? ", accepted" : ", refused") + (moved_on ? ", moved on" : ""));
                test::SettingsHarness h;
                h.serve(f.path, "[" + f.record(kFirst) + "," + f.record(kSecond) + "]");
                // The acceptance returns the record as first listed, without the typed "A", so the
                // test does not check A's text after an accepted save.
                h.server.on("PUT", std::string(f.path) + "/" + kFirst,
                            accepted ? Reply::json(200, f.record(kFirst)) : Reply::json(409, R"({"detail":"Refusé"})"));
                h.send(f.select(uuid(kFirst)));
                h.send(f.edit(f.a, "A"));
                // The task is kept instead of driven: the app considers the save begun, but its
                // answer has not been handled yet.
                Task held = h.app.update(Message(f.save));
                // An empty task would mean that nothing was being saved, and the checks below
                // would then say nothing about an answer.
                ASSERT_FALSE(held.is_none());
                h.send(f.edit(f.b, "B"));
                if (moved_on) {
                    h.send(f.select(uuid(kSecond)));
                    // Typed under the same key as the saved edit on purpose: an answer matched by
                    // key alone, without the record, would settle this one too.
                    h.send(f.edit(f.a, "C"));
                }
                // Leaves the answer's own toast as the one that can be counted below.
                h.app.toasts.clear();
                h.drive(std::move(held));

                ASSERT_EQ(h.app.toasts.size(), 1u);
                EXPECT_EQ(h.app.toasts[0].kind, accepted ? ToastKind::Success : ToastKind::Error) << h.app.toasts[0].text;
                // Read after the answer; once moved on, the form is the second record's.
                const EditedFields& edited = f.edited(h.app);
                if (moved_on) {
                    EXPECT_TRUE(edited.edited(f.a));
                    EXPECT_EQ(f.text(h.app, f.a), "C");
                } else {
                    // Accepted, A is no longer an edit; refused, it still is, so that a later save
                    // can send it again.
                    EXPECT_EQ(edited.edited(f.a), !accepted);
                    EXPECT_TRUE(edited.edited(f.b));
                    EXPECT_EQ(f.text(h.app, f.b), "B");
                    if (!accepted) {
                        EXPECT_EQ(f.text(h.app, f.a), "A");
                    }
                }
            }
}

TEST(SettingsRecordForms, ASaveBesideAReloadedListCarriesAnotherUsersChange) {
    struct Case {
        const char* name;
        const char* path;
        std::string first;
        std::string changed;  ///< the same record after another user's save
        Message select;
        Message edit;
        Message save;
        // Fragments the single PUT body must contain: the field typed here, then the field the
        // other user changed.
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"establishment", "/api/establishments", establishment_json(kFirst), establishment_json(kFirst, "04 75 11 11 11"),
         SelectEstablishment{uuid(kFirst)}, EstablishmentFieldChanged{"city", "Aubenas"}, SaveEstablishment{},
         {R"("city":"Aubenas")", R"("phone":"04 75 11 11 11")"}},
        {"vehicle category", "/api/vehicle-categories", category_json(kFirst), category_json(kFirst, "1.5"),
         SelectVehicleCategory{uuid(kFirst)}, VehicleCategoryFieldChanged{"name", "Midibus 33"}, SaveVehicleCategory{},
         {R"("name":"Midibus 33")", R"("pricePerKm":1.5)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SettingsHarness h;
        h.serve(c.path, "[" + c.first + "]");
        h.send(Message(c.select));
        h.send(Message(c.edit));
        // The same record now carries the other user's value while the form still has its unsaved
        // edit.
        h.serve(c.path, "[" + c.changed + "]");
        h.server.on("PUT", std::string(c.path) + "/" + kFirst, Reply::json(200, c.changed));
        const std::size_t from = h.mark();
        h.send(Message(c.save));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        // For the establishment, the body must pair the typed city "Aubenas" with the phone "04 75
        // 11 11 11". A body built from the record as it was when selected would carry "04 75 00 00
        // 00" and fail.
        for (const std::string& e : c.expected) EXPECT_NE(sent[0].body.find(e), std::string::npos) << e << "\n" << sent[0].body;
    }
}

// The pay rules screen loaded from the fake server.
struct PayRulesRig : test::LoggedInHarness {
    // Kept as a member so that a test can copy what was served and change one value of it.
    AllowanceRulesDto rules;
    LeaveBalancesDto balances;
    PayRulesRig() {
        rules.mealAmount = 8.5;
        rules.amplitudeThreshold = 11 * 3600;
        rules.sundayRate = 25;
        rules.nightRate = 10;
        balances.rules.entitlement = 25;
        // The replies are registered before reload_screen() is driven, because that is when the
        // load asks for them.
        server.on("GET", "/api/payroll", Reply::json(200, json::encode(PayrollDto{})));
        server.on("GET", "/api/payroll/year", Reply::json(200, json::encode(PayrollDto{})));
        server.on("GET", "/api/payroll/leaves", Reply::json(200, json::encode(balances)));
        serve(rules);
        app.enter_screen(Screen::Payroll);
        drive(app.reload_screen());
        app.toasts.clear();
    }
    // Called again, it changes what later reads get; the form follows at the next reload, as the
    // night rate going from 10 to 15 shows below.
    void serve(const AllowanceRulesDto& r) { server.on("GET", "/api/payroll/rules", Reply::json(200, json::encode(r))); }
};

// No record here: edit the meal, save with the reply held, edit the Sunday rate, then the answer.
TEST(PayRules, ASaveSettlesWhatItSent) {
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        PayRulesRig h;
        h.server.on("PUT", "/api/payroll/rules",
                    accepted ? Reply::json(200, "{}") : Reply::json(409, R"({"detail":"Refusé"})"));
        // Accepted in both runs: the refusal comes from the allowance rules alone, and the save
        // must still end in one toast.
        h.server.on("PUT", "/api/payroll/leaves/rules", Reply::json(200, "{}"));
        h.send(PayrollRuleFieldChanged{"meal", "9.75"});
        Task held = h.app.update(SavePayrollRules{});
        ASSERT_FALSE(held.is_none());
        h.send(PayrollRuleFieldChanged{"sunday", "30"});
        if (accepted) {
            // The server now holds the saved meal but still the old Sunday rate of 25, so a read
            // after the acceptance would bring 25 beside the typed "30", which must stay.
            AllowanceRulesDto saved = h.rules;
            saved.mealAmount = 9.75;
            h.serve(saved);
        }
        h.app.toasts.clear();
        h.drive(std::move(held));

        ASSERT_EQ(h.app.toasts.size(), 1u);
        EXPECT_EQ(h.app.toasts[0].kind, accepted ? ToastKind::Success : ToastKind::Error) << h.app.toasts[0].text;
        const PayRulesForm& f = h.app.pay_rules_form;
        // The meal's text is "9.75" either way; the answer decides whether it still counts as an
        // edit.
        EXPECT_EQ(f.edited.edited("meal"), !accepted);
        EXPECT_EQ(f.meal, "9.75");
        EXPECT_TRUE(f.edited.edited("sunday"));
        EXPECT_EQ(f.sunday, "30");
    }
}

TEST(PayRules, ASaveAfterAReloadCarriesAnotherUsersChange) {
    PayRulesRig h;
    h.send(PayrollRuleFieldChanged{"meal", "9.75"});
    AllowanceRulesDto changed = h.rules;
    changed.nightRate = 15;
    h.serve(changed);
    h.drive(h.app.reload_screen());
    // The night rate was not edited, so the reload replaces its text, while the meal typed before
    // it must survive until the save.
    EXPECT_EQ(h.app.pay_rules_form.night, "15");
    h.server.on("PUT", "/api/payroll/rules", Reply::json(200, "{}"));
    h.server.on("PUT", "/api/payroll/leaves/rules", Reply::json(200, "{}"));
    const std::size_t from = h.mark();
    h.send(SavePayrollRules{});
    const auto sent = h.writes(from);
    // Saving the pay rules sends two PUTs, allowance rules first and leave rules second; the
    // bodies checked below are the first one's.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].target, "/api/payroll/rules");
    EXPECT_NE(sent[0].body.find(R"("mealAmount":9.75)"), std::string::npos) << sent[0].body;
    EXPECT_NE(sent[0].body.find(R"("nightRate":15)"), std::string::npos) << sent[0].body;
}

}  // namespace records_held_saves
}  // namespace melvora::app
