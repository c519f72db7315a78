// Pre-payroll CSV and texts, leave balances and the pay and leave rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/message/navigation.hpp"
#include "app/message/payroll.hpp"
#include "app/message/results.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "theme/palette.hpp"
#include "ui/testing/recording_renderer.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/records/payroll_view.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using testing::Reply;

// The id on the leave line built by PayrollHarness::data() and on the first awkward line, so an
// edit addressed to it lands on a loaded line. It stays text because the tests both parse it to a
// Uuid and paste it into expected JSON bodies.
constexpr const char* kDriver = "0190a1b2-0000-7000-8000-0000000000d1";

// Builds a line whose figures are easy to follow through the hour formatting: 27000 s / 3600 gives
// 7.50, 3600 s gives 1.00 and 12.5 prints as 12.50. The driver id is left at its default, so a
// test that needs distinct drivers sets it itself.
PayrollLineDto line(std::string number, std::string driver) {
    PayrollLineDto l;
    l.employeeNumber = std::move(number);
    l.driver = std::move(driver);
    l.daysWorked = 4;
    l.workSeconds = 27000;
    l.overtimeSeconds = 3600;
    l.allowanceAmount = 12.5;
    return l;
}

TEST(PrepayrollCsv, HeaderThenOneLinePerDriverAndQuotedCellsKeepTheColumns) {
    PayrollDto payroll;
    EXPECT_EQ(prepayroll_csv(payroll), "Matricule;Conducteur;Jours;Travail(h);HSup(h);Primes(EUR)\n");
    // The second name holds both the separator and double quotes. Left bare, its semicolon would
    // push every later cell one column to the right, so the cell must come out wrapped in quotes
    // with each inner quote doubled. A plain space, as in the first name, needs no quoting.
    payroll.lines = {line("M-001", "MARTIN Julie"), line("M-002", "DUPONT; Jean \"JJ\"")};
    EXPECT_EQ(prepayroll_csv(payroll),
              "Matricule;Conducteur;Jours;Travail(h);HSup(h);Primes(EUR)\n"
              "M-001;MARTIN Julie;4;7.50;1.00;12.50\n"
              "M-002;\"DUPONT; Jean \"\"JJ\"\"\";4;7.50;1.00;12.50\n");
}

TEST(PrepayrollCsv, ExportNamesTheFileByThePayrollMonth) {
    Harness h;
    PayrollDto payroll;
    payroll.year = 2026;
    payroll.month = 3;
    h.send(ExportPayrollCsv{});  // nothing loaded: nothing written
    EXPECT_TRUE(h.opened.empty());
    h.app.put(h.app.payroll, payroll);
    h.send(ExportPayrollCsv{});
    ASSERT_EQ(h.opened.size(), 1u);
    // Month 3 is padded to two digits. Only the file name is looked for, so whatever precedes it
    // in the opened path does not matter.
    EXPECT_NE(h.opened[0].find("prepaie-2026-03.csv"), std::string::npos) << h.opened[0];
}

TEST(PayrollTexts, MonthCellsAndMealWindows) {
    PayrollLineDto l;
    // Only the holiday part is set, so the cell shows both forms at once: the untouched Sunday
    // part reads "0 min" and the full hour reads "1h".
    l.holidaySeconds = 3600;
    l.meals = 18;
    l.splitDays = 3;
    EXPECT_EQ(views::sunday_holiday_cell(l), "0 min / 1h");
    EXPECT_EQ(views::meals_split_cell(l), "18 / 3");
    AllowanceRulesDto r;
    // The windows are held in seconds since midnight: 11 * 3600 + 1800 = 41400 prints as 11:30,
    // and 21 * 3600 + 1800 = 77400 as 21:30.
    r.lunchStart = 11 * 3600 + 1800;
    r.lunchEnd = 14 * 3600;
    r.dinnerStart = 18 * 3600 + 1800;
    r.dinnerEnd = 21 * 3600 + 1800;
    EXPECT_EQ(views::meal_windows_text(r), "11:30\u201314:00  \u00B7  18:30\u201321:30");
}

// A logged-in app with a fake server. The toasts are cleared after the login, so later checks on
// them see only what the test itself caused. A test loads the screen either with load(), which
// hands over a ready result, or with load_from_server(), which goes through the GET requests and
// so also leaves answers in place for later reloads.
struct PayrollHarness : Harness {
    PayrollHarness() {
        login();
        app.toasts.clear();
    }
    // Static so that a test can encode the same rules and balances as server replies before it has
    // a harness. The amounts are picked for their form texts: 11 * 3600 s shows as "11.0" and 8.5
    // as "8.50". lunchStart is there to prove that a save carries a value no test types.
    static PayrollData data() {
        AllowanceRulesDto rules;
        rules.mealAmount = 8.5;
        rules.amplitudeThreshold = 11 * 3600;
        rules.sundayRate = 25;
        rules.lunchStart = 41400;
        LeaveBalancesDto balances;
        balances.rules.startMonth = 6;
        balances.rules.entitlement = 25;
        LeaveLineDto l;
        l.driverId = *Uuid::parse(kDriver);
        l.driver = "MARTIN Julie";
        l.entitled = 25;
        l.carriedOver = 2.5;
        balances.lines = {l};
        return PayrollData{PayrollDto{}, PayrollDto{}, balances, rules};
    }
    void load() { send(PayrollRulesLoaded{data()}); }
    /// The payroll screen loaded from the fake server, whose rules and balances answer `rules`
    /// and `leaves`.
    void load_from_server(Reply rules, Reply leaves) {
        // The four GET answers have to be registered before the reload below asks for them. Month
        // and year payrolls are empty because these tests look only at the rules and the balances.
        server.on("GET", "/api/payroll", Reply::json(200, json::encode(PayrollDto{})));
        server.on("GET", "/api/payroll/year", Reply::json(200, json::encode(PayrollDto{})));
        server.on("GET", "/api/payroll/rules", std::move(rules));
        server.on("GET", "/api/payroll/leaves", std::move(leaves));
        // reload_screen() takes no argument and goes by the current screen, so the payroll screen
        // is entered first.
        app.enter_screen(Screen::Payroll);
        drive(app.reload_screen());
    }
    // Returns copies of the PUT requests in the order they were sent, counted from the start of
    // the harness. The list is not reset between saves: after two saves of the rules, indexes 0
    // and 1 belong to the first save and 2 and 3 to the second.
    std::vector<testing::RecordedRequest> puts() const {
        std::vector<testing::RecordedRequest> out;
        for (auto& r : server.requests())
            if (r.method == "PUT") out.push_back(r);
        return out;
    }
};

