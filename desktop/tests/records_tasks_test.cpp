// Record saves and deletes, quote follow-ups, invoice tasks and document downloads, through the
// update step against the fake server.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/message/navigation.hpp"
#include "app/message/payroll.hpp"
#include "app/message/records.hpp"
#include "app/message/results.hpp"
#include "app/message/settings.hpp"
#include "app/state/records_state.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app_test_support.hpp"
#include "app/state/settings_state.hpp"
#include "json/codec.hpp"
#include "text/format.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using testing::Reply;

// Ids shared by the tests below, differing in their last digit alone. They are compared as text
// inside paths and JSON bodies as well as parsed, so they stay in the lowercase form the requests
// carry.
constexpr const char* kTasksIdA = "0190a1b2-0000-7000-8000-00000000000a";
constexpr const char* kTasksIdB = "0190a1b2-0000-7000-8000-00000000000b";

// Dereferences the parse result unchecked, so it takes well-formed ids such as the two constants
// above.
Uuid tasks_uuid(const char* s) { return *Uuid::parse(s); }

using TasksRecordsHarness = test::LoggedInHarness;

// The first save finds no editing_id in the form and goes as a POST. The reply's id is put in the
// form, and that id alone turns the next save into a PUT to the same customer.
TEST(RecordSave, CreateTakesTheReplyIdSoTheNextSaveUpdates) {
    TasksRecordsHarness h;
    h.app.enter_screen(Screen::Customers);
    h.server.on("POST", "/api/customers", Reply::json(200, std::string(R"({"id":")") + kTasksIdA + R"(","code":"C1","name":"Mairie"})"));
    h.server.on("PUT", std::string("/api/customers/") + kTasksIdA, Reply::json(200, std::string(R"({"id":")") + kTasksIdA + R"(","code":"C1","name":"Mairie"})"));
    h.send(SelectCustomer{});
    // The spaces are the point here: the code must reach the body as typed, " C1 ", while the
    // phone loses its own. The email is left untouched to see what an empty optional field
    // becomes.
    h.send(CustomerFieldChanged{"code", " C1 "});
    h.send(CustomerFieldChanged{"name", "Mairie de Sorvignac"});
    h.send(CustomerFieldChanged{"phone", "  04 71 00 00 00 "});
    // A field name the form does not know must not disturb the save that follows, which still
    // sends the other fields.
    h.send(CustomerFieldChanged{"unknown", "x"});
    // The mark is taken just before the action, so writes(from) leaves out whatever was sent
    // earlier, and the size checks count this save alone.
    std::size_t from = h.mark();
    h.send(SaveCustomer{});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_NE(sent[0].body.find(R"("code":" C1 ")"), std::string::npos) << sent[0].body;
    EXPECT_NE(sent[0].body.find(R"("phone":"04 71 00 00 00")"), std::string::npos) << sent[0].body;
    // An optional field left empty goes as null, not as an empty string.
    EXPECT_NE(sent[0].body.find(R"("email":null)"), std::string::npos) << sent[0].body;
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Client enregistré"));
    ASSERT_TRUE(h.app.customer_form.editing_id);
    EXPECT_EQ(*h.app.customer_form.editing_id, tasks_uuid(kTasksIdA));
    // The reply must have ended the write. Were it still listed here, the second save would wait
    // for it instead of being sent.
    EXPECT_TRUE(h.app.replies.writes.empty());

    from = h.mark();
    h.send(SaveCustomer{});
    sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method + " " + sent[0].target, std::string("PUT /api/customers/") + kTasksIdA);
    // find_if returning end() means the header is absent: the update goes without a version
    // header.
    EXPECT_EQ(sent[0].headers.end(), std::find_if(sent[0].headers.begin(), sent[0].headers.end(), [](const auto& hl) {
                  return hl.name == "X-Melvora-Version";
              }));
}

// The forms are saved untouched, so no client-side check may hold back an empty record of these
// kinds. The harness is made anew in each case, which keeps one case's toasts and writes out of
// the next.
TEST(RecordSave, EachNewRecordIsPostedToItsCollectionWithItsToast) {
    struct Case {
        Message message;
        std::string path;
        std::string toast;
    };
    std::vector<Case> cases;
    cases.push_back({Message{SaveDriver{}}, "/api/drivers", "Conducteur enregistré"});
    cases.push_back({Message{SaveVehicle{}}, "/api/vehicles", "Véhicule enregistré"});
    cases.push_back({Message{SaveCustomer{}}, "/api/customers", "Client enregistré"});
    cases.push_back({Message{SaveSubcontractor{}}, "/api/subcontractors", "Sous-traitant enregistré"});
    cases.push_back({Message{SaveContract{}}, "/api/contracts", "Contrat enregistré"});
    cases.push_back({Message{SaveQuote{}}, "/api/quotes", "Devis enregistré"});
    for (auto& c : cases) {
        TasksRecordsHarness h;
        // The reply holds the id and nothing else, so reading a saved record must cope with all
        // its other fields missing.
        h.server.on("POST", c.path, Reply::json(200, std::string(R"({"id":")") + kTasksIdA + "\"}"));
        const std::size_t from = h.mark();
        h.send(std::move(c.message));
        auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u) << c.path;
        EXPECT_EQ(sent[0].method + " " + sent[0].target, "POST " + c.path);
        EXPECT_TRUE(h.toasted(ToastKind::Success, c.toast)) << c.toast;
    }
}

TEST(RecordSave, ASecondSaveWaitsForTheFirstAndAFailureReleasesIt) {
    TasksRecordsHarness h;
    // Must be alive before the updates, as the count below relies on it having seen the save tasks
    // start.
    TaskLog log;
    // The task is kept and not driven, so its reply has not been handled when the second save is
    // pressed. The update alone already marks the drivers as being written.
    Task first = h.app.update(Message{SaveDriver{}});
    EXPECT_TRUE(h.app.writing("drivers"));
    Task second = h.app.update(Message{SaveDriver{}});
    // Two presses, one save task: the second press started none of its own.
    EXPECT_EQ(std::count(log.names().begin(), log.names().end(), "task_save_driver"), 1);
    h.server.on("POST", "/api/drivers", Reply::json(422, R"({"error":"Matricule déjà utilisé"})"));
    // A refusal has to clear the pending write just as a success does, otherwise this form could
    // not be saved again. The form keeps no editing_id, so a retry is still a create.
    h.drive(std::move(first));
    EXPECT_TRUE(h.app.replies.writes.empty());
    EXPECT_FALSE(h.app.toasts.empty());
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    EXPECT_FALSE(h.app.driver_form.editing_id);
}

