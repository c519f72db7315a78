// The settings forms against the fake server: an unchanged save sends back the record as loaded,
// awkward values included, and a reload keeps what the user typed in the account form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/message/settings.hpp"
#include "app/state/settings_state.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "records/commerce.hpp"
#include "records/fleet.hpp"
#include "api/endpoints/staff.hpp"

namespace melvora::app {
namespace {

using testing::Reply;

// Drives the settings screen with the same messages its forms send, then compares the exact JSON
// of the PUT that reaches the fake server. A test serves an answer, selects a record, takes a mark
// and saves; the writes recorded after that mark are what it judges. The first test runs four
// kinds of record through one table. The second keeps a single rig alive, so its phases depend on
// the form state left by the phase before.
constexpr const char* kId = "0190a1b2-c3d4-7e5f-8a9b-00000000000a";
constexpr const char* kRoundTripDriver = "0190a1b2-c3d4-7e5f-8a9b-0000000000d1";

// Dereferences the parse result unchecked, so the text has to be a well-formed UUID.
Uuid roundtrip_uuid(const char* text) { return *Uuid::parse(text); }

using SettingsRig = test::SettingsHarness;

// Decodes and re-encodes a record to get the expected body in the codec's own field order and
// number spelling. A text that does not decode fails here and yields an empty string, so the later
// body comparison fails too.
template <class T>
std::string canonical(const std::string& one) {
    auto r = json::decode<T>(one);
    EXPECT_TRUE(r) << one;
    return r ? json::encode(*r) : std::string();
}

// The leading, doubled and trailing spaces are deliberate: a save that tidied untouched names
// would no longer match. The id, createdAt and mustChangePassword fields are loaded but have no
// place in the save body.
const std::string kAccount =
    R"({"id":")" + std::string(kId) +
    R"(","username":" s.marcillac","displayName":"Sylvie  Marcillac ","role":"Driver","active":false,)"
    R"("expiresOn":"2026-12-31","createdAt":"2025-01-02T03:04:05Z","modules":["planning","fleet"],)"
    R"("readOnlyModules":["billing"],"driverId":")" + kRoundTripDriver + R"(","mustChangePassword":true})";

/// The save body of the account as loaded: its names, role, flag, validity, rights and driver.
const std::string kAccountBody =
    R"({"username":" s.marcillac","displayName":"Sylvie  Marcillac ","role":"Driver","active":false,)"
    R"("expiresOn":"2026-12-31","password":null,"modules":["planning","fleet"],"readOnlyModules":["billing"],)"
    R"("driverId":")" + std::string(kRoundTripDriver) + R"("})";

TEST(SettingsRoundTrip, AnUnchangedSaveSendsTheLoadedRecord) {
    struct Case {
        const char* name;
        std::string path;
        std::string served;  ///< what the load of `path` answers
        std::string target;  ///< where the save goes
        std::string body;
        Message select;
        Message save;
    };
    // The phone keeps its outer spaces and the footer its final newline, since text nobody edited
    // must go back untrimmed.
    const std::string establishment =
        R"({"id":")" + std::string(kId) +
        R"(","name":" Dépôt Nord ","address":"1 rue\u00a0Haute","postalCode":"07000","city":"Privas","phone":" 04 75 ",)"
        R"("email":"nord@example.org","siret":"123 456 789 00012","transportLicence":"L-7","dispatchPhone":"06",)"
        R"("roadSheetFooter":"Bonne route\n"})";
    // The numbers have more decimals than the form displays. A length of 9.345 rebuilt from a text
    // with one decimal would go back as 9.3, so an unedited value must come from the loaded
    // record.
    const std::string category =
        R"({"id":")" + std::string(kId) +
        R"(","code":" MIDI","name":"Midibus","seats":33,"lengthMeters":9.345,"pricePerKm":1.23456,)"
        R"("pricePerHour":45.5,"minimumPrice":123456789.12,"nightStayPrice":80.125})";
    // A single object, not a list: it has no id in its path, and opening its tab is what selects
    // it.
    const std::string driver_app =
        R"({"id":7,"planningDaysAhead":21,"counters":true,"leaveRequests":false,"leaveBalance":true,"exchanges":false,)"
        R"("availabilities":true,"incidents":false,"vehicleReports":true,"vehicleChecks":false,"validities":true,"roadSheet":true,)"
        R"("payroll":false,"helpContact":" 04 75 00 ","varonquelleCode":"VQ-9"})";
    const std::string one = std::string("/") + kId;
    const std::vector<Case> cases = {
        {"establishment", "/api/establishments", "[" + establishment + "]", "/api/establishments" + one,
         canonical<Establishment>(establishment), SelectEstablishment{roundtrip_uuid(kId)}, SaveEstablishment{}},
        {"vehicle category", "/api/vehicle-categories", "[" + category + "]", "/api/vehicle-categories" + one,
         canonical<VehicleCategory>(category), SelectVehicleCategory{roundtrip_uuid(kId)}, SaveVehicleCategory{}},
        {"user account", "/api/users", "[" + kAccount + "]", "/api/users" + one, kAccountBody,
         SelectUserAccount{roundtrip_uuid(kId)}, SaveUserAccount{}},
        {"drivers' app", "/api/driver-accounts/settings", driver_app, "/api/driver-accounts/settings",
         canonical<DriverAppSettings>(driver_app), SelectSettingsTab{SettingsTab::DriverApp}, SaveDriverAppSettings{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRig h;
        h.serve(c.path, c.served);
        // The PUT answers with one record, so the list brackets are cut off: "[{a}]" has 5
        // characters and substr(1, 3) leaves "{a}". This works because the lists served here hold
        // exactly one record.
        h.server.on("PUT", c.target, Reply::json(200, c.served.front() == '[' ? c.served.substr(1, c.served.size() - 2) : c.served));
        h.send(Message(c.select));
        // Marked after the selection, so that only what the save writes is counted.
        const std::size_t from = h.mark();
        h.send(Message(c.save));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].target, "PUT " + c.target);
        EXPECT_EQ(sent[0].body, c.body);
    }
}