TEST(PayRules, LoadedRulesFillTheFormAndTheSaveKeepsUnreadableTextsAtTheirValue) {
    PayrollHarness h;
    h.send(SavePayrollRules{});  // nothing loaded yet
    EXPECT_TRUE(h.puts().empty());
    h.load();
    // Loading turns the numbers into editable texts, each in its field's own format: two decimals
    // for the amount, hours for the threshold (39600 s / 3600 = 11.0) and one decimal for the
    // days.
    EXPECT_EQ(h.app.pay_rules_form.meal, "8.50");
    EXPECT_EQ(h.app.pay_rules_form.amp_h, "11.0");
    EXPECT_EQ(h.app.pay_rules_form.leave_entitlement, "25.0");
    h.server.on("PUT", "/api/payroll/rules", Reply::json(200, "{}"));
    h.server.on("PUT", "/api/payroll/leaves/rules", Reply::json(200, "{}"));
    // A percentage is read as a whole number, so a word cannot be parsed. The refusal covers the
    // entire save, and the toast quotes the field's caption together with the kind of number
    // expected.
    h.send(PayrollRuleFieldChanged{"sunday", "beaucoup"});
    h.send(SavePayrollRules{});  // unreadable: a warning and nothing sent
    EXPECT_TRUE(h.puts().empty());
    EXPECT_EQ(h.app.toasts.back().text,
              "Valeur illisible, règles non enregistrées : « Majoration dimanche (%) » (nombre entier attendu)");
    // The text stays as typed, so the user can correct it in place.
    EXPECT_EQ(h.app.pay_rules_form.sunday, "beaucoup");
    h.send(PayrollRuleFieldChanged{"sunday", "25"});
    // Both decimal marks are read: "9,75" becomes 9.75 here, and "10.5" hours below becomes 10.5 *
    // 3600 = 37800 seconds in the body.
    h.send(PayrollRuleFieldChanged{"meal", "9,75"});
    h.send(PayrollRuleFieldChanged{"amp_h", "10.5"});
    h.send(SetLeaveCountSaturdays{true});
    h.send(SavePayrollRules{});
    auto sent = h.puts();
    // One save makes two requests, in a fixed order: the allowances first, then the leave rules.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].target, "/api/payroll/rules");
    EXPECT_NE(sent[0].body.find(R"("mealAmount":9.75)"), std::string::npos) << sent[0].body;
    EXPECT_NE(sent[0].body.find(R"("sundayRate":25)"), std::string::npos) << sent[0].body;
    EXPECT_NE(sent[0].body.find(R"("amplitudeThreshold":37800)"), std::string::npos) << sent[0].body;
    // lunchStart was not edited. It reaches the body because the save starts from the loaded rules
    // and writes the form's values over them; a body built from the form alone would lose it.
    EXPECT_NE(sent[0].body.find(R"("lunchStart":41400)"), std::string::npos);
    EXPECT_EQ(sent[1].target, "/api/payroll/leaves/rules");
    EXPECT_NE(sent[1].body.find(R"("countSaturdays":true)"), std::string::npos) << sent[1].body;
    EXPECT_TRUE(std::any_of(h.app.toasts.begin(), h.app.toasts.end(),
                            [](const Toast& t) { return t.text == "Règles de primes et de congés enregistrées"; }));
}

// The allowances saved, then the leave rules refused: a write done in part. The allowances are
// held as saved when the refusal lands, the leave rules as loaded, the refusal names the leave
// rules, and the screen is read again.
TEST(PayRules, LeaveRulesRefusedAfterTheAllowancesKeepTheAllowancesSaved) {
    PayrollHarness h;
    // Loaded through the server, not with load(), because the refusal starts a new read and the
    // GET answers must already be there.
    h.load_from_server(Reply::json(200, json::encode(*PayrollHarness::data().allowance_rules)),
                       Reply::json(200, json::encode(*PayrollHarness::data().leave_balances)));
    h.app.toasts.clear();
    h.server.on("PUT", "/api/payroll/rules", Reply::json(200, "{}"));
    h.server.on("PUT", "/api/payroll/leaves/rules", Reply::json(500, R"({"message":"Refusé"})"));
    h.send(PayrollRuleFieldChanged{"meal", "9,75"});
    h.send(SetLeaveCountSaturdays{true});
    // held() runs the save and returns its reply without handing it to the app. Both PUTs have
    // gone by then, yet they come back as one message, so a partial success is settled in a single
    // step.
    std::vector<Message> replies = h.held(h.app.update(SavePayrollRules{}));
    ASSERT_EQ(h.puts().size(), 2u);
    ASSERT_EQ(replies.size(), 1u);
    // The first load already asked for the rules. This count marks where the search for the new
    // GET begins, so the earlier one cannot satisfy it.
    const std::size_t before_read = h.server.requests().size();
    // deliver() applies the reply and returns the follow-up read without running it. The server
    // still answers GET with the old 8.5, so running the read here would overwrite the 9.75
    // checked below.
    Task read = h.deliver(std::move(replies[0]));
    ASSERT_TRUE(h.app.allowance_rules);
    EXPECT_EQ(h.app.allowance_rules->mealAmount, 9.75);
    ASSERT_TRUE(h.app.read(h.app.leave_balances));
    EXPECT_FALSE(h.app.read(h.app.leave_balances)->rules.countSaturdays);
    const auto errors = h.toasts_of({ToastKind::Error});
    ASSERT_EQ(errors.size(), 1u);
    // The toast names the half that was refused and counts what got through before it: the
    // allowances, 1 write out of 2.
    EXPECT_EQ(errors[0].text, "Règles de congés : Erreur serveur (500 Internal Server Error). "
                              "Enregistré(s) avant ce refus : 1 sur 2.");
    h.drive(std::move(read));
    const auto after = h.server.requests();
    EXPECT_TRUE(std::any_of(after.begin() + static_cast<std::ptrdiff_t>(before_read), after.end(),
                            [](const auto& r) { return r.method == "GET" && r.path == "/api/payroll/rules"; }));
}

TEST(PayRules, AFailedLoadLeavesNothingToSave) {
    PayrollHarness h;
    // Here the load fails as a whole, with no PayrollData at all. No rules are held to build a
    // body from, so the save must send nothing.
    h.send(PayrollRulesLoaded{failure(api::ApiError::of(api::ApiError::Server, "Calcul impossible"))});
    h.send(SavePayrollRules{});
    EXPECT_TRUE(h.puts().empty());
}