/// Every write of the records, settings and payroll screens, its request pressed twice before the
/// first reply lands: the requests of one press (the rules are two), and the write ends with its
/// reply. A save refused after the user opened another record still says so, once.
TEST(KeyedWrites, APressRepeatedWhileItsWriteIsOnItsWaySendsNothing) {
    using H = test::SettingsHarness;
    test::TempRoot tmp;
    const Uuid id = tasks_uuid(kTasksIdA);
    const std::string a = kTasksIdA;
    // Hands in a finished payroll load, without which the two payroll saves would have no rules or
    // balances to work from. The one leave line belongs to driver B, the driver whose balance the
    // leave case edits.
    auto payroll_loaded = [](H& h) {
        AllowanceRulesDto rules;
        LeaveBalancesDto balances;
        LeaveLineDto line;
        line.driverId = tasks_uuid(kTasksIdB);
        line.driver = "MARTIN Julie";
        balances.lines = {line};
        h.send(PayrollRulesLoaded{PayrollData{PayrollDto{}, PayrollDto{}, balances, rules}});
    };
    // The press is copied into each update, since it is sent twice. The routes serve both as the
    // replies to register and as the exact requests expected, in order, and setup fills whatever
    // state the press needs before it sends anything.
    struct Case {
        Message press;
        std::vector<std::string> routes;  // "METHOD /path"
        std::function<void(H&)> setup = [](H&) {};
    };
    std::vector<Case> cases;
    cases.push_back({SaveDriver{}, {"POST /api/drivers"}});
    cases.push_back({SaveVehicle{}, {"POST /api/vehicles"}});
    cases.push_back({SaveCustomer{}, {"POST /api/customers"}});
    cases.push_back({SaveSubcontractor{}, {"POST /api/subcontractors"}});
    cases.push_back({SaveSegment{}, {"POST /api/segments"}});
    cases.push_back({SaveContract{}, {"POST /api/contracts"}});
    cases.push_back({SaveQuote{}, {"POST /api/quotes"}});
    cases.push_back({DeleteDriver{id}, {"DELETE /api/drivers/" + a}});
    cases.push_back({DeleteVehicle{id}, {"DELETE /api/vehicles/" + a}});
    cases.push_back({DeleteCustomer{id}, {"DELETE /api/customers/" + a}});
    cases.push_back({DeleteSubcontractor{id}, {"DELETE /api/subcontractors/" + a}});
    cases.push_back({DeleteSegment{id}, {"DELETE /api/segments/" + a}});
    cases.push_back({DeleteContract{id}, {"DELETE /api/contracts/" + a}});
    cases.push_back({DeleteQuote{id}, {"DELETE /api/quotes/" + a}});
    cases.push_back({DeleteInvoiceDraft{id}, {"DELETE /api/invoices/" + a}});
    cases.push_back({CreateMissionFromQuote{id}, {"POST /api/quotes/" + a + "/mission"}});
    cases.push_back({InvoiceQuote{id}, {"POST /api/quotes/" + a + "/invoice"}});
    // A status change sends the whole invoice, so the invoice has to be in the list first; for an
    // id that is not listed nothing would go out.
    cases.push_back({SetInvoiceStatus{"Paid", id}, {"PUT /api/invoices/" + a}, [&](H& h) {
                         Invoice inv;
                         inv.id = id;
                         inv.status = "Issued";
                         h.app.invoices = {inv};
                     }});
    cases.push_back({RunRegularBilling{}, {"POST /api/invoices/regular"}});
    cases.push_back({SendInvoiceReminder{id}, {"POST /api/invoices/" + a + "/remind"}});
    // The new password and its confirmation are typed alike, so that the press gets as far as
    // sending a request.
    cases.push_back({ChangePassword{}, {"POST /api/auth/password"}, [](H& h) {
                         h.send(CurrentPasswordChanged{"ancien"});
                         h.send(NewPasswordChanged{"nouveau-1"});
                         h.send(ConfirmPasswordChanged{"nouveau-1"});
                     }});
    cases.push_back({SaveDriverAppSettings{}, {"PUT /api/driver-accounts/settings"},
                     [](H& h) { h.app.driver_app_settings = Loaded(DriverAppSettings{}); }});
    cases.push_back({SaveEstablishment{}, {"POST /api/establishments"},
                     [](H& h) { h.send(EstablishmentFieldChanged{"name", "Dépôt Nord"}); }});
    cases.push_back({SaveVehicleCategory{}, {"POST /api/vehicle-categories"},
                     [](H& h) { h.send(VehicleCategoryFieldChanged{"name", "Midi"}); }});
    cases.push_back({SaveUserAccount{}, {"POST /api/users"}, [](H& h) {
                         h.send(UserAccountFieldChanged{"username", "l.roux"});
                         h.send(UserAccountFieldChanged{"display_name", "Léa Roux"});
                     }});
    cases.push_back({DeleteEstablishment{id}, {"DELETE /api/establishments/" + a}});
    cases.push_back({DeleteVehicleCategory{id}, {"DELETE /api/vehicle-categories/" + a}});
    cases.push_back({DeleteUserAccount{id}, {"DELETE /api/users/" + a}});
    cases.push_back({CreateDriverAccounts{}, {"POST /api/driver-accounts"}});
    cases.push_back({ResetDriverAccount{id}, {"POST /api/driver-accounts/reset"}});
    cases.push_back({DownloadWelcomeSheets{}, {"POST /api/driver-accounts/sheets"}, [&](H& h) {
                         h.app.driver_credentials = {DriverCredentialsDto{id, id, "Léa Roux", "c042", "Tmp-42x", {}}};
                     }});
    // One press, two requests: the allowance rules go first, then the leave rules. Both must be
    // accepted before the write is over, and the second press may add neither of them again.
    cases.push_back({SavePayrollRules{}, {"PUT /api/payroll/rules", "PUT /api/payroll/leaves/rules"}, payroll_loaded});
    // The changed balance names the driver of the line loaded just before, so there is an edited
    // line to save.
    cases.push_back({SaveLeaveBalances{}, {"PUT /api/payroll/leaves"}, [&](H& h) {
                         payroll_loaded(h);
                         h.send(LeaveBalanceChanged{"27", tasks_uuid(kTasksIdB), false});
                     }});
    const std::string record = std::string(R"({"id":")") + kTasksIdA + "\"}";
    for (Case& c : cases) {
        H h;
        c.setup(h);
        std::vector<std::string> expected;
        for (const std::string& route : c.routes) {
            // Splits at the first space: "PUT /api/payroll/rules" has it at index 3, giving the
            // method "PUT" and a path starting at index 4.
            const std::size_t space = route.find(' ');
            const std::string method = route.substr(0, space), path = route.substr(space + 1);
            Reply reply = method == "DELETE" ? Reply::empty(204) : Reply::json(200, record);
            // The two rules routes answer with rules, not with a record, so the generic reply
            // holding an id is replaced by an encoded default of the right type.
            if (path == "/api/payroll/rules") reply = Reply::json(200, json::encode(AllowanceRulesDto{}));
            if (path == "/api/payroll/leaves/rules") reply = Reply::json(200, json::encode(LeaveRulesDto{}));
            h.server.on(method, path, std::move(reply));
            expected.push_back(route);
        }
        const std::size_t from = h.mark();
        // Both updates run before either task is driven, so the second press meets a write still
        // on its way. Driving the first task before the second press would let two requests
        // through and test nothing.
        Task first = h.app.update(Message{c.press});
        Task second = h.app.update(Message{c.press});
        EXPECT_FALSE(h.app.replies.writes.empty()) << c.routes[0];
        h.drive(std::move(first));
        h.drive(std::move(second));
        std::vector<std::string> sent;
        // Compares the path and not the target, because the regular billing request carries its
        // year and month in the query and would not match its route otherwise.
        for (const auto& r : h.writes(from)) sent.push_back(r.method + " " + r.path);
        EXPECT_EQ(sent, expected) << c.routes[0];
        EXPECT_TRUE(h.app.replies.writes.empty()) << c.routes[0] << ": the reply ends the write";
    }

    // The second half of the test: a save is refused after the form has moved on to another
    // record. The error must still reach the user although the form it came from now shows
    // something else.
    struct Refused {
        Message save;
        Message select_other;
        std::string path;
        std::function<void(H&)> setup = [](H&) {};
    };
    const Uuid other = tasks_uuid(kTasksIdB);
    std::vector<Refused> refused;
    refused.push_back({SaveDriver{}, SelectDriver{other}, "/api/drivers"});
    refused.push_back({SaveQuote{}, SelectQuote{other}, "/api/quotes"});
    refused.push_back({SaveSegment{}, SelectSegment{other}, "/api/segments"});
    refused.push_back({SaveEstablishment{}, SelectEstablishment{other}, "/api/establishments",
                       [](H& h) { h.send(EstablishmentFieldChanged{"name", "Dépôt Nord"}); }});
    refused.push_back({SaveUserAccount{}, SelectUserAccount{other}, "/api/users", [](H& h) {
                           h.send(UserAccountFieldChanged{"username", "l.roux"});
                           h.send(UserAccountFieldChanged{"display_name", "Léa Roux"});
                       }});
    for (Refused& c : refused) {
        H h;
        c.setup(h);
        h.server.on("POST", c.path, Reply::json(422, R"({"detail":"Code déjà utilisé"})"));
        // The order matters: the save starts, the other record is opened, the toasts so far are
        // dropped, and then the refusal lands. The single toast counted below can therefore come
        // from nothing but the refusal.
        Task held = h.app.update(Message{c.save});
        h.send(Message{c.select_other});
        h.app.toasts.clear();
        h.drive(std::move(held));
        ASSERT_EQ(h.app.toasts.size(), 1u) << c.path;
        EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Error) << c.path;
        // The toast has to carry the server's own reason, read here from the "detail" key of the
        // reply.
        EXPECT_NE(h.app.toasts[0].text.find("Code déjà utilisé"), std::string::npos) << h.app.toasts[0].text;
    }
}