TEST(UserAccountForm, AReloadRefreshesTheUntouchedFieldsAndKeepsTheEditedOnes) {
    SettingsRig h;
    h.serve("/api/users", "[" + kAccount + "]");
    h.send(SelectUserAccount{roundtrip_uuid(kId)});
    h.send(UserAccountFieldChanged{"display_name", "Sylvie M."});
    // Another client renamed the login, made the account an operator and let it in.
    std::string changed = kAccount;
    // The counts are the lengths of the old texts: 12 for the login with its leading space, 8 for
    // the quoted role, 14 for the flag with its key. They must follow any change to kAccount.
    changed.replace(changed.find(" s.marcillac"), 12, "smarcillac");
    changed.replace(changed.find("\"Driver\""), 8, "\"Operator\"");
    changed.replace(changed.find("\"active\":false"), 14, "\"active\":true");
    // Serving again also makes the app load the new answer; the checks below read the form with no
    // message in between.
    h.serve("/api/users", "[" + changed + "]");
    EXPECT_EQ(h.app.user_account_form.get("display_name"), "Sylvie M.");
    EXPECT_EQ(h.app.user_account_form.get("username"), "smarcillac");
    EXPECT_EQ(h.app.user_account_form.get("role"), "Operator");
    EXPECT_TRUE(h.app.settings_screen->user_account_active);

    h.server.on("PUT", std::string("/api/users/") + kId, Reply::json(200, changed));
    std::size_t from = h.mark();
    h.send(SaveUserAccount{});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    // One body mixes both sources: the display name from the form, the rest from the reloaded
    // record. No password was typed, so it goes as null and no separate password request follows.
    EXPECT_EQ(sent[0].body, R"({"username":"smarcillac","displayName":"Sylvie M.","role":"Operator","active":true,)"
                            R"("expiresOn":"2026-12-31","password":null,"modules":["planning","fleet"],)"
                            R"("readOnlyModules":["billing"],"driverId":")" + std::string(kRoundTripDriver) + R"("})");
    // An accepted save clears the edit marks, which lets the next reload refresh the display name
    // as well.
    EXPECT_FALSE(h.app.user_account_form.edited.any());

    // A role and a flag chosen in the form go over the loaded ones; a re-selection refills whole.
    h.send(UserAccountRoleChanged{"Admin"});
    h.send(SetUserAccountActive{false});
    h.serve("/api/users", "[" + kAccount + "]");
    EXPECT_EQ(h.app.user_account_form.get("role"), "Admin");
    EXPECT_FALSE(h.app.settings_screen->user_account_active);
    from = h.mark();
    h.send(SaveUserAccount{});
    sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    // The names are the reloaded ones with their spaces, while the role is the chosen Admin and
    // not the reloaded Driver.
    EXPECT_NE(sent[0].body.find(R"("username":" s.marcillac","displayName":"Sylvie  Marcillac ","role":"Admin","active":false)"),
              std::string::npos)
        << sent[0].body;
    // Pressing the open account again keeps what was typed.
    h.send(UserAccountRoleChanged{"Demo"});
    h.send(SelectUserAccount{roundtrip_uuid(kId)});
    EXPECT_EQ(h.app.user_account_form.get("role"), "Demo");
    EXPECT_TRUE(h.app.user_account_form.edited.any());
}

}  // namespace
}  // namespace melvora::app