TEST(LeaveBalances, EditedLinesOnlyAndNothingToSaveIsSaid) {
    PayrollHarness h;
    h.load();
    // Fixes the year at 2026 and keeps the month, because the year ends up in the address of the
    // save checked below.
    h.app.enter_month(2026, h.app.period_month);
    h.send(SaveLeaveBalances{});
    EXPECT_TRUE(h.puts().empty());
    ASSERT_FALSE(h.app.toasts.empty());
    EXPECT_EQ(h.app.toasts.back().text, "Aucune modification à enregistrer.");
    // The flag picks the column: false is the entitlement, true the carry-over. The first edit of
    // a line creates an entry for the driver and fills the other column from the loaded line, here
    // 2.5, so the row can be sent complete.
    h.send(LeaveBalanceChanged{"27", *Uuid::parse(kDriver), false});
    EXPECT_EQ(h.app.read(h.app.leave_balance_edits).begin()->second.carried_over, "2.5");
    h.server.on("PUT", "/api/payroll/leaves", Reply::json(200, R"({"year":2026,"rules":{"startMonth":6,"entitlement":25,"countSaturdays":false},"lines":[]})"));
    h.send(SaveLeaveBalances{});
    auto sent = h.puts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/api/payroll/leaves?year=2026");
    // The body is a bare array with one row per edited line. Both columns are sent as numbers even
    // though only the entitlement was typed: "27" goes as 27.0 and the carry-over as loaded.
    EXPECT_EQ(sent[0].body, std::string(R"([{"driverId":")") + kDriver + R"(","entitled":27.0,"carriedOver":2.5}])");
    EXPECT_TRUE(h.app.read(h.app.leave_balance_edits).empty());
}

TEST(LeaveBalances, BalancesTypedForOneYearAreNotSavedIntoAnother) {
    // Back from January to December, then forward again: each move changes the year.
    for (const Message& move : {Message{PreviousMonth{}}, Message{NextMonth{}}}) {
        PayrollHarness h;
        // The starting month makes a single step cross the year: January 2026 goes back to
        // December 2025, and December 2026 goes on to January 2027.
        h.app.enter_month(2026, move.is<PreviousMonth>() ? 1 : 12);
        h.load();
        h.send(LeaveBalanceChanged{"27", *Uuid::parse(kDriver), false});
        ASSERT_EQ(h.app.read(h.app.leave_balance_edits).size(), 1u);
        h.server.on("PUT", "/api/payroll/leaves", Reply::json(200, "{}"));
        h.send(move);
        // The typed balances and the loaded ones both go with the year. An edit that survived
        // would be sent under the new year's address, because the save takes the year from the
        // current period.
        EXPECT_TRUE(h.app.read(h.app.leave_balance_edits).empty());
        EXPECT_FALSE(h.app.read(h.app.leave_balances)) << "the other year's balances are not shown";
        h.send(SaveLeaveBalances{});
        EXPECT_TRUE(h.puts().empty());
    }
}

TEST(PayRules, APartThatFailedToLoadLeavesNothingToSaveAndSaysWhy) {
    const std::string rules_json = json::encode(*PayrollHarness::data().allowance_rules);
    const std::string leaves_json = json::encode(*PayrollHarness::data().leave_balances);
    // Each case fails one part of the load and lets the other through, to show that the two are
    // kept apart on loading but needed together on saving.
    struct Case {
        const char* name;
        bool rules_ok;
        bool leaves_ok;
        const char* says;
    };
    const Case cases[] = {
        {"rules failed", false, true, "Règles de primes non chargées : rechargez l'écran avant d'enregistrer."},
        {"balances failed", true, false,
         "Soldes de congés non chargés : leurs règles ne peuvent pas être enregistrées. Rechargez l'écran."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PayrollHarness h;
        h.load_from_server(c.rules_ok ? Reply::json(200, rules_json) : Reply::json(500, R"({"message":"Règles indisponibles"})"),
                           c.leaves_ok ? Reply::json(200, leaves_json) : Reply::json(500, R"({"message":"Soldes indisponibles"})"));
        // The failed part is not replaced by zeros and its error is shown.
        EXPECT_EQ(h.app.allowance_rules.has_value(), c.rules_ok);
        EXPECT_EQ(h.app.read(h.app.leave_balances).has_value(), c.leaves_ok);
        EXPECT_TRUE(std::any_of(h.app.toasts.begin(), h.app.toasts.end(),
                                [](const Toast& t) { return t.kind == ToastKind::Error; }));
        if (c.rules_ok) {
            // The part that did arrive still fills its fields, even though the save is refused
            // below.
            EXPECT_EQ(h.app.pay_rules_form.meal, "8.50");
        }
        h.send(SavePayrollRules{});
        // Nothing is sent for the loaded half either. A save writes allowances and leave rules
        // together, so one missing half blocks both, and the toast says which one to reload.
        EXPECT_TRUE(h.puts().empty());
        EXPECT_EQ(h.app.toasts.back().text, c.says);
    }
}

TEST(LeaveBalances, EditsStayUntilASaveSucceedsAndUnreadableTextSendsNothing) {
    PayrollHarness h;
    h.load_from_server(Reply::json(200, json::encode(*PayrollHarness::data().allowance_rules)),
                       Reply::json(200, json::encode(*PayrollHarness::data().leave_balances)));
    h.app.toasts.clear();
    const Uuid driver = *Uuid::parse(kDriver);
    // The third argument is true, so the text goes to the carry-over. The toast names the column
    // and the driver, since every line has a field with the same caption.
    h.send(LeaveBalanceChanged{"deux", driver, true});
    h.send(SaveLeaveBalances{});
    EXPECT_TRUE(h.puts().empty());
    EXPECT_EQ(h.app.toasts.back().text,
              "Valeur illisible, soldes non enregistrés : « Report (j) de MARTIN Julie » (nombre attendu)");
    h.send(LeaveBalanceChanged{"3,5", driver, true});
    h.server.on("PUT", "/api/payroll/leaves", Reply::json(422, R"({"message":"Solde refusé"})"));
    h.send(SaveLeaveBalances{});
    ASSERT_EQ(h.puts().size(), 1u);
    // The typed "3,5" goes out as 3.5 beside the loaded entitlement of 25.0.
    EXPECT_EQ(h.puts()[0].body, std::string(R"([{"driverId":")") + kDriver + R"(","entitled":25.0,"carriedOver":3.5}])");
    ASSERT_EQ(h.app.read(h.app.leave_balance_edits).size(), 1u);  // refused: what was typed stays
    // The entry keeps the raw text with its comma. Reformatting it to "3.5" on a refusal would
    // change what the user is still editing.
    EXPECT_EQ(h.app.read(h.app.leave_balance_edits).begin()->second.carried_over, "3,5");
    // A reload (another client's change) keeps them too.
    h.drive(h.app.reload_screen());
    EXPECT_EQ(h.app.read(h.app.leave_balance_edits).size(), 1u);
    // Registering the same method and path again replaces the 422 answer, so the next save of the
    // same edit is accepted. The count of two PUTs below includes the refused one.
    h.server.on("PUT", "/api/payroll/leaves", Reply::json(200, json::encode(*PayrollHarness::data().leave_balances)));
    h.send(SaveLeaveBalances{});
    EXPECT_EQ(h.puts().size(), 2u);
    EXPECT_TRUE(h.app.read(h.app.leave_balance_edits).empty());
}

// An accepted balance save is the line as loaded until the reload lands: the table shows it,
// and a later edit of the same line sends it beside the new value.
TEST(LeaveBalances, AnAcceptedLineIsTheBaseOfTheNextSave) {
    PayrollHarness h;
    h.load_from_server(Reply::json(200, json::encode(*PayrollHarness::data().allowance_rules)),
                       Reply::json(200, json::encode(*PayrollHarness::data().leave_balances)));
    // The reply repeats the line as first loaded, with an entitlement of 25. The 27.0 expected
    // below therefore shows that the app keeps the values it sent, not those in the reply.
    h.server.on("PUT", "/api/payroll/leaves", Reply::json(200, json::encode(*PayrollHarness::data().leave_balances)));
    const Uuid driver = *Uuid::parse(kDriver);
    h.send(LeaveBalanceChanged{"27", driver, false});
    // The reply handed over, the reload it starts held.
    h.runtime.run(h.app.update(SaveLeaveBalances{}));
    std::vector<Task> held;
    // update() returns the reload as a task, and it is stored here instead of being run. If it
    // ran, the GET answer would bring back 25 and hide the state between the accepted save and its
    // reload.
    for (auto& any : h.runtime.take_finished()) held.push_back(h.app.update(any.take<Message>()));
    ASSERT_TRUE(h.app.read(h.app.leave_balances));
    EXPECT_EQ(h.app.read(h.app.leave_balances)->lines.at(0).entitled, 27.0);
    h.send(LeaveBalanceChanged{"3", driver, true});
    h.send(SaveLeaveBalances{});
    ASSERT_EQ(h.puts().size(), 2u);
    // The second save types only the carry-over, yet it must send 27.0. A row built on the line as
    // first loaded would send 25.0 and undo the save just accepted.
    EXPECT_EQ(h.puts()[1].body, std::string(R"([{"driverId":")") + kDriver + R"(","entitled":27.0,"carriedOver":3.0}])");
}

// The same for the pay rules: a second save before the reload carries the first one's values.
TEST(PayRules, AnAcceptedSaveIsTheBaseOfTheNextSave) {
    PayrollHarness h;
    h.load_from_server(Reply::json(200, json::encode(*PayrollHarness::data().allowance_rules)),
                       Reply::json(200, json::encode(*PayrollHarness::data().leave_balances)));
    h.server.on("PUT", "/api/payroll/rules", Reply::json(200, "{}"));
    h.server.on("PUT", "/api/payroll/leaves/rules", Reply::json(200, "{}"));
    h.send(PayrollRuleFieldChanged{"meal", "9,75"});
    h.send(SetLeaveCountSaturdays{true});
    // The reply handed over, the reload it starts held.
    h.runtime.run(h.app.update(SavePayrollRules{}));
    std::vector<Task> held;
    // As with the balances, the returned reload is kept unrun, because its GET answer still holds
    // the old meal amount of 8.5.
    for (auto& any : h.runtime.take_finished()) held.push_back(h.app.update(any.take<Message>()));
    // A different field from the first save's, so the second body can show both the new rate and
    // the earlier amount.
    h.send(PayrollRuleFieldChanged{"sunday", "30"});
    h.send(SavePayrollRules{});
    const auto sent = h.puts();
    // Two saves of two requests each. Indexes 2 and 3 are the second save's allowances and leave
    // rules.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_NE(sent[2].body.find(R"("mealAmount":9.75)"), std::string::npos) << sent[2].body;
    EXPECT_NE(sent[2].body.find(R"("sundayRate":30)"), std::string::npos) << sent[2].body;
    EXPECT_NE(sent[3].body.find(R"("countSaturdays":true)"), std::string::npos) << sent[3].body;
}

// Awkward values: cents, binary fractions, a 32-bit rate, a threshold with seconds.
constexpr const char* kOtherDriver = "0190a1b2-0000-7000-8000-0000000000d2";

AllowanceRulesDto awkward_allowance_rules() {
    AllowanceRulesDto r;
    // The four window bounds each lie one second off a round minute: 41399 is 11:29:59 and 50401
    // is 14:00:01. The rounding to minutes done for display must not find its way into a saved
    // body.
    r.lunchStart = 41399;
    r.lunchEnd = 50401;
    r.dinnerStart = 66601;
    r.dinnerEnd = 77399;
    r.mealAmount = 12345.67;
    // In binary floating point this sum is not 0.3. It takes 17 significant digits,
    // 0.30000000000000004, to read back as the same value.
    r.splitAmount = 0.1 + 0.2;
    r.amplitudeThreshold = 40271;  // 11 h 11 min 11 s
    r.amplitudeRate = 2147483647;
    r.sundayRate = -25;
    r.holidayRate = 100;
    r.nightRate = 15;
    // The two equipped and unequipped split rates have no text in kPayRuleTexts, so they reach a
    // saved body only if the save starts from the loaded rules.
    r.equippedSplitRate = 7;
    r.unequippedSplitRate = 13;
    return r;
}

LeaveBalancesDto awkward_leave_balances() {
    LeaveBalancesDto b;
    b.rules.startMonth = 9;
    // 22.333..., which no fixed number of decimals holds exactly; shown with one decimal it would
    // come back as 22.3.
    b.rules.entitlement = 67.0 / 3;
    b.rules.countSaturdays = true;
    LeaveLineDto first, second;
    first.driverId = *Uuid::parse(kDriver);
    first.driver = "MARTIN Julie";
    first.entitled = 67.0 / 3;
    first.carriedOver = 1234567.891;
    second.driverId = *Uuid::parse(kOtherDriver);
    second.driver = "DUPONT Jean";
    second.entitled = 30.125;
    second.carriedOver = 0.1 + 0.2;
    // The order matters: the table and the saved rows follow it, whatever the order of the edits.
    b.lines = {first, second};
    return b;
}

/// The payroll screen loaded from the fake server with the awkward rules and balances.
struct AwkwardPayroll : PayrollHarness {
    // The optional argument lets a test load other balances. The same value answers the PUT, and
    // every write is accepted, so a test that needs a refusal or a different answer has to
    // register it afterwards.
    explicit AwkwardPayroll(const LeaveBalancesDto& balances = awkward_leave_balances()) {
        load_from_server(Reply::json(200, json::encode(awkward_allowance_rules())), Reply::json(200, json::encode(balances)));
        app.enter_month(2026, app.period_month);
        app.toasts.clear();
        server.on("PUT", "/api/payroll/rules", Reply::json(200, "{}"));
        server.on("PUT", "/api/payroll/leaves/rules", Reply::json(200, "{}"));
        server.on("PUT", "/api/payroll/leaves", Reply::json(200, json::encode(balances)));
    }
    // Joins target and body into one string per request, so a single comparison with the expected
    // list checks how many requests went out, in what order, to where and with what content.
    std::vector<std::string> put_bodies() const {
        std::vector<std::string> out;
        for (const auto& r : puts()) out.push_back(r.target + " " + r.body);
        return out;
    }
};

// Encodes the expected rows with the application's own codec, so the comparison is about values
// and row order, not about JSON spelling. The year matches the one AwkwardPayroll enters.
std::string balance_rows_body(std::vector<LeaveBalanceInput> rows) {
    return "/api/payroll/leaves?year=2026 " + json::encode(rows);
}

/// The rules form's texts by field key.
const std::vector<std::pair<const char*, std::string PayRulesForm::*>> kPayRuleTexts = {
    {"meal", &PayRulesForm::meal},       {"split", &PayRulesForm::split},     {"amp_h", &PayRulesForm::amp_h},
    {"amp_rate", &PayRulesForm::amp_rate}, {"sunday", &PayRulesForm::sunday}, {"holiday", &PayRulesForm::holiday},
    {"night", &PayRulesForm::night},     {"leave_entitlement", &PayRulesForm::leave_entitlement},
};

TEST(PayrollRoundTrip, RulesShowInTheirFieldsFormatWithTheDigitsItTakesToReadBack) {
    AwkwardPayroll h;
    // In the order of kPayRuleTexts, since the loop pairs the two by index. The threshold shows
    // the shortest text that reads back: 40271 / 3600 = 11.18638..., and 11.1864 * 3600 = 40271.04
    // rounds to 40271, while 11.186 would give 40270.
    const std::vector<std::string> shown = {"12345.67", "0.30000000000000004", "11.1864", "2147483647",
                                            "-25",      "100",                 "15",      "22.333333333333332"};
    for (std::size_t i = 0; i < kPayRuleTexts.size(); ++i)
        EXPECT_EQ(h.app.pay_rules_form.*kPayRuleTexts[i].second, shown[i]) << kPayRuleTexts[i].first;
    EXPECT_TRUE(h.app.pay_rules_form.count_saturdays);
    // The balances' inputs show what their first edit pre-fills and sends back.
    h.app.payroll_tab = PayrollTab::LeaveBalances;
    ui::testing::ViewTester t(views::payroll_screen_view(h.app, theme::dark_palette()), {1500, 900});
    std::vector<std::string> inputs;
    for (const auto& found : t.find_all("text_input")) inputs.push_back(found.text);
    // Read row by row, entitlement then carry-over, which gives four inputs for the two drivers.
    EXPECT_EQ(inputs, (std::vector<std::string>{"22.333333333333332", "1234567.891", "30.125", "0.30000000000000004"}));
}

TEST(PayrollRoundTrip, AnUntouchedOrRetypedSaveSendsWhatWasLoaded) {
    // The expected bodies are encoded straight from the loaded values. A digit lost while a number
    // was turned into text and read back would show as a difference.
    const std::string rules = "/api/payroll/rules " + json::encode(awkward_allowance_rules());
    const std::string leave_rules = "/api/payroll/leaves/rules " + json::encode(awkward_leave_balances().rules);
    const LeaveBalancesDto b = awkward_leave_balances();
    const Uuid first = b.lines[0].driverId, second = b.lines[1].driverId;
    struct Case {
        const char* name;
        std::vector<Message> edits;  // beyond retyping the rules as shown when `retype_rules`
        bool retype_rules;
        Message save;
        std::vector<std::string> sent;
    };
    // The last case edits the second driver before the first but expects the rows in the loaded
    // order, so the body does not depend on the order of typing. The cases that retype a text use
    // exactly what the screen shows, and that has to give back the same double.
    const std::vector<Case> cases = {
        {"rules untouched", {}, false, SavePayrollRules{}, {rules, leave_rules}},
        {"every rule retyped as shown", {SetLeaveCountSaturdays{true}}, true, SavePayrollRules{}, {rules, leave_rules}},
        {"a balance's entitlement retyped: its carry-over as loaded",
         {LeaveBalanceChanged{"22.333333333333332", first, false}},
         false,
         SaveLeaveBalances{},
         {balance_rows_body({{first, 67.0 / 3, 1234567.891}})}},
        {"carry-overs retyped as shown, in the loaded order",
         {LeaveBalanceChanged{"0.30000000000000004", second, true}, LeaveBalanceChanged{"1234567.891", first, true}},
         false,
         SaveLeaveBalances{},
         {balance_rows_body({{first, 67.0 / 3, 1234567.891}, {second, 30.125, 0.1 + 0.2}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AwkwardPayroll h;
        if (c.retype_rules) {
            // Sends each field its own displayed text as if the user had typed it, so the save has
            // to take the value from the text while the result stays equal to what was loaded.
            for (const auto& [key, text] : kPayRuleTexts) h.send(PayrollRuleFieldChanged{key, h.app.pay_rules_form.*text});
        }
        for (const Message& m : c.edits) h.send(Message(m));
        h.send(Message(c.save));
        EXPECT_EQ(h.put_bodies(), c.sent);
        EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Success) << h.app.toasts.back().text;
    }
}

TEST(PayrollRoundTrip, BlankFieldsTakeTheirMeaningForBlank) {
    const AllowanceRulesDto loaded = awkward_allowance_rules();
    LeaveRulesDto default_entitlement = awkward_leave_balances().rules;
    // The loaded default is 67.0 / 3, so an expected 25.0 can come only from the rule for a blank
    // field and not from keeping the loaded value.
    default_entitlement.entitlement = 25.0;
    const Uuid first = *Uuid::parse(kDriver);
    struct Case {
        const char* name;
        std::vector<Message> edits;
        Message save;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases = {
        {"blank allowances keep the loaded amounts, a blank entitlement is the default 25 days",
         {PayrollRuleFieldChanged{"meal", ""}, PayrollRuleFieldChanged{"amp_h", ""}, PayrollRuleFieldChanged{"sunday", " "},
          PayrollRuleFieldChanged{"leave_entitlement", ""}},
         SavePayrollRules{},
         {"/api/payroll/rules " + json::encode(loaded), "/api/payroll/leaves/rules " + json::encode(default_entitlement)}},
        {"a blank entitlement is none, a blank carry-over none carried",
         {LeaveBalanceChanged{"\u00a0", first, false}, LeaveBalanceChanged{" ", first, true}},
         SaveLeaveBalances{},
         {balance_rows_body({{first, std::nullopt, 0.0}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AwkwardPayroll h;
        for (const Message& m : c.edits) h.send(Message(m));
        h.send(Message(c.save));
        EXPECT_EQ(h.put_bodies(), c.sent);
    }
}

TEST(PayrollRoundTrip, UnreadableTextInEachKindOfFieldWarnsSendsNothingAndIsKept) {
    const Uuid first = *Uuid::parse(kDriver);
    // Each case types one text, tries the save, and gives the expected toast with a way to read
    // the text back from the app.
    struct Case {
        Message edit;
        Message save;
        std::string toast;
        // A std::function, because the getters for the balances capture the driver's id and those
        // for the rules capture a pointer to member; the two kinds of lambda have different types.
        std::function<std::string(const App&)> kept;
        std::string typed;
    };
    const std::string rules_lead = "Valeur illisible, règles non enregistrées : ";
    const std::string balances_lead = "Valeur illisible, soldes non enregistrés : ";
    auto rule = [](std::string PayRulesForm::*field) {
        return [field](const App& a) { return a.pay_rules_form.*field; };
    };
    // Units, words and a second comma all make a text unreadable. "12,5" would be a number in a
    // decimal field but is refused for a percentage, which must be whole, and that is why its
    // toast asks for a "nombre entier".
    const std::vector<Case> cases = {
        {PayrollRuleFieldChanged{"meal", " 15,20"}, SavePayrollRules{}, rules_lead + "« Indemnité repas (€) » (nombre attendu)",
         rule(&PayRulesForm::meal), " 15,20"},
        {PayrollRuleFieldChanged{"split", "6,50 €"}, SavePayrollRules{},
         rules_lead + "« Prime de coupure (€) » (nombre attendu)", rule(&PayRulesForm::split), "6,50 €"},
        {PayrollRuleFieldChanged{"amp_h", "10h30"}, SavePayrollRules{},
         rules_lead + "« Seuil d'amplitude (h) » (nombre attendu)", rule(&PayRulesForm::amp_h), "10h30"},
        {PayrollRuleFieldChanged{"holiday", "25 %"}, SavePayrollRules{},
         rules_lead + "« Majoration jour férié (%) » (nombre entier attendu)", rule(&PayRulesForm::holiday), "25 %"},
        {PayrollRuleFieldChanged{"night", "12,5"}, SavePayrollRules{},
         rules_lead + "« Majoration nuit (%) » (nombre entier attendu)", rule(&PayRulesForm::night), "12,5"},
        {PayrollRuleFieldChanged{"leave_entitlement", "vingt-cinq"}, SavePayrollRules{},
         rules_lead + "« Droit annuel par défaut (jours) » (nombre attendu)", rule(&PayRulesForm::leave_entitlement),
         "vingt-cinq"},
        {LeaveBalanceChanged{"25 j", first, false}, SaveLeaveBalances{},
         balances_lead + "« Droit (j) de MARTIN Julie » (nombre attendu)",
         [first](const App& a) { return a.read(a.leave_balance_edits).at(first).entitled; }, "25 j"},
        {LeaveBalanceChanged{"1,5,0", first, true}, SaveLeaveBalances{},
         balances_lead + "« Report (j) de MARTIN Julie » (nombre attendu)",
         [first](const App& a) { return a.read(a.leave_balance_edits).at(first).carried_over; }, "1,5,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast);
        AwkwardPayroll h;
        h.send(Message(c.edit));
        test::expect_refused_and_kept(h, c.save, c.toast, c.kept, c.typed);
    }
}

TEST(LeaveBalances, AReloadRefreshesTheTextNotEditedAndTheSaveSendsTheReloadedValue) {
    AwkwardPayroll h;
    const Uuid first = *Uuid::parse(kDriver);
    h.send(LeaveBalanceChanged{"24,5", first, false});
    EXPECT_EQ(h.app.read(h.app.leave_balance_edits).at(first).carried_over, "1234567.891");
    // Another client changes the carry-over meanwhile.
    LeaveBalancesDto changed = awkward_leave_balances();
    // Both columns change on the server, but only the entitlement was typed. The reload must keep
    // "24,5" over the server's 26 and replace the pre-filled carry-over with 4.75; sending the old
    // 1234567.891 would undo the other client's change.
    changed.lines[0].carriedOver = 4.75;
    changed.lines[0].entitled = 26;
    h.server.on("GET", "/api/payroll/leaves", Reply::json(200, json::encode(changed)));
    h.drive(h.app.reload_screen());
    EXPECT_EQ(h.app.read(h.app.leave_balance_edits).at(first).entitled, "24,5");
    EXPECT_EQ(h.app.read(h.app.leave_balance_edits).at(first).carried_over, "4.75");
    h.send(SaveLeaveBalances{});
    EXPECT_EQ(h.put_bodies(), std::vector<std::string>{balance_rows_body({{first, 24.5, 4.75}})});
}

TEST(LeaveBalances, ASaveSettlesOnlyTheFieldsItSent) {
    AwkwardPayroll h;
    const Uuid first = *Uuid::parse(kDriver), second = *Uuid::parse(kOtherDriver);
    h.server.on("PUT", "/api/payroll/leaves", Reply::json(200, json::encode(awkward_leave_balances())));
    h.send(LeaveBalanceChanged{"24,5", first, false});
    // update() builds the save from the edits as they stand and returns it unrun. The two edits
    // typed next are therefore not part of it, as if the user went on typing while the request was
    // out.
    Task held = h.app.update(SaveLeaveBalances{});
    h.send(LeaveBalanceChanged{"2", first, true});  // typed while the save is in flight
    h.send(LeaveBalanceChanged{"3", second, true});
    h.drive(std::move(held));
    // Both entries outlive the accepted save: the first driver's because its carry-over was typed
    // later, the second's because nothing of it was sent. Removing the whole entry for a saved row
    // would lose the "2".
    ASSERT_EQ(h.app.read(h.app.leave_balance_edits).size(), 2u);
    // The entitlement was sent and accepted, so it no longer counts as edited, while its entry
    // stays for the carry-over.
    EXPECT_FALSE(h.app.read(h.app.leave_balance_edits).at(first).edited.edited("entitled"));
    EXPECT_EQ(h.app.read(h.app.leave_balance_edits).at(first).carried_over, "2");
    EXPECT_EQ(h.app.read(h.app.leave_balance_edits).at(second).carried_over, "3");
}

TEST(PayrollView, FourTabsTheYearCountersAndTheBalancePills) {
    using ui::testing::ViewTester;
    App a;
    // The first call fixes the year and keeps the month, the second fixes the month within that
    // year. Together they give the "Mars 2026" looked for below.
    a.enter_month(2026, a.period_month);
    a.enter_month(a.period_year, 3);
    PayrollDto year;
    year.lines = {line("M-009", "LEROY Anne")};
    a.put(a.payroll_year, year);
    a.payroll_tab = PayrollTab::Year;
    const auto p = theme::dark_palette();
    {
        ViewTester t(views::payroll_screen_view(a, p), {1500, 900});
        for (const char* tab : {"Prépaie du mois", "Compteurs annuels", "Soldes congés", "Primes & règles"})
            EXPECT_TRUE(t.find("button", tab)) << tab;
        EXPECT_TRUE(t.find_text("Mars 2026"));
        EXPECT_TRUE(t.find_text("LEROY Anne"));  // the year's counters, not the absent month
        auto pressed = ViewTester::of<Message>(t.press_button("Export CSV"));
        ASSERT_EQ(pressed.size(), 1u);
        EXPECT_TRUE(pressed[0].get_if<ExportPayrollCsv>());
        // Pressing the tab that is already selected still sends its message.
        auto tab = ViewTester::of<Message>(t.press_button("Compteurs annuels"));
        ASSERT_EQ(tab.size(), 1u);
        EXPECT_EQ(tab[0].get_if<SelectPayrollTab>()->tab, PayrollTab::Year);
    }
    a.payroll_tab = PayrollTab::Month;
    {
        ViewTester t(views::payroll_screen_view(a, p), {1500, 900});
        // The year's counters are loaded but the month is not, so this tab shows its empty text
        // and does not fall back on the other payroll.
        EXPECT_TRUE(t.find_text("Aucune donnée de prépaie"));
    }
    LeaveBalancesDto balances;
    LeaveLineDto owing, even;
    owing.driverId = *Uuid::parse(kDriver);
    owing.driver = "MARTIN Julie";
    // A negative balance keeps its sign in the pill. The other line leaves the balance at its
    // default and must still print one decimal, "0.0 j".
    owing.balance = -1.5;
    even.driver = "DUPONT Jean";
    balances.lines = {owing, even};
    a.put(a.leave_balances, balances);
    a.payroll_tab = PayrollTab::LeaveBalances;
    ViewTester t(views::payroll_screen_view(a, p), {1500, 900});
    EXPECT_TRUE(t.find_text("-1.5 j"));
    EXPECT_TRUE(t.find_text("0.0 j"));
    EXPECT_TRUE(t.find_text("Soldes de congés (2 conducteur(s) · 0 modif.)"));
}

// The month table in the room the screen has at the smallest window (900 less the sidebar) and at
// the opening size: the drivers' names never run under the "Jours" column; when the columns do
// not fit the table scrolls across, else it fills the room.
TEST(PayrollView, MonthTableKeepsTheNamesClearOfTheColumnsAtEveryWidth) {
    using ui::testing::ViewTester;
    App a;
    a.enter_month(2026, a.period_month);
    a.enter_month(a.period_year, 3);
    PayrollDto month;
    month.lines = {line("M-009", "LEROY-FONTAINE Anne-Sophie"), line("M-010", "DUPONT Jean")};
    a.put(a.payroll, month);
    a.payroll_tab = PayrollTab::Month;
    // The width given to the screen and whether the table is expected to scroll across at that
    // width.
    struct Case {
        float width;
        bool scrolls;
    };
    for (const Case c : {Case{672, true}, Case{1132, false}}) {
        ViewTester t(views::payroll_screen_view(a, theme::dark_palette()), {c.width, 560});
        const auto days = t.find_text("Jours");
        ASSERT_TRUE(days) << c.width;
        for (const char* name : {"LEROY-FONTAINE Anne-Sophie", "DUPONT Jean"}) {
            const auto n = t.find_text(name);
            ASSERT_TRUE(n) << name;
            // The right edge of the name is compared with the left edge of the column's heading,
            // so a long name that spills over fails even when the short one fits. The height limit
            // below makes sure the room was not gained by wrapping onto a second line.
            EXPECT_LE(n->bounds.right(), days->bounds.x) << c.width << " " << name;
            EXPECT_LT(n->bounds.height, 20) << c.width << " " << name << " wraps";
        }
        const auto primes = t.find_text("Primes");
        ASSERT_TRUE(primes);
        // Past the room the last column is hidden (behind the edge chevron), else it ends at the room's edge.
        EXPECT_EQ(primes->visible.width < primes->bounds.width, c.scrolls) << c.width;
        if (!c.scrolls) {
            // The last heading has to end within 140 of the right edge, at 992 or beyond for a
            // width of 1132, which shows that the columns spread out to fill the room.
            EXPECT_GT(primes->bounds.right(), c.width - 140) << c.width;
        }
    }
}

// More rows than the room across a narrow window: the rows' scroll bar lies past the visible edge,
// so a band with a chevron across the bottom of the rows says there are more.
TEST(PayrollView, RowsBelowTheRoomShowTheirCueInView) {
    App a;
    a.enter_month(2026, a.period_month);
    a.enter_month(a.period_year, 3);
    PayrollDto month;
    // Thirty rows are more than a height of 560 can show, so there is something below the visible
    // part at both widths.
    for (int i = 0; i < 30; ++i) month.lines.push_back(line("M-" + std::to_string(100 + i), "Conducteur " + std::to_string(i)));
    a.put(a.payroll, month);
    a.payroll_tab = PayrollTab::Month;
    const auto p = theme::dark_palette();
    // The band is recognised by its exact colour, so this expression must stay equal to the one
    // the view paints with.
    const ui::Color cue = p.surface_raised.with_alpha(0.94f);
    for (const float width : {672.0f, 1132.0f}) {
        // The band carries no text to search for, so the view is drawn into a recorder and its
        // quads are examined. The test below wants one that is wide, low in the window and
        // starting in its left half, which leaves out small shapes and anything beyond the visible
        // edge.
        ui::testing::Drawn d(views::payroll_screen_view(a, p), {width, 560});
        bool below = false;
        for (const ui::Quad& q : d.rec.quads)
            below = below || (q.background == cue && q.bounds.width > 200 && q.bounds.y > 400 && q.bounds.x < width / 2);
        EXPECT_TRUE(below) << width << ": no cue under the rows";
    }
}

TEST(PayrollView, RulesTabLabelsRowsAndConfirmations) {
    using ui::testing::ViewTester;
    App a;
    // Rules and balances are set directly, without the load message that fills the form. The form
    // texts stay empty, which is why the inputs show their placeholders below.
    a.allowance_rules = AllowanceRulesDto{};
    a.put(a.leave_balances, LeaveBalancesDto{});
    a.payroll_tab = PayrollTab::Rules;
    const auto p = theme::dark_palette();
    ViewTester t(views::payroll_screen_view(a, p), {1500, 900});
    // Caption and placeholder of every empty input.
    const std::vector<std::pair<const char*, const char*>> fields = {
        {"Indemnité repas (€)", "montant en €"}, {"Prime de coupure (€)", "montant en €"}, {"Seuil d'amplitude (h)", "en heures"},
        {"Majoration amplitude (%)", "en %"},     {"Majoration dimanche (%)", "en %"},       {"Majoration jour férié (%)", "en %"},
        {"Majoration nuit (%)", "en %"},          {"Droit annuel par défaut (jours)", "25"},
    };
    // The inputs are matched with the captions by index, so the list above must follow the order
    // in which the view lays them out.
    const auto found = t.find_all("text_input");
    ASSERT_EQ(found.size(), fields.size());
    std::vector<ui::Rect> inputs;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_TRUE(t.find_text(fields[i].first)) << fields[i].first;
        EXPECT_EQ(found[i].text, fields[i].second);
        inputs.push_back(found[i].bounds);
    }
    // Four on the first line, three on the second, the leave entitlement under the section title.
    for (std::size_t i : {1u, 2u, 3u}) EXPECT_EQ(inputs[i].y, inputs[0].y) << i;
    for (std::size_t i : {5u, 6u}) EXPECT_EQ(inputs[i].y, inputs[4].y) << i;
    EXPECT_GT(inputs[4].y, inputs[0].y);
    const auto section = t.find_text("RÈGLES DE DÉCOMPTE DES CONGÉS PAYÉS");
    ASSERT_TRUE(section);
    EXPECT_GT(section->bounds.y, inputs[4].y);
    EXPECT_GT(inputs[7].y, section->bounds.y);
    const auto box = t.find("checkbox", "Décompter en jours ouvrables (samedi inclus)");
    ASSERT_TRUE(box);
    EXPECT_GT(box->bounds.x, inputs[7].x + inputs[7].width);

    // The button does not save at once. It asks for a confirmation, and the save message travels
    // inside the request as on_confirm, to be sent only if the user agrees.
    const auto asked = ViewTester::of<Message>(t.press_button("Enregistrer les règles"));
    ASSERT_EQ(asked.size(), 1u);
    const AskConfirm* rules = asked[0].get_if<AskConfirm>();
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->request.title, "Enregistrer les règles de primes et congés ?");
    EXPECT_EQ(rules->request.confirm_label, "Enregistrer les règles");
    EXPECT_TRUE(rules->request.on_confirm->get_if<SavePayrollRules>());

    a.payroll_tab = PayrollTab::LeaveBalances;
    // Two empty entries under random ids are enough, because the confirmation only counts the
    // edited lines: "2 ligne(s)".
    a.edit(a.leave_balance_edits)[Uuid::new_v4()] = {};
    a.edit(a.leave_balance_edits)[Uuid::new_v4()] = {};
    ViewTester leave(views::payroll_screen_view(a, p), {1500, 900});
    const auto saved = ViewTester::of<Message>(leave.press_button("Enregistrer les soldes"));
    ASSERT_EQ(saved.size(), 1u);
    const AskConfirm* balances = saved[0].get_if<AskConfirm>();
    ASSERT_TRUE(balances);
    EXPECT_EQ(balances->request.title, "Enregistrer les soldes de congés modifiés ?");
    EXPECT_EQ(balances->request.body,
              "Les droits et reports modifiés (2 ligne(s)) seront appliqués en prépaie et dans l'espace conducteur.");
    EXPECT_EQ(balances->request.confirm_label, "Enregistrer les soldes");
}

// A month of 50,000 lines, on every tab that lists them: only the rows near the view are built.
TEST(PayrollView, LongTablesBuildOnlyTheRowsInView) {
    constexpr std::size_t n = 50000;
    App a;
    PayrollDto payroll;
    LeaveBalancesDto leaves;
    for (std::size_t i = 0; i < n; ++i) {
        PayrollLineDto l = line("M-" + std::to_string(i), "CONDUCTEUR " + std::to_string(i));
        // Spreads the index over the last three bytes so that each driver has its own id: 49999 is
        // 0xC34F, which puts 0x4F in byte 15 and 0xC3 in byte 14. One byte alone would repeat
        // after 256 lines.
        l.driverId.bytes[15] = static_cast<std::uint8_t>(i);
        l.driverId.bytes[14] = static_cast<std::uint8_t>(i >> 8);
        l.driverId.bytes[13] = static_cast<std::uint8_t>(i >> 16);
        payroll.lines.push_back(l);
        LeaveLineDto b;
        b.driverId = l.driverId;
        b.driver = l.driver;
        leaves.lines.push_back(b);
    }
    a.put(a.payroll, payroll);
    a.put(a.payroll_year, payroll);
    a.put(a.leave_balances, leaves);
    for (const PayrollTab tab : {PayrollTab::Month, PayrollTab::Year, PayrollTab::LeaveBalances}) {
        SCOPED_TRACE(static_cast<int>(tab));
        a.payroll_tab = tab;
        ui::testing::ViewTester t(views::payroll_screen_view(a, theme::dark_palette()), {1300, 800});
        EXPECT_TRUE(t.find_text("CONDUCTEUR 0"));
        std::size_t drivers = 0;
        for (const auto& f : t.find_all("text"))
            if (f.text.starts_with("CONDUCTEUR ")) ++drivers;
        // The bounds are loose on purpose: more than 5 rows shows the table is really filled, and
        // fewer than 200 out of 50,000 shows it does not build them all, without tying the test to
        // a row height.
        EXPECT_GT(drivers, 5u);
        EXPECT_LT(drivers, 200u);
    }
}

}  // namespace
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace payroll_built_when_it_goes {

// A save of the pay rules or of a leave balance pressed while the other is out waits for it (they
// share the leave balances); a reload started before lands meanwhile with another user's change
// of a field the waiting save did not type: its body carries that change, and the typed field.
TEST(PayrollWaitingSave, GoesOverTheRulesAndLinesAsTheyAreWhenItGoes) {
    struct Case {
        const char* name;
        /// The save out first, the one that waits behind it, and what it types first.
        Message first, waiting;
        std::function<void(PayrollHarness&)> type;
        /// What the other user changed, on the server's rules and balances.
        std::function<void(AllowanceRulesDto&, LeaveBalancesDto&)> other;
        // Matched as a prefix. "/api/payroll/leaves?year=" keeps the question mark so that it does
        // not also match the leave rules' address.
        const char* path;
        std::vector<std::string> carried;
    };
    const Uuid driver = *Uuid::parse(kDriver);
    const std::vector<Case> cases = {
        {"the pay rules behind a leave balance", SaveLeaveBalances{}, SavePayrollRules{},
         [](PayrollHarness& h) { h.send(PayrollRuleFieldChanged{"meal", "9,75"}); },
         [](AllowanceRulesDto& a, LeaveBalancesDto& b) {
             a.nightRate = 40;
             b.rules.entitlement = 27;
         },
         "/api/payroll/rules", {R"("mealAmount":9.75)", R"("nightRate":40)"}},
        {"a leave balance behind the pay rules", SavePayrollRules{}, SaveLeaveBalances{},
         [driver](PayrollHarness& h) { h.send(LeaveBalanceChanged{"27", driver, false}); },
         [](AllowanceRulesDto&, LeaveBalancesDto& b) { b.lines.at(0).carriedOver = 4; },
         "/api/payroll/leaves?year=", {R"("entitled":27.0)", R"("carriedOver":4.0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PayrollHarness h;
        // These copies stand for the server's state: first served as loaded, then changed by the
        // other user and served again.
        AllowanceRulesDto rules = *PayrollHarness::data().allowance_rules;
        LeaveBalancesDto balances = *PayrollHarness::data().leave_balances;
        h.load_from_server(Reply::json(200, json::encode(rules)), Reply::json(200, json::encode(balances)));
        for (const char* put : {"/api/payroll/rules", "/api/payroll/leaves/rules", "/api/payroll/leaves"})
            h.server.on("PUT", put, Reply::json(200, "{}"));
        // The first save's own edit, so that it sends something.
        if (c.first.get_if<SaveLeaveBalances>()) h.send(LeaveBalanceChanged{"3", driver, true});
        else h.send(PayrollRuleFieldChanged{"sunday", "30"});
        // Read before the first save goes, with the other user's change.
        c.other(rules, balances);
        h.server.on("GET", "/api/payroll/rules", Reply::json(200, json::encode(rules)));
        h.server.on("GET", "/api/payroll/leaves", Reply::json(200, json::encode(balances)));
        // The GETs run now and their replies already hold the other user's change, but the app has
        // not seen them yet. They are handed over only once the second save is waiting.
        std::vector<Message> reload = h.held(h.app.reload_screen());
        std::vector<Message> first = h.held(h.app.update(Message(c.first)));
        ASSERT_EQ(first.size(), 1u);
        // Typed after the first save has gone, so the text belongs to the waiting save alone.
        c.type(h);
        const std::size_t from = h.mark();
        // The second save is asked for but gives no reply and writes nothing, because the first
        // one's reply has not been handed over yet.
        EXPECT_TRUE(h.held(h.app.update(Message(c.waiting))).empty());
        EXPECT_TRUE(h.writes(from).empty()) << "it waits for the first save";
        // The order is the point of the test: the reload lands while the second save waits, then
        // the first save's reply lets it go. A body fixed at the moment of the press would still
        // hold the values from before the reload.
        for (Message& m : reload) h.drive(h.app.update(std::move(m)));
        h.drive(h.app.update(std::move(first[0])));
        // A readable stand-by text, so that the failure message shows plainly when no matching
        // request was sent.
        std::string body = "<none>";
        for (const auto& r : h.writes(from))
            if (r.target.starts_with(c.path)) body = r.body;
        for (const std::string& part : c.carried) EXPECT_NE(body.find(part), std::string::npos) << part << " in " << body;
        // The queue must end empty; an entry left behind would mean a save that was never
        // released.
        EXPECT_TRUE(h.app.replies.waiting.empty());
    }
}

}  // namespace payroll_built_when_it_goes
}  // namespace melvora::app