// A driver a reload lists no more (deleted elsewhere) is saved as a new driver, made from what
// the form shows.
TEST(RecordSave, AFormWhoseRecordLeftTheListSavesANewOne) {
    TasksRecordsHarness h;
    h.app.enter_screen(Screen::Staff);
    h.server.on("POST", "/api/drivers", Reply::json(201, std::string(R"({"id":")") + kTasksIdA + R"(","employeeNumber":"M-7","lastName":"ROUX","firstName":"Léa"})"));
    // The driver opened from the list, then a reload that lists it no more.
    Driver listed;
    listed.id = tasks_uuid(kTasksIdB);
    listed.employeeNumber = "M-7";
    // The list is set directly, then emptied by a DriversLoaded message as a reload would do. The
    // form still shows the driver, but its id no longer stands for a listed record.
    h.app.drivers = std::vector<Driver>{listed};
    h.send(SelectDriver{listed.id});
    h.send(DriversLoaded{std::vector<Driver>{}});
    // The dates are typed in two notations, year first and day first. Both must be read and sent
    // year first: "31/12/2028" becomes "2028-12-31" in the body.
    h.send(DriverFieldChanged{"hire_date", "2023-09-01"});
    h.send(DriverFieldChanged{"licence_expiry", "31/12/2028"});
    const std::size_t from = h.mark();
    h.send(SaveDriver{});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method + " " + sent[0].target, "POST /api/drivers");
    // The id of the driver that left the list must appear nowhere in the body, or the create would
    // refer to the old record.
    EXPECT_EQ(sent[0].body.find(kTasksIdB), std::string::npos) << sent[0].body;
    EXPECT_NE(sent[0].body.find(R"("employeeNumber":"M-7")"), std::string::npos) << sent[0].body;
    EXPECT_NE(sent[0].body.find(R"("hireDate":"2023-09-01")"), std::string::npos);
    EXPECT_NE(sent[0].body.find(R"("licenceExpiry":"2028-12-31")"), std::string::npos);
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Conducteur enregistré"));
    // From here the form edits the record just made, under the reply's id A and no longer under B.
    EXPECT_EQ(h.app.driver_form.editing_id, std::optional<Uuid>(tasks_uuid(kTasksIdA)));
}

