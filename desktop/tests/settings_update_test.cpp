// The settings screen's update arms against the fake server: establishments, vehicle
// categories, user accounts, the drivers' portal accounts and their welcome sheets, zoom.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app_test_support.hpp"
#include "app/message/appearance.hpp"
#include "app/message/results.hpp"
#include "app/message/settings.hpp"
#include "app/state/records_state.hpp"
#include "app/state/settings_state.hpp"

namespace melvora::app {
namespace {

using test::TempRoot;

namespace fs = std::filesystem;
using test::Harness;
using testing::Reply;

// Sends messages to the app and checks what comes out: the requests written, the form state, the
// toasts and the files on disk. Records are put straight into the app's lists or come from canned
// replies, which must be registered before the message that asks for them. Most tests use send,
// which carries a message through to its last follow-up. Those about overlapping work call update
// themselves and hold the returned task, so that a second message arrives while the first is
// unfinished.
constexpr const char* kIdA = "0190a1b2-c3d4-7e5f-8a9b-00000000000a";
constexpr const char* kIdB = "0190a1b2-c3d4-7e5f-8a9b-00000000000b";
constexpr const char* kDriver = "0190a1b2-c3d4-7e5f-8a9b-0000000000d1";

// The result is dereferenced without a check: pass only well-formed ids.
Uuid uuid(const char* text) { return *Uuid::parse(text); }

using test::SettingsHarness;

// Establishments.

TEST(Establishments, EditSendsTrimmedTextsAndTheUnshownEmailBack) {
    SettingsHarness h;
    Establishment e;
    e.id = uuid(kIdA);
    e.name = "Autocars du Val";
    e.email = "contact@val.fr";
    e.siret = "123";
    // Placed directly in the app's list, so the selection finds the record without any load from
    // the server.
    h.app.establishments = {e};
    h.send(SelectEstablishment{e.id});
    EXPECT_EQ(h.app.establishment_form.name, "Autocars du Val");
    EXPECT_EQ(h.app.establishment_form.email, "contact@val.fr");
    EXPECT_EQ(h.app.establishment_form.editing_id, e.id);
    h.send(EstablishmentFieldChanged{"city", "  Sorvignac "});
    h.send(EstablishmentFieldChanged{"siret", "   "});
    h.send(EstablishmentFieldChanged{"name", " Autocars du Val "});
    h.send(EstablishmentFieldChanged{"email", "pirate@x.fr"});  // no such input: ignored
    EXPECT_EQ(h.app.establishment_form.email, "contact@val.fr");

    h.server.on("PUT", std::string("/api/establishments/") + kIdA, Reply::json(200, std::string(R"({"id":")") + kIdA + R"(","name":"x"})"));
    const std::size_t from = h.mark();
    h.send(SaveEstablishment{});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method + " " + sent[0].target, std::string("PUT /api/establishments/") + kIdA);
    // Typed text is treated by field: the city loses its outer spaces, a siret of three spaces
    // becomes null, and the name keeps its spaces as typed. Fields that were never filled are
    // written as null, not left out.
    EXPECT_EQ(sent[0].body, std::string(R"({"id":")") + kIdA +
                                R"(","name":" Autocars du Val ","address":null,"postalCode":null,"city":"Sorvignac",)"
                                R"("phone":null,"email":"contact@val.fr","siret":null,"transportLicence":null,)"
                                R"("dispatchPhone":null,"roadSheetFooter":null})");
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Établissement enregistré"));
}

TEST(Establishments, NewOneTakesTheReplyIdBlankNameSendsNothingDeleteResets) {
    SettingsHarness h;
    // A selection without an id opens an empty form, whose save creates a record.
    h.send(SelectEstablishment{});
    h.send(EstablishmentFieldChanged{"name", "   "});
    std::size_t from = h.mark();
    h.send(SaveEstablishment{});
    // A blank name stops the save silently: neither a request nor a toast.
    EXPECT_TRUE(h.writes(from).empty());
    EXPECT_TRUE(h.app.toasts.empty());

    h.server.on("POST", "/api/establishments", Reply::json(200, std::string(R"({"id":")") + kIdB + R"(","name":"Dépôt Nord"})"));
    h.send(EstablishmentFieldChanged{"name", "Dépôt Nord"});
    from = h.mark();
    h.send(SaveEstablishment{});
    ASSERT_EQ(h.writes(from).size(), 1u);
    // With no id in the form, the save is a POST. The reply then supplies the id that later saves
    // need.
    EXPECT_EQ(h.writes(from)[0].method, "POST");
    EXPECT_EQ(h.app.establishment_form.editing_id, uuid(kIdB)) << "a second save must update, not create again";
    // The write flag must be down again once the reply has been handled.
    EXPECT_FALSE(h.app.writing("establishments"));

    h.server.on("DELETE", std::string("/api/establishments/") + kIdB, Reply::empty(204));
    h.send(DeleteEstablishment{uuid(kIdB)});
    // The form was showing the deleted record, so it has to drop both the id and the name;
    // otherwise the next save would aim at a record that is gone.
    EXPECT_FALSE(h.app.establishment_form.editing_id);
    EXPECT_EQ(h.app.establishment_form.name, "");
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Établissement supprimé"));
}

// Vehicle categories.

TEST(VehicleCategories, SelectWritesTheNumbersWithTheirDecimals) {
    SettingsHarness h;
    VehicleCategory c;
    c.id = uuid(kIdA);
    c.code = "GT";
    c.name = "Grand tourisme";
    c.seats = 55;
    c.lengthMeters = 12;
    c.pricePerKm = 2.1;
    h.app.vehicle_categories = {c};
    h.send(SelectVehicleCategory{c.id});
    const auto& f = h.app.vehicle_category_form;
    EXPECT_EQ(f.seats, "55");
    // Lengths show one decimal and prices two, so 12 reads "12.0" and 2.1 reads "2.10". A price
    // that is absent shows as empty text, not as zero.
    EXPECT_EQ(f.length, "12.0");
    EXPECT_EQ(f.price_km, "2.10");
    EXPECT_EQ(f.price_hour, "");
    EXPECT_EQ(f.editing_id, c.id);
    // The list holds only kIdA. An id it does not hold must empty the form, or GT's values would
    // stay on screen under a selection that no longer matches them.
    h.send(SelectVehicleCategory{uuid(kIdB)});  // no longer listed: a new category
    EXPECT_FALSE(h.app.vehicle_category_form.editing_id);
    EXPECT_EQ(h.app.vehicle_category_form.code, "");
}

TEST(VehicleCategories, SavedValuesFollowTheReadingRules) {
    // One row is a set of typed fields and its outcome. A row with fragments expects one request
    // containing them all; a row without any expects a refusal with a warning.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> typed;
        std::vector<std::string> in_body;
    };
    // The fields do not share one reading rule. Seats accept outer spaces (" 55 " gives 55), while
    // a decimal with a leading space is refused. A decimal accepts a comma ("12,5" gives 12.5),
    // and a lone no-break space counts as blank and gives null. A blank code becomes "CAT", but a
    // code with text keeps its spaces.
    const std::vector<Case> cases = {
        {"comma decimal", {{"length", "12,5"}, {"price_km", "1,85"}}, {R"("lengthMeters":12.5)", R"("pricePerKm":1.85)"}},
        // Text that does not read warns and sends nothing (no body expected).
        {"space before a decimal", {{"length", " 12,5"}}, {}},
        {"unit after a decimal", {{"length", "12 m"}, {"min_price", "inf"}}, {}},
        {"seats trimmed", {{"seats", " 55 "}}, {R"("seats":55)"}},
        {"seats unreadable", {{"seats", "55 pl"}}, {}},
        {"blank decimal", {{"length", "\u00a0"}}, {R"("lengthMeters":null)"}},
        {"blank code", {{"code", "   "}}, {R"("code":"CAT")"}},
        {"code kept with its spaces", {{"code", " GT "}}, {R"("code":" GT ")"}},
    };
    for (const Case& c : cases) {
        // A new harness for each row: a toast or a typed value left by the previous row could
        // otherwise make this one pass.
        SettingsHarness h;
        h.server.on("POST", "/api/vehicle-categories", Reply::json(200, std::string(R"({"id":")") + kIdA + R"(","code":"x","name":"x"})"));
        h.send(SelectVehicleCategory{});
        // Typed in every row, so that rows differ only in the values under test.
        h.send(VehicleCategoryFieldChanged{"name", "Midibus"});
        for (const auto& [key, text] : c.typed) {
            VehicleCategoryFieldChanged m;
            m.key = key;
            m.text = text;
            h.send(m);
        }
        const std::size_t from = h.mark();
        h.send(SaveVehicleCategory{});
        const auto sent = h.writes(from);
        if (c.in_body.empty()) {
            EXPECT_TRUE(sent.empty()) << c.what;
            // Stops the test here if there is no toast, because back() needs at least one.
            ASSERT_FALSE(h.app.toasts.empty());
            EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Warning) << c.what;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.what;
        // Looks for fragments only, so a row need not spell out the fields it does not touch.
        for (const auto& part : c.in_body) EXPECT_NE(sent[0].body.find(part), std::string::npos) << c.what << ": " << sent[0].body;
        EXPECT_TRUE(h.toasted(ToastKind::Success, "Catégorie de véhicule enregistrée")) << c.what;
    }
}

TEST(VehicleCategories, UpdateKeepsTheNightStayPriceAndOneSaveAtATime) {
    SettingsHarness h;
    VehicleCategory c;
    c.id = uuid(kIdA);
    c.code = "GT";
    c.name = "Grand tourisme";
    // Nothing in this test types this price, so it can reach the body only from the selected
    // record.
    c.nightStayPrice = 95.5;
    h.app.vehicle_categories = {c};
    h.send(SelectVehicleCategory{c.id});
    h.server.on("PUT", std::string("/api/vehicle-categories/") + kIdA, Reply::json(200, std::string(R"({"id":")") + kIdA + R"(","code":"GT","name":"x"})"));
    // Both tasks are taken before either is driven. Using send would finish the first save before
    // the second was asked, and the two would never overlap.
    Task first = h.app.update(SaveVehicleCategory{});
    Task second = h.app.update(SaveVehicleCategory{});  // the first is still on its way
    const std::size_t from = h.mark();
    h.drive(std::move(first));
    h.drive(std::move(second));
    const auto sent = h.writes(from);
    // The second task exists but writes nothing: while the first save is pending, another one is
    // dropped rather than queued.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(R"("nightStayPrice":95.5)"), std::string::npos) << sent[0].body;

    h.server.on("DELETE", std::string("/api/vehicle-categories/") + kIdA, Reply::empty(204));
    h.send(DeleteVehicleCategory{c.id});
    EXPECT_FALSE(h.app.vehicle_category_form.editing_id);
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Catégorie supprimée"));
}

// User accounts.

UserDto planner() {
    // Differs from the defaults of an empty form, which are the Operator role and an active
    // account. A save that fell back to those defaults instead of the loaded values would
    // therefore show in the body.
    UserDto u;
    u.id = uuid(kIdA);
    u.username = "s.marcillac";
    u.displayName = "Sylvie Marcillac";
    u.role = "Driver";
    u.active = false;
    u.expiresOn = Date{2026, 12, 31};
    u.modules = std::vector<std::string>{"planning", "fleet"};
    u.readOnlyModules = std::vector<std::string>{"billing"};
    u.driverId = uuid(kDriver);
    return u;
}

// A new password on an existing account costs two requests, so two routes are registered below.
// The account goes first with the password in its body, then the password goes alone to its own
// path. Both carry "n0uveau" without the spaces typed around it.
TEST(UserAccounts, UpdateKeepsTheLoadedRightsAndTheRoleThenEmptiesThePassword) {
    SettingsHarness h;
    h.app.user_accounts = {planner()};
    h.send(SelectUserAccount{uuid(kIdA)});
    EXPECT_EQ(h.app.user_account_form.get("role"), "Driver");
    // The active flag is kept on the settings screen's state, not among the form's texts, so it is
    // checked apart from them.
    EXPECT_FALSE(h.app.settings_screen->user_account_active);
    h.send(UserAccountFieldChanged{"password", "  n0uveau "});
    h.send(SetUserAccountActive{true});
    h.server.on("PUT", std::string("/api/users/") + kIdA, Reply::json(200, std::string(R"({"id":")") + kIdA + "\"}"));
    h.server.on("PUT", std::string("/api/users/") + kIdA + "/password", Reply::empty(204));
    const std::size_t from = h.mark();
    h.send(SaveUserAccount{});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body,
              R"({"username":"s.marcillac","displayName":"Sylvie Marcillac","role":"Driver","active":true,)"
              R"("expiresOn":"2026-12-31","password":"n0uveau","modules":["planning","fleet"],)"
              R"("readOnlyModules":["billing"],"driverId":")" + std::string(kDriver) + R"("})");
    EXPECT_EQ(sent[1].target, std::string("/api/users/") + kIdA + "/password");
    EXPECT_EQ(sent[1].body, R"({"password":"n0uveau"})");
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Compte utilisateur enregistré"));
    EXPECT_EQ(h.app.user_account_form.get("password"), "") << "the password is not kept on screen";

    // The list reloaded without the account: the rights seen at selection still go back.
    h.app.user_accounts.clear();
    const std::size_t again = h.mark();
    h.send(SaveUserAccount{});
    // Only one request this time: the password field was emptied by the save before, so the
    // password path is not called again.
    ASSERT_EQ(h.writes(again).size(), 1u);
    EXPECT_NE(h.writes(again)[0].body.find(R"("modules":["planning","fleet"])"), std::string::npos);
}

// The display name saved and accepted, the list's reload held: a second save (a new role) carries
// the accepted name, not the one listed before.
TEST(UserAccounts, AnAcceptedSaveIsTheBaseOfTheNextWhileTheReloadIsHeld) {
    SettingsHarness h;
    h.app.user_accounts = {planner()};
    h.send(SelectUserAccount{uuid(kIdA)});
    // The reply holds nothing but the id, so the accepted display name cannot be learned from it.
    h.server.on("PUT", std::string("/api/users/") + kIdA, Reply::json(200, std::string(R"({"id":")") + kIdA + "\"}"));
    h.send(UserAccountFieldChanged{"display_name", "Sylvie M."});
    // Done by hand instead of with send: run performs the request, take_finished hands over the
    // answer and update applies it. The task returned by that last call is the reload, and
    // discarding it leaves the list with the old name.
    h.runtime.run(h.app.update(SaveUserAccount{}));
    for (auto& reply : h.runtime.take_finished()) (void)h.app.update(reply.take<Message>());  // its reload held
    // Only the login is edited for the second save. The display name must therefore come from the
    // accepted save, as the list still says "Sylvie Marcillac".
    h.send(UserAccountFieldChanged{"username", "s.marc"});
    const std::size_t from = h.mark();
    h.runtime.run(h.app.update(SaveUserAccount{}));
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(R"("username":"s.marc","displayName":"Sylvie M.")"), std::string::npos) << sent[0].body;
}

TEST(UserAccounts, CreationTakesTheReplyIdARefusalKeepsTheFormAndDeleteResets) {
    SettingsHarness h;
    // An empty selection gives the starting values of a new account: Operator and active.
    h.send(SelectUserAccount{});
    EXPECT_EQ(h.app.user_account_form.get("role"), "Operator");
    EXPECT_TRUE(h.app.settings_screen->user_account_active);
    h.send(UserAccountFieldChanged{"username", " l.roux "});
    std::size_t from = h.mark();
    h.send(SaveUserAccount{});  // no display name
    // A login alone is not enough; without a display name nothing is sent.
    EXPECT_TRUE(h.writes(from).empty());

    h.send(UserAccountFieldChanged{"display_name", "Léa Roux"});
    h.send(UserAccountFieldChanged{"password", "s3cret"});
    h.server.on("POST", "/api/users", Reply::json(409, R"({"detail":"Cet identifiant existe déjà"})"));
    h.send(SaveUserAccount{});
    // The toast shows the detail text of the refused reply itself.
    EXPECT_TRUE(h.toasted(ToastKind::Error, "Cet identifiant existe déjà"));
    EXPECT_EQ(h.app.user_account_form.get("password"), "s3cret") << "a refusal keeps what was typed";
    // Still without an id, so trying again creates the account instead of updating one.
    EXPECT_FALSE(h.app.user_account_form.editing_id);

    // Registering the same route again replaces its answer, so the next attempt is accepted.
    h.server.on("POST", "/api/users", Reply::json(200, std::string(R"({"id":")") + kIdB + "\"}"));
    from = h.mark();
    h.send(SaveUserAccount{});
    auto sent = h.writes(from);
    // Unlike an update, a creation needs no second request: the password travels in the POST body
    // only. The login keeps the spaces typed around it.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(R"("username":" l.roux ")"), std::string::npos);
    EXPECT_NE(sent[0].body.find(R"("password":"s3cret")"), std::string::npos);
    EXPECT_EQ(h.app.user_account_form.editing_id, uuid(kIdB));
    EXPECT_EQ(h.app.user_account_form.get("password"), "");

    // The next password goes to the account the creation made.
    h.server.on("PUT", std::string("/api/users/") + kIdB, Reply::json(200, std::string(R"({"id":")") + kIdB + "\"}"));
    h.server.on("PUT", std::string("/api/users/") + kIdB + "/password", Reply::empty(204));
    h.send(UserAccountFieldChanged{"password", "autre1"});
    from = h.mark();
    h.send(SaveUserAccount{});
    sent = h.writes(from);
    // The account now has an id, so a typed password again takes its own request after the
    // account's.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].target, std::string("/api/users/") + kIdB + "/password");

    h.server.on("DELETE", std::string("/api/users/") + kIdB, Reply::empty(204));
    // Turned off first, so that the deletion visibly puts the flag back to its starting value.
    h.send(SetUserAccountActive{false});
    h.send(DeleteUserAccount{uuid(kIdB)});
    EXPECT_FALSE(h.app.user_account_form.editing_id);
    EXPECT_EQ(h.app.user_account_form.get("role"), "Operator");
    EXPECT_TRUE(h.app.settings_screen->user_account_active);
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Compte supprimé"));
}

// Drivers' portal accounts.

std::string issued(const std::string& name, bool with_expiry) {
    // The name is pasted into the JSON as it is, so a caller must escape quotes itself. Without
    // the expiry the field is left out altogether, not set to null.
    return std::string(R"({"userId":")") + kIdB + R"(","driverId":")" + kDriver + R"(","fullName":")" + name +
           R"(","username":"c042","password":"Tmp-42x")" + (with_expiry ? R"(,"expiresOn":"2026-03-12")" : "") + "}";
}