// A value that cannot be read stops the save before any request. The warning names the field by
// its label and says what is expected, and the typed text stays in the form to be corrected.
TEST(RecordSave, UnreadableValuesWarnAndSendNothing) {
    TasksRecordsHarness h;
    Driver d;
    d.id = tasks_uuid(kTasksIdA);
    d.licenceExpiry = Date{2028, 12, 31};
    h.app.drivers = {d};
    h.send(SelectDriver{d.id});
    EXPECT_EQ(h.app.driver_form.licence_expiry, "31/12/2028");
    // Dots in place of slashes are enough to make the date unreadable. The form is not to fall
    // back on the date the driver had before, which would save something the user did not type.
    h.send(DriverFieldChanged{"licence_expiry", "31.12.2028"});
    h.app.vehicle_form.seats = "cinquante";
    const std::size_t from = h.mark();
    h.send(SaveDriver{});
    h.send(SaveVehicle{});
    EXPECT_TRUE(h.writes(from).empty());
    EXPECT_TRUE(h.toasted(ToastKind::Warning,
                          "Valeur illisible, fiche non enregistrée : « Fin permis D » (date JJ/MM/AAAA attendue)"));
    EXPECT_TRUE(h.toasted(ToastKind::Warning,
                          "Valeur illisible, fiche non enregistrée : « Places assises » (nombre entier attendu)"));
    EXPECT_EQ(h.app.driver_form.licence_expiry, "31.12.2028");
    // A save stopped by its own form must leave no pending write, since no reply would ever come
    // to end it.
    EXPECT_TRUE(h.app.replies.writes.empty());
}

TEST(RecordDelete, EachDeleteSendsItsPathAndToasts) {
    struct Case {
        Message message;
        std::string path;
        std::string toast;
    };
    const Uuid id = tasks_uuid(kTasksIdA);
    std::vector<Case> cases;
    cases.push_back({Message{DeleteDriver{id}}, "/api/drivers/", "Conducteur supprimé"});
    cases.push_back({Message{DeleteVehicle{id}}, "/api/vehicles/", "Véhicule supprimé"});
    cases.push_back({Message{DeleteCustomer{id}}, "/api/customers/", "Client supprimé"});
    cases.push_back({Message{DeleteContract{id}}, "/api/contracts/", "Contrat supprimé"});
    cases.push_back({Message{DeleteQuote{id}}, "/api/quotes/", "Devis supprimé"});
    cases.push_back({Message{DeleteSubcontractor{id}}, "/api/subcontractors/", "Sous-traitant supprimé"});
    cases.push_back({Message{DeleteInvoiceDraft{id}}, "/api/invoices/", "Brouillon de facture supprimé"});
    // Each path already ends with a slash, so appending the id gives the full target, for instance
    // "/api/drivers/" followed by id A.
    for (auto& c : cases) {
        TasksRecordsHarness h;
        h.server.on("DELETE", c.path + kTasksIdA, Reply::empty(204));
        h.app.driver_form.editing_id = id;
        const std::size_t from = h.mark();
        h.send(std::move(c.message));
        auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u) << c.path;
        EXPECT_EQ(sent[0].method + " " + sent[0].target, "DELETE " + c.path + kTasksIdA);
        EXPECT_TRUE(h.toasted(ToastKind::Success, c.toast)) << c.toast;
    }
}

// The form is cleared by the press itself and a refusal does not bring it back. The list is
// another matter: the driver leaves it only once the server has accepted, so after a 409 it still
// holds one entry.
TEST(RecordDelete, TheFormEmptiesAtOnceAndARefusalKeepsTheList) {
    TasksRecordsHarness h;
    Driver d;
    d.id = tasks_uuid(kTasksIdA);
    d.lastName = "ROUX";
    h.app.drivers = {d};
    h.send(SelectDriver{d.id});
    h.server.on("DELETE", std::string("/api/drivers/") + kTasksIdA, Reply::json(409, R"({"error":"Conducteur affecté"})"));
    h.send(DeleteDriver{d.id});
    EXPECT_FALSE(h.app.driver_form.editing_id);
    // An emptied form is that of a new driver, and a new driver is active by default.
    EXPECT_TRUE(h.app.driver_form.active);
    EXPECT_EQ(h.app.drivers.size(), 1u);
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
}

// Uses the plain Harness, with nobody logged in. Each message must end without a request and also
// without a toast.
TEST(RecordTasks, WithoutSessionNothingIsSent) {
    Harness h;
    const Uuid id = tasks_uuid(kTasksIdA);
    Invoice inv;
    inv.id = id;
    // The invoice is listed so that the missing session is what stops the status change, not an
    // unknown invoice.
    h.app.invoices = {inv};
    // Counts all requests rather than writes, because the PDF and the sales journal are fetched
    // with GET and a check on writes alone would miss them.
    const std::size_t from = h.server.requests().size();
    // The elements of an initializer list are const, so the loop takes each message by value and
    // moves that copy into send.
    for (Message m : {Message{SaveDriver{}}, Message{SaveQuote{}}, Message{DeleteCustomer{id}},
                      Message{CreateMissionFromQuote{id}}, Message{InvoiceQuote{id}}, Message{DownloadQuotePdf{id}},
                      Message{SetInvoiceStatus{"Paid", id}}, Message{RunRegularBilling{}}, Message{ExportSalesJournal{}},
                      Message{SendInvoiceReminder{id}}})
        h.send(std::move(m));
    EXPECT_EQ(h.server.requests().size(), from);
    EXPECT_TRUE(h.app.toasts.empty());
}

TEST(QuoteFollowUps, MissionAndInvoiceToastsComeFromTheReply) {
    TasksRecordsHarness h;
    const std::string base = std::string("/api/quotes/") + kTasksIdA;
    h.server.on("POST", base + "/mission", Reply::json(200, std::string(R"({"id":")") + kTasksIdA + R"(","number":"D-1"})"));
    // The invoice toast quotes the number found here, F-2026-014. The mission toast has a fixed
    // text, and the D-1 in its reply does not show.
    h.server.on("POST", base + "/invoice", Reply::json(200, std::string(R"({"id":")") + kTasksIdB + R"(","number":"F-2026-014"})"));
    h.send(CreateMissionFromQuote{tasks_uuid(kTasksIdA)});
    h.send(InvoiceQuote{tasks_uuid(kTasksIdA)});
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Mission créée au planning"));
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Facture F-2026-014 créée"));

    // Registering the route again changes its answer to a success with an empty body. The invoice
    // then has no number to announce, and the user gets one message about the unreadable reply.
    h.server.on("POST", base + "/invoice", Reply::empty(200));
    h.app.toasts.clear();
    h.send(InvoiceQuote{tasks_uuid(kTasksIdA)});
    ASSERT_EQ(h.app.toasts.size(), 1u);
    // rfind with position 0 can match at the very start only, so this checks the prefix and leaves
    // the parser's own wording open.
    EXPECT_EQ(h.app.toasts[0].text.rfind("Réponse JSON invalide : ", 0), 0u) << h.app.toasts[0].text;
}

// The mission changes its quote on the server (accepted, linked to the new service): the quote as
// the server answered it is the listed one at once, so a save before the reload keeps the status
// and the link; a save asked while the mission is out waits for it.
TEST(QuoteFollowUps, TheQuoteTheMissionChangedIsTheBaseOfItsNextSave) {
    TasksRecordsHarness h;
    Quote q;
    q.id = tasks_uuid(kTasksIdA);
    q.number = "D-2026-014";
    q.status = "Draft";
    q.title = "Sortie au lac";
    q.tripDate = Date{2026, 3, 5};
    h.app.quotes = std::vector<Quote>{q};
    h.send(SelectQuote{q.id});
    // The quote the save is expected to send: the listed one with the two values the mission
    // changed, and further down the note typed in the form. Title, number and date must come
    // through although the server's reply leaves them out.
    Quote answered = q;
    answered.status = "Accepted";
    answered.segmentIds = {tasks_uuid(kTasksIdB)};
    const std::string base = std::string("/api/quotes/") + kTasksIdA;
    // The server answers with part of the quote: what it changed.
    h.server.on("POST", base + "/mission",
                Reply::json(200, std::string(R"({"id":")") + kTasksIdA + R"(","status":"Accepted","segmentIds":[")" +
                                     kTasksIdB + R"("]})"));
    h.server.on("PUT", base, Reply::echo(200));
    h.send(QuoteFieldChanged{"notes", "Pique-nique"});

    // The mission's request has been answered but its reply is kept from the app, so for the app
    // the write is still out when the save is pressed.
    auto mission = h.held(h.app.update(Message{CreateMissionFromQuote{q.id}}));
    ASSERT_EQ(mission.size(), 1u);
    const std::size_t from = h.mark();
    EXPECT_TRUE(h.held(h.app.update(Message{SaveQuote{}})).empty()) << "the save waits for the mission";
    // Delivering the mission's reply releases the waiting save. The results of that step are
    // delivered too, but the tasks they return are dropped, so no later load can have supplied the
    // status or the link.
    for (Message& m : h.held(h.deliver(std::move(mission[0])))) (void)h.deliver(std::move(m));
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Mission créée au planning"));

    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method + " " + sent[0].target, "PUT " + base);
    const auto body = json::decode<Quote>(sent[0].body);
    ASSERT_TRUE(body) << sent[0].body;
    answered.notes = "Pique-nique";
    // Compares the two quotes encoded in full, so any field lost or altered on the way fails the
    // test, not just status and segments.
    EXPECT_EQ(json::encode(*body), json::encode(answered));
}

// "Créer la mission" pressed while the quote's save is out waits for it and goes built on the
// quote it saved: the server's partial reply is read over that quote, so the price just saved
// stays in the list, the form and the next save.
TEST(QuoteFollowUps, AMissionWaitingForTheQuotesSaveIsReadOverTheSavedQuote) {
    TasksRecordsHarness h;
    Quote q;
    q.id = tasks_uuid(kTasksIdA);
    q.number = "D-2026-015";
    q.status = "Draft";
    q.title = "Sortie au lac";
    q.tripDate = Date{2026, 3, 5};
    q.priceExclTax = 1000;
    h.app.quotes = std::vector<Quote>{q};
    h.send(SelectQuote{q.id});
    const std::string base = std::string("/api/quotes/") + kTasksIdA;
    h.server.on("POST", base + "/mission",
                Reply::json(200, std::string(R"({"id":")") + kTasksIdA + R"(","status":"Accepted","segmentIds":[")" +
                                     kTasksIdB + R"("]})"));
    h.server.on("PUT", base, Reply::echo(200));
    // The price moves from 1000 to 1200. The old value is what would come back if the mission's
    // reply were read over the quote as it was when the form was opened.
    h.send(QuoteFieldChanged{"price_ht", "1200"});
    auto save = h.held(h.app.update(Message{SaveQuote{}}));
    ASSERT_EQ(save.size(), 1u);
    // The mark comes after the save's request, which has already gone out, so the single write
    // counted below is the mission's.
    const std::size_t from = h.mark();
    EXPECT_TRUE(h.held(h.app.update(Message{CreateMissionFromQuote{q.id}})).empty()) << "the mission waits for the save";
    EXPECT_TRUE(h.writes(from).empty());
    for (Message& m : h.held(h.deliver(std::move(save[0])))) (void)h.deliver(std::move(m));
    ASSERT_EQ(h.writes(from).size(), 1u) << "the mission goes once the save is accepted";
    // A mission that had to wait names its quote in the toast, unlike one sent at once as in the
    // test above: by then the user may be looking at something else.
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Devis « D-2026-015 » : Mission créée au planning")) << h.app.toasts.back().text;
    const Quote* listed = h.app.quotes.find(q.id);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->priceExclTax, 1200);
    EXPECT_EQ(listed->status, "Accepted");
    EXPECT_EQ(h.app.quote_form.get("price_ht"), "1200.00");

    // A second save shows what the app now takes as its base. Only a note was typed, so the price,
    // the status and the link in the body must all come from the quote as the save and the mission
    // left it.
    h.send(QuoteFieldChanged{"notes", "Pique-nique"});
    const std::size_t next = h.mark();
    h.send(SaveQuote{});
    const auto sent = h.writes(next);
    ASSERT_EQ(sent.size(), 1u);
    const auto body = json::decode<Quote>(sent[0].body);
    ASSERT_TRUE(body) << sent[0].body;
    EXPECT_EQ(body->priceExclTax, 1200) << sent[0].body;
    EXPECT_EQ(body->status, "Accepted") << sent[0].body;
    EXPECT_EQ(body->segmentIds, std::vector<Uuid>{tasks_uuid(kTasksIdB)}) << sent[0].body;
}