TEST(DriverAccounts, CreateAndResetReplaceTheIssuedAccounts) {
    SettingsHarness h;
    h.server.on("POST", "/api/driver-accounts", Reply::json(200, "[" + issued("Jean Dupré", true) + "," + issued("Ana", true) + "]"));
    std::size_t from = h.mark();
    h.send(CreateDriverAccounts{});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    // Creation names no driver and sends null, whereas a reset sends a list with the one driver.
    EXPECT_EQ(sent[0].body, R"({"driverIds":null})");
    EXPECT_EQ(h.app.driver_credentials.size(), 2u);
    EXPECT_TRUE(h.toasted(ToastKind::Success, "2 compte(s) prêt(s) — cliquez « Fiches de bienvenue PDF » pour imprimer."));
    // The POST itself accounts for one request after the mark; anything beyond that comes from the
    // reload.
    EXPECT_GT(h.server.requests().size(), from + 1) << "the screen is reloaded";

    h.server.on("POST", "/api/driver-accounts/reset", Reply::json(500, R"({"detail":"panne"})"));
    h.send(ResetDriverAccount{uuid(kDriver)});
    EXPECT_EQ(h.app.driver_credentials.size(), 2u) << "a failure keeps the accounts issued before";

    // An accepted reply replaces the issued accounts even when it is empty, so the two from before
    // disappear and the toast counts 0.
    h.server.on("POST", "/api/driver-accounts/reset", Reply::json(200, "[]"));
    from = h.mark();
    h.send(ResetDriverAccount{uuid(kDriver)});
    sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, std::string(R"({"driverIds":[")") + kDriver + R"("]})");
    EXPECT_TRUE(h.app.driver_credentials.empty());
    EXPECT_TRUE(h.toasted(ToastKind::Success, "0 compte(s) prêt(s) — cliquez « Fiches de bienvenue PDF » pour imprimer."));
    from = h.mark();
    h.send(DownloadWelcomeSheets{});
    // An unchanged mark means that not even a read went out.
    EXPECT_EQ(h.mark(), from) << "nothing issued: nothing asked";
}