// "Devis" left with its list let go (past the memory budget) while the mission is out and a save
// waits on it: the save goes built on the quote as the mission left it (its kept copy), not on
// the quote the form was filled from.
TEST(QuoteFollowUps, ASaveWaitingOnTheMissionBuildsOnItsKeptCopyOnceTheListIsLetGo) {
    TasksRecordsHarness h;
    Quote q;
    q.id = tasks_uuid(kTasksIdA);
    q.number = "D-2026-016";
    q.status = "Draft";
    q.title = "Sortie au lac";
    q.tripDate = Date{2026, 3, 5};
    q.priceExclTax = 1000;
    h.app.quotes = std::vector<Quote>{q};
    h.send(SelectQuote{q.id});
    const std::string base = std::string("/api/quotes/") + kTasksIdA;
    h.server.on("POST", base + "/mission",
                Reply::json(200, std::string(R"({"id":")") + kTasksIdA + R"(","status":"Accepted","segmentIds":[")" +
                                     kTasksIdB + R"("]})"));
    h.server.on("PUT", base, Reply::echo(200));
    h.server.on("GET", "/api/customers", Reply::json(200, "[]"));
    // The mission is built while the quote is still listed. After the list is let go, its partial
    // reply has to be completed from a copy kept elsewhere.
    auto mission = h.held(h.app.update(Message{CreateMissionFromQuote{q.id}}));
    ASSERT_EQ(mission.size(), 1u);
    h.send(QuoteFieldChanged{"notes", "Pique-nique"});
    const std::size_t from = h.mark();
    EXPECT_TRUE(h.held(h.app.update(Message{SaveQuote{}})).empty()) << "the save waits for the mission";
    // "Clients" opened past the budget: the quotes' list is let go.
    h.app.quotes = RecordList<Quote>{};
    // Changing screen loads the customers, hence the GET route registered above. The quote form
    // and the waiting save must both survive the move.
    h.send(Navigate{Screen::Customers});
    for (Message& m : h.held(h.deliver(std::move(mission[0])))) (void)h.deliver(std::move(m));
    // Looks for the PUT to this quote among all the writes and keeps its body. An empty optional
    // tells "the save was not sent" apart from "the save was sent with the wrong content".
    std::optional<std::string> put;
    for (const auto& w : h.writes(from))
        if (w.method == "PUT" && w.target == base) put = w.body;
    ASSERT_TRUE(put) << "the waiting save was not sent";
    const auto body = json::decode<Quote>(*put);
    ASSERT_TRUE(body) << *put;
    EXPECT_EQ(body->status, "Accepted") << *put;
    EXPECT_EQ(body->segmentIds, std::vector<Uuid>{tasks_uuid(kTasksIdB)}) << *put;
    EXPECT_EQ(body->notes, std::optional<std::string>("Pique-nique")) << *put;
    // The price comes neither from the server's reply nor from the typed note, so finding 1000
    // here shows the kept copy was complete.
    EXPECT_EQ(body->priceExclTax, 1000) << *put;
}

TEST(QuoteEstimate, TariffOfTheChosenCategoryWrittenWithAPoint) {
    TasksRecordsHarness h;
    VehicleCategory first, chosen;
    first.id = tasks_uuid(kTasksIdA);
    first.name = "Minicar";
    chosen.id = tasks_uuid(kTasksIdB);
    chosen.name = "Autocar 55";
    chosen.pricePerKm = 2.5;
    chosen.pricePerHour = 70;
    chosen.minimumPrice = 300;
    // The chosen category is placed second and the first has no tariff, so an estimate that simply
    // took the first category would give another price and another name.
    h.app.vehicle_categories = {first, chosen};
    h.send(SelectQuote{});
    // A new quote starts as a draft leaving at 08:00; the estimate below uses that departure
    // without it being typed.
    EXPECT_EQ(h.app.quote_form.get("status"), "Draft");
    EXPECT_EQ(h.app.quote_form.get("dep_time"), "08:00");
    h.send(QuoteFieldChanged{"km", "180"});
    h.send(SetQuoteRoundTrip{true});
    h.send(SelectQuoteCategory{chosen.id});
    h.send(EstimateQuote{});
    // 180 km × 2,50 + (1 h 30 + 1 h 30) × 70
    EXPECT_EQ(h.app.quote_form.get("price_ht"), "660.00");
    EXPECT_TRUE(h.toasted(ToastKind::Info, "Estimation HT (Autocar 55) : 660.00 €"));

    // 10 km × 2.50 is 25, plus the same 3 hours × 70 makes 235, which is below the minimum of 300.
    h.send(QuoteFieldChanged{"km", "10"});
    h.send(EstimateQuote{});
    EXPECT_EQ(h.app.quote_form.get("price_ht"), "300.00");  // the minimum price

    // Legs shorter than an hour count one hour; fewer than one vehicle counts one.
    VehicleCategory tariff;
    // Keeps the id of the category already chosen in the form, so the selection still finds its
    // tariff after the list is replaced.
    tariff.id = tasks_uuid(kTasksIdB);
    tariff.name = "Car";
    tariff.pricePerKm = 1.5;
    tariff.pricePerHour = 40;
    tariff.minimumPrice = 300;
    h.app.vehicle_categories = {tariff};
    struct Case {
        std::string dep, arr, vehicles, km, price;
    };
    h.send(SetQuoteRoundTrip{false});
    // 150 + 40 = 190, raised to 300. Then 150 + 80 = 230, raised to 300 and multiplied by 3
    // vehicles: 900, so the minimum applies per vehicle. Then 300 + 80 = 380 for 0 vehicles
    // counted as one. Last, 300 + 40 = 340, as missing times count one hour and -3 vehicles count
    // as one.
    for (const Case& c : {Case{"10:00", "10:20", "1", "100", "300.00"}, Case{"08:00", "10:00", "3", "100", "900.00"},
                          Case{"08:00", "10:00", "0", "200", "380.00"}, Case{"", "", "-3", "200", "340.00"}}) {
        h.send(QuoteFieldChanged{"dep_time", c.dep});
        h.send(QuoteFieldChanged{"arr_time", c.arr});
        h.send(QuoteFieldChanged{"vehicles", c.vehicles});
        h.send(QuoteFieldChanged{"km", c.km});
        h.send(EstimateQuote{});
        EXPECT_EQ(h.app.quote_form.get("price_ht"), c.price) << c.dep << "-" << c.arr << " × " << c.vehicles;
    }

    // Without any category there is no tariff to apply, and the user is told what to create or
    // select.
    h.app.vehicle_categories = {};
    h.send(EstimateQuote{});
    EXPECT_TRUE(h.toasted(ToastKind::Warning, "Créez ou sélectionnez une catégorie de véhicule avec tarifs (€/km, €/h)."));
}

TEST(InvoiceTasks, StatusChangeSendsTheWholeInvoiceAndPaidTakesTheWorkingDate) {
    TasksRecordsHarness h;
    h.app.enter_screen(Screen::Invoices);
    Invoice inv;
    inv.id = tasks_uuid(kTasksIdA);
    inv.number = "F-2026-003";
    inv.status = "Issued";
    inv.reference = "BC 12";
    h.app.invoices = {inv};
    // Sets the working date that paidOn must take, so the expected body does not depend on the day
    // the test runs.
    h.app.enter_day(Date{2026, 3, 9});
    // The reply gives another number on purpose and no status. The toast must name the invoice as
    // it was listed, F-2026-003, and the listed status must become the one that was sent.
    h.server.on("PUT", std::string("/api/invoices/") + kTasksIdA, Reply::json(200, std::string(R"({"id":")") + kTasksIdA + R"(","number":"autre"})"));
    std::size_t from = h.mark();
    h.send(SetInvoiceStatus{"Paid", inv.id});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(R"("status":"Paid")"), std::string::npos) << sent[0].body;
    EXPECT_NE(sent[0].body.find(R"("paidOn":"2026-03-09")"), std::string::npos) << sent[0].body;
    EXPECT_NE(sent[0].body.find(R"("reference":"BC 12")"), std::string::npos);
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Facture F-2026-003 mise à jour"));
    // The accepted status is the listed one at once, before the reload lands.
    EXPECT_EQ(h.app.invoices.front().status, "Paid");

    from = h.mark();
    // This id is not in the list, so there is no whole invoice to build the body from and nothing
    // is sent.
    h.send(SetInvoiceStatus{"Paid", tasks_uuid(kTasksIdB)});
    EXPECT_TRUE(h.writes(from).empty());
}

// A reminder changes its invoice on the server (one reminder more) and answers only its PDF:
// "Marquer payée" asked after it waits for the invoices read again, then sends the invoice with
// the reminder.
TEST(InvoiceTasks, AStatusChangeAfterAReminderSendsTheInvoiceAsTheServerHoldsIt) {
    test::TempRoot tmp;
    TasksRecordsHarness h;
    h.app.enter_screen(Screen::Invoices);
    Invoice inv;
    inv.id = tasks_uuid(kTasksIdA);
    inv.number = "F-2026-003";
    inv.status = "Issued";
    inv.issuedOn = Date{2026, 2, 1};
    inv.dueOn = Date{2026, 3, 1};
    h.app.invoices = {inv};
    Invoice reminded = inv;
    // The invoice as the server holds it after the reminder. The app can learn of this entry only
    // from the list route below, because the reminder itself answers with a PDF.
    reminded.reminders = {InvoiceReminder{Date{2026, 3, 5}, 1}};
    const std::string path = std::string("/api/invoices/") + kTasksIdA;
    h.server.on("POST", path + "/remind", Reply::text(200, "%PDF-1.4", "application/pdf"));
    h.server.on("GET", "/api/invoices", Reply::json(200, "[" + json::encode(reminded) + "]"));
    h.server.on("GET", "/api/customers", Reply::json(200, "[]"));
    h.server.on("PUT", path, Reply::echo(200));

    auto remind = h.held(h.app.update(Message{SendInvoiceReminder{inv.id}}));
    ASSERT_EQ(remind.size(), 1u);
    // Delivering the reply returns the reload as a task, kept here undriven. This opens the gap in
    // which the status change is pressed against a list that is out of date.
    Task reload = h.deliver(std::move(remind[0]));
    const std::size_t from = h.mark();
    h.send(SetInvoiceStatus{"Paid", inv.id});
    EXPECT_TRUE(h.writes(from).empty()) << "sent before the invoices were read again";
    // Driving the reload brings the reminder into the list and releases the status change. Sent
    // any earlier, the PUT would have carried an empty list of reminders and erased the new one on
    // the server.
    h.drive(std::move(reload));
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method + " " + sent[0].target, "PUT " + path);
    EXPECT_NE(sent[0].body.find(R"("reminders":[{"on":"2026-03-05","level":1}])"), std::string::npos) << sent[0].body;
    EXPECT_NE(sent[0].body.find(R"("status":"Paid")"), std::string::npos) << sent[0].body;
    EXPECT_EQ(h.opened.size(), 1u) << "the reminder's PDF is opened";
}