// What a reset made of the account only the server knows: a second reset of the driver asked
// before the accounts are read again waits for that read, then goes; another driver's goes at once.
TEST(DriverAccounts, ASecondResetWaitsForTheAccountsReadAgain) {
    SettingsHarness h;
    const char* other = "0190a1b2-c3d4-7e5f-8a9b-0000000000d2";
    h.server.on("POST", "/api/driver-accounts/reset", Reply::json(200, "[" + issued("Jean Dupré", true) + "]"));
    // Stepped by hand so that the reload stays in a variable. Until it is driven, the app is in
    // the state between an accepted reset and the accounts read again.
    h.runtime.run(h.app.update(ResetDriverAccount{uuid(kDriver)}));
    Task reload = Task::none();
    for (auto& any : h.runtime.take_finished()) reload = h.app.update(any.take<Message>());
    ASSERT_FALSE(reload.is_none()) << "the accepted reset reloads the accounts";

    // Taken after the first reset's POST, which is therefore not among the writes counted below.
    const std::size_t from = h.mark();
    h.send(ResetDriverAccount{uuid(kDriver)});
    EXPECT_TRUE(h.writes(from).empty()) << "the second reset waits for the accounts";
    // Its answer is not handed over: the reload it would start is not the one awaited.
    h.runtime.run(h.app.update(ResetDriverAccount{uuid(other)}));
    (void)h.runtime.take_finished();
    ASSERT_EQ(h.writes(from).size(), 1u) << "another driver's goes at once";
    // Reading the accounts again releases the waiting reset, which then goes out without another
    // message from the user.
    h.drive(std::move(reload));
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 2u);
    // The order shows who waited: the other driver's reset was asked second but is written first.
    EXPECT_EQ(sent[0].body, std::string(R"({"driverIds":[")") + other + R"("]})");
    EXPECT_EQ(sent[1].body, std::string(R"({"driverIds":[")") + kDriver + R"("]})");
}

TEST(DriverAccounts, WelcomeSheetsArePrivateAndLeaveWithTheSession) {
    // Declared before the harness so that it is destroyed after it: the folder outlives the app
    // that writes into it.
    TempRoot tmp;
    SettingsHarness h;
    // Two awkward inputs at once: an account without an expiry, and a name whose escaped quotes
    // must survive decoding and encoding.
    h.server.on("POST", "/api/driver-accounts", Reply::json(200, "[" + issued("Jean \\\"Jo\\\" Dupré", false) + "]"));
    h.server.on("POST", "/api/driver-accounts/sheets", Reply::text(200, "%PDF-sheets", "application/pdf"));
    h.server.on("POST", "/api/auth/logout", Reply::empty(204));
    h.send(CreateDriverAccounts{});
    const std::size_t from = h.mark();
    h.send(DownloadWelcomeSheets{});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/api/driver-accounts/sheets");
    // The accounts go back as they were issued, except that the missing expiry is filled with
    // today's local date.
    EXPECT_EQ(sent[0].body, std::string(R"({"accounts":[{"userId":")") + kIdB + R"(","driverId":")" + kDriver +
                                R"(","fullName":"Jean \"Jo\" Dupré","username":"c042","password":"Tmp-42x","expiresOn":")" +
                                today_local().to_string() + R"("}]})");
    const fs::path file = tmp.folder() / "fiches-bienvenue-conducteurs.pdf";
    ASSERT_TRUE(fs::exists(file));
    struct stat st {};
    ASSERT_EQ(stat(tmp.folder().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: 0700 lets only the owner in.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Exporté et ouvert : fiches-bienvenue-conducteurs.pdf"));
    EXPECT_EQ(h.app.driver_credentials.size(), 1u) << "the sheets can be printed again";

    h.send(Logout{});
    // Logging out removes the file from disk and also empties the issued accounts held in memory.
    EXPECT_FALSE(fs::exists(file)) << "the sheets hold temporary passwords";
    EXPECT_TRUE(h.app.driver_credentials.empty());

    // Sheets that arrive once the session is over are not written.
    h.drive(h.app.update(WelcomeSheetsDownloaded{DownloadedFile{"fiches-bienvenue-conducteurs.pdf", {'%', 'P'}}}));
    EXPECT_FALSE(fs::exists(file));
    h.app.closing();  // nothing left to remove: no error
}

TEST(DriverAccounts, TheFileIsRemovedWhenTheWindowCloses) {
    TempRoot tmp;
    Harness h;
    // The folder and the file are made by the test, not by a download. Closing must therefore find
    // the sheets by their place and name, without having written them in this run.
    fs::create_directory(tmp.folder());
    chmod(tmp.folder().c_str(), 0700);
    const fs::path file = tmp.folder() / "fiches-bienvenue-conducteurs.pdf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // closing() looks for it.
    std::ofstream(file) << "%PDF";
    h.app.closing();
    EXPECT_FALSE(fs::exists(file));
}

// Zoom steps.

TEST(Zoom, StepsRoundToATenthThenStayWithinBounds) {
    // A step of a tenth is rounded first and bounded second. From 0.75 up, 0.85 rounds to 0.9;
    // from 0.75 down, 0.65 rounds to 0.7 and is raised to 0.75. Bounding first would give 0.75 and
    // then round it to 0.8. At the top, 1.5 steps to 1.6 and is brought back to 1.5.
    struct Case {
        float from;
        bool in;
        float to;
    };
    for (const Case& c : {Case{0.75f, true, 0.9f}, Case{0.75f, false, 0.75f}, Case{0.8f, false, 0.75f},
                          Case{1.25f, true, 1.4f}, Case{1.25f, false, 1.2f}, Case{1.5f, true, 1.5f}}) {
        Harness h;
        h.app.settings.uiScale = c.from;
        const int saves = h.saves;
        if (c.in) h.send(ZoomIn{});
        else h.send(ZoomOut{});
        // Compared with a tolerance, as most tenths have no exact float value.
        EXPECT_NEAR(h.app.settings.uiScale, c.to, 1e-5) << c.from << (c.in ? " +" : " −");
        // A step saves the settings exactly once, even at a bound where the scale does not move.
        EXPECT_EQ(h.saves, saves + 1);
    }
    Harness h;
    // A scale set directly is not rounded to a tenth: 1.25 stays 1.25. It is exact in a float, so
    // plain equality holds.
    h.send(SetUiScale{1.25f});
    EXPECT_EQ(h.app.settings.uiScale, 1.25f);
}

}  // namespace
}  // namespace melvora::app