TEST(InvoiceTasks, TheBodyHoldsTheFourteenKeysInOrder) {
    TasksRecordsHarness h;
    Invoice inv;
    inv.id = tasks_uuid(kTasksIdA);
    inv.number = "F-1";
    inv.status = "Draft";
    // The reminder has no date, to see what the body puts in its place: the current day, as the
    // expected text shows.
    inv.reminders = {InvoiceReminder{std::nullopt, 1}};
    h.app.invoices = {inv};
    h.server.on("PUT", std::string("/api/invoices/") + kTasksIdA, Reply::json(200, std::string(R"({"id":")") + kTasksIdA + "\"}"));
    const std::size_t from = h.mark();
    h.send(SetInvoiceStatus{"Issued", inv.id});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    const std::string today = today_local().to_string();
    // An exact comparison, so it fixes the order of the keys as well as their values. Issuing a
    // draft without dates fills issuedOn and dueOn with today and leaves paidOn null; absent links
    // go as null and an empty invoice as "lines":[].
    EXPECT_EQ(sent[0].body, std::string(R"({"id":")") + kTasksIdA + R"(","number":"F-1","customerId":null,)" +
                                R"("establishmentId":null,"status":"Issued","issuedOn":")" + today + R"(","dueOn":")" +
                                today + R"(","paidOn":null,"quoteId":null,"contractId":null,"reference":null,)" +
                                R"("notes":null,"lines":[],"reminders":[{"on":")" + today + R"(","level":1}]})");
}

TEST(InvoiceTasks, RegularBillingOfTheSelectedMonth) {
    TasksRecordsHarness h;
    // Each call sets one half of the period and passes the other half back as it stands, ending on
    // March 2026.
    h.app.enter_month(2026, h.app.period_month);
    h.app.enter_month(h.app.period_year, 3);
    h.server.on("POST", "/api/invoices/regular", Reply::json(200, R"({"invoices":2,"services":5,"totalExclTax":1830.5,"warnings":["x"]})"));
    const std::size_t from = h.mark();
    h.send(RunRegularBilling{});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/api/invoices/regular?year=2026&month=3");
    // The period travels in the query and the request has no body.
    EXPECT_TRUE(sent[0].body.empty());
    EXPECT_TRUE(h.toasted(ToastKind::Success, "2 brouillon(s) créé(s) (5 services)"));
}

TEST(Downloads, PathsAndSuggestedNames) {
    TasksRecordsHarness h;
    h.app.enter_month(2026, h.app.period_month);
    h.app.enter_month(h.app.period_year, 2);
    const Uuid id = tasks_uuid(kTasksIdA);
    h.server.on("GET", std::string("/api/quotes/") + kTasksIdA + "/pdf", Reply::text(200, "%PDF-1.4", "application/pdf"));
    h.server.on("GET", std::string("/api/invoices/") + kTasksIdA + "/pdf", Reply::text(200, "%PDF-1.4", "application/pdf"));
    // An empty document is still a successful download and must get its suggested name.
    h.server.on("POST", std::string("/api/invoices/") + kTasksIdA + "/remind", Reply::text(200, "", "application/pdf"));
    h.server.on("GET", "/api/invoices/export", Reply::text(200, "numero;client\n", "text/csv"));
    struct Case {
        Task task;
        std::string name;
    };
    std::vector<Case> cases;
    // The four tasks are made first and run one by one in the loop. The order of the cases
    // matters, since the last request checked at the end must be the journal's.
    cases.push_back({h.app.update(Message{DownloadQuotePdf{id}}), "devis.pdf"});
    cases.push_back({h.app.update(Message{DownloadInvoicePdf{id}}), "facture.pdf"});
    cases.push_back({h.app.update(Message{SendInvoiceReminder{id}}), "relance-facture.pdf"});
    cases.push_back({h.app.update(Message{ExportSalesJournal{}}), "journal-ventes.csv"});
    for (auto& c : cases) {
        // The task is run on the runtime directly instead of through send, so its message can be
        // examined before the app consumes it.
        h.runtime.run(std::move(c.task));
        auto done = h.runtime.take_finished();
        ASSERT_EQ(done.size(), 1u);
        Message m = done[0].take<Message>();
        // The reminder is a write: its reply ends it.
        const api::ApiResult<DownloadedFile>* file = nullptr;
        if (const auto* d = m.get_if<FileDownloaded>()) file = &d->result;
        if (const auto* r = m.get_if<InvoiceReminded>()) file = &r->result;
        // The first check makes sure the message was one of the two expected kinds, the second
        // that the download in it succeeded. Both stop the test, as the name is read through them.
        ASSERT_TRUE(file) << c.name;
        ASSERT_TRUE(*file) << c.name;
        EXPECT_EQ((*file)->name, c.name);
    }
    auto all = h.server.requests();
    // The journal's period comes from the selected month: February 2026 ends on the 28th.
    EXPECT_EQ(all.back().target, "/api/invoices/export?from=2026-02-01&to=2026-02-28");
}

TEST(Downloads, SalesJournalCoversTheWholeMonthAndPurchaseOrderThirtyDays) {
    const Date fallback{2026, 3, 5};
    struct Case {
        std::int32_t year;
        std::uint32_t month;
        std::string from, to;
    };
    // Covers months of 31, 30 and 29 days, 2028 being a leap year. Month 13 does not exist, so
    // both ends take the fallback date instead.
    for (const Case& c : {Case{2026, 3, "2026-03-01", "2026-03-31"}, Case{2028, 2, "2028-02-01", "2028-02-29"},
                          Case{2026, 4, "2026-04-01", "2026-04-30"}, Case{2026, 13, "2026-03-05", "2026-03-05"}}) {
        auto [from, to] = sales_journal_period(c.year, c.month, fallback);
        EXPECT_EQ(from.to_string(), c.from);
        EXPECT_EQ(to.to_string(), c.to) << c.year << "-" << c.month;
    }
    // The end is the first of the month plus 30 days, whatever the month's length: from 1 February
    // 2026, a month of 28 days, that is 3 March, and from 1 December it is the 31st.
    for (const Case& c : {Case{2026, 2, "2026-02-01", "2026-03-03"}, Case{2026, 4, "2026-04-01", "2026-05-01"},
                          Case{2026, 12, "2026-12-01", "2026-12-31"}}) {
        auto [from, to] = purchase_order_period(c.year, c.month, fallback);
        EXPECT_EQ(from.to_string(), c.from);
        EXPECT_EQ(to.to_string(), c.to);
    }
    // The month is padded to two digits in the file name.
    EXPECT_EQ(purchase_order_name(2026, 2), "bon-de-commande-2026-02.pdf");
}

}  // namespace
}  // namespace melvora::app
