// The user accounts and the drivers' app switches through a save whose reply is held: what was
// typed or ticked meanwhile, or on another account, stays.
#include <gtest/gtest.h>

#include <string>

#include "app/chrome/form_fields.hpp"
#include "app/message/settings.hpp"
#include "app/state/settings_state.hpp"
#include "app_test_support.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace settings_held_saves {

using testing::Reply;

constexpr const char* kFirst = "0190a1b2-c3d4-7e5f-8a9b-00000000001a";
constexpr const char* kSecond = "0190a1b2-c3d4-7e5f-8a9b-00000000001b";

Uuid uuid(const char* text) { return *Uuid::parse(text); }

std::string account_json(const char* id, const char* username) {
    return R"({"id":")" + std::string(id) + R"(","username":")" + username +
           R"(","displayName":"Sylvie Marcillac","role":"Operator","active":true,"modules":["planning"],"readOnlyModules":[]})";
}

// Edit the display name, save with the reply held, then type a login and a password (or move to
// the second account and type there): an acceptance settles the display name only, a refusal
// nothing. The password typed meanwhile was not sent and stays on screen.
TEST(UserAccounts, ASaveSettlesWhatItSentOnTheAccountItWasSentFor) {
    for (const bool accepted : {true, false})
        for (const bool moved_on : {false, true}) {
            SCOPED_TRACE(std::string(accepted ? "accepted" : "refused") + (moved_on ? ", moved on" : ""));
            test::SettingsHarness h;
            h.serve("/api/users", "[" + account_json(kFirst, "s.marcillac") + "," + account_json(kSecond, "j.roux") + "]");
            h.server.on("PUT", std::string("/api/users/") + kFirst,
                        accepted ? Reply::json(200, account_json(kFirst, "s.marcillac"))
                                 : Reply::json(409, R"({"detail":"Refusé"})"));
            h.send(SelectUserAccount{uuid(kFirst)});
            h.send(UserAccountFieldChanged{"display_name", "A"});
            Task held = h.app.update(SaveUserAccount{});
            ASSERT_FALSE(held.is_none());
            h.send(UserAccountFieldChanged{"username", "B"});
            h.send(UserAccountFieldChanged{"password", "secret-B"});
            if (moved_on) {
                h.send(SelectUserAccount{uuid(kSecond)});
                h.send(UserAccountFieldChanged{"display_name", "C"});
                h.send(UserAccountFieldChanged{"password", "secret-C"});
            }
            h.app.toasts.clear();
            h.drive(std::move(held));

            ASSERT_EQ(h.app.toasts.size(), 1u);
            EXPECT_EQ(h.app.toasts[0].kind, accepted ? ToastKind::Success : ToastKind::Error) << h.app.toasts[0].text;
            const Form& f = h.app.user_account_form;
            if (moved_on) {
                EXPECT_EQ(f.editing_id, uuid(kSecond));
                EXPECT_TRUE(f.edited.edited("display_name"));
                EXPECT_EQ(f.get("display_name"), "C");
                EXPECT_EQ(f.get("password"), "secret-C");
            } else {
                EXPECT_EQ(f.edited.edited("display_name"), !accepted);
                EXPECT_EQ(f.get("display_name"), accepted ? "Sylvie Marcillac" : "A");
                EXPECT_TRUE(f.edited.edited("username"));
                EXPECT_EQ(f.get("username"), "B");
                EXPECT_TRUE(f.edited.edited("password"));
                EXPECT_EQ(f.get("password"), "secret-B");
            }
        }
}

// "Enregistrer le compte" with the login or the displayed name left empty sends nothing and says
// why, on an account as on a new one.
TEST(UserAccounts, ASaveWithARequiredFieldEmptySaysWhyNothingIsSent) {
    struct Case {
        const char* name;
        bool existing;
        const char* field;
    };
    const Case cases[] = {
        {"an account, its login emptied", true, "username"},
        {"an account, its name emptied", true, "display_name"},
        {"a new account without a login", false, "username"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SettingsHarness h;
        h.serve("/api/users", "[" + account_json(kFirst, "s.marcillac") + "]");
        h.send(SelectUserAccount{c.existing ? std::optional<Uuid>(uuid(kFirst)) : std::nullopt});
        if (!c.existing) h.send(UserAccountFieldChanged{"display_name", "Camille Durand"});
        h.send(UserAccountFieldChanged{c.field, "  "});
        const std::size_t from = h.mark();
        h.app.toasts.clear();
        h.send(SaveUserAccount{});
        EXPECT_TRUE(h.writes(from).empty());
        ASSERT_EQ(h.app.toasts.size(), 1u) << "the press says why nothing is sent";
        EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Warning);
        EXPECT_EQ(h.app.toasts[0].text, "Renseignez l'identifiant de connexion et le nom affiché.");
    }
}

// A password sent with the save leaves the screen once the save is accepted.
TEST(UserAccounts, AnAcceptedSaveTakesThePasswordItSent) {
    test::SettingsHarness h;
    h.serve("/api/users", "[" + account_json(kFirst, "s.marcillac") + "]");
    h.server.on("PUT", std::string("/api/users/") + kFirst, Reply::json(200, account_json(kFirst, "s.marcillac")));
    h.server.on("PUT", std::string("/api/users/") + kFirst + "/password", Reply::empty(204));
    h.send(SelectUserAccount{uuid(kFirst)});
    h.send(UserAccountFieldChanged{"password", "secret-A"});
    h.send(SaveUserAccount{});
    EXPECT_EQ(h.app.user_account_form.get("password"), "");
    EXPECT_FALSE(h.app.user_account_form.edited.any());
}

// An update the server accepts with its new password refused is a save done in part: the account
// shows as updated, as the server now holds it, and the warning says the password was not changed.
TEST(UserAccounts, AnUpdateAcceptedWithItsPasswordRefusedShowsTheUpdateAndSaysSo) {
    test::SettingsHarness h;
    h.serve("/api/users", "[" + account_json(kFirst, "s.marcillac") + "]");
    h.server.on("PUT", std::string("/api/users/") + kFirst, Reply::json(200, account_json(kFirst, "s.marcillac2")));
    h.server.on("PUT", std::string("/api/users/") + kFirst + "/password",
                Reply::json(400, R"({"detail":"Mot de passe trop court"})"));
    h.send(SelectUserAccount{uuid(kFirst)});
    h.send(UserAccountFieldChanged{"username", "s.marcillac2"});
    h.send(UserAccountFieldChanged{"password", "abc"});
    h.app.toasts.clear();
    // The server holds the update from now on.
    h.serve("/api/users", "[" + account_json(kFirst, "s.marcillac2") + "]");
    h.send(SaveUserAccount{});

    ASSERT_EQ(h.app.toasts.size(), 1u);
    EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Warning) << h.app.toasts[0].text;
    EXPECT_NE(h.app.toasts[0].text.find("le mot de passe n'a pas été changé : Mot de passe trop court"), std::string::npos)
        << h.app.toasts[0].text;
    ASSERT_EQ(h.app.user_accounts.size(), 1u);
    EXPECT_EQ(h.app.user_accounts.begin()->username, "s.marcillac2") << "the update shows as accepted";
    EXPECT_FALSE(h.app.user_account_form.edited.edited("username"));
    EXPECT_EQ(h.app.user_account_form.get("username"), "s.marcillac2");
}

// The warning of a password refused after its account's update reads as one sentence, and names
// the account once the user moved on to another: the password to type again is not the one shown.
TEST(UserAccounts, APasswordRefusedAfterTheUpdateSaysWhichAccountsPasswordToTypeAgain) {
    struct Case {
        const char* name;
        bool moved_on;
        const char* detail;
        const char* warning;
    };
    const Case cases[] = {
        {"the account still shown", false, "Mot de passe trop court",
         "Compte utilisateur enregistré, mais le mot de passe n'a pas été changé : Mot de passe trop court. Saisissez-le de nouveau."},
        {"the refusal ending with a full stop", false, "Mot de passe trop court.",
         "Compte utilisateur enregistré, mais le mot de passe n'a pas été changé : Mot de passe trop court. Saisissez-le de nouveau."},
        {"another account opened meanwhile", true, "Mot de passe trop court",
         "Compte « s.marcillac » : Compte utilisateur enregistré, mais le mot de passe n'a pas été changé : Mot de passe trop "
         "court. Saisissez-le de nouveau."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SettingsHarness h;
        h.serve("/api/users", "[" + account_json(kFirst, "s.marcillac") + "," + account_json(kSecond, "j.roux") + "]");
        h.server.on("PUT", std::string("/api/users/") + kFirst, Reply::json(200, account_json(kFirst, "s.marcillac")));
        h.server.on("PUT", std::string("/api/users/") + kFirst + "/password",
                    Reply::json(400, std::string(R"({"detail":")") + c.detail + "\"}"));
        h.send(SelectUserAccount{uuid(kFirst)});
        h.send(UserAccountFieldChanged{"display_name", "Sylvie Durand"});
        h.send(UserAccountFieldChanged{"password", "abc"});
        Task held = h.app.update(SaveUserAccount{});
        ASSERT_FALSE(held.is_none());
        if (c.moved_on) {
            h.send(SelectUserAccount{uuid(kSecond)});
            h.send(UserAccountFieldChanged{"password", "secret-C"});
        }
        h.app.toasts.clear();
        h.drive(std::move(held));

        ASSERT_EQ(h.app.toasts.size(), 1u);
        EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Warning);
        EXPECT_EQ(h.app.toasts[0].text, c.warning);
        if (c.moved_on) {
            EXPECT_EQ(h.app.user_account_form.get("password"), "secret-C") << "the other account's password stays";
        }
    }
}

// The connection lost on the new password, once the account's update is accepted: the update is
// saved (not said refused), and the warning says the password may not have changed.
TEST(UserAccounts, AConnectionLostOnThePasswordAfterTheUpdateIsASaveDoneInPart) {
    test::SettingsHarness h;
    h.serve("/api/users", "[" + account_json(kFirst, "s.marcillac") + "]");
    h.server.on("PUT", std::string("/api/users/") + kFirst, Reply::json(200, account_json(kFirst, "s.marcillac2")));
    h.server.on("PUT", std::string("/api/users/") + kFirst + "/password", Reply::drop());
    // The dropped connection closes at once.
    h.server.give_up();
    h.send(SelectUserAccount{uuid(kFirst)});
    h.send(UserAccountFieldChanged{"username", "s.marcillac2"});
    h.send(UserAccountFieldChanged{"password", "n0uveau-secret"});
    h.app.toasts.clear();
    h.serve("/api/users", "[" + account_json(kFirst, "s.marcillac2") + "]");
    h.send(SaveUserAccount{});

    ASSERT_EQ(h.app.toasts.size(), 1u);
    EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Warning) << h.app.toasts[0].text;
    EXPECT_EQ(h.app.toasts[0].text.rfind("Compte utilisateur enregistré, mais le mot de passe n'a peut-être pas été changé : ", 0), 0u)
        << h.app.toasts[0].text;
    EXPECT_TRUE(h.app.toasts[0].text.ends_with(". Saisissez-le de nouveau.")) << h.app.toasts[0].text;
    EXPECT_FALSE(h.app.user_account_form.edited.edited("username")) << "the update is taken as saved";
    EXPECT_EQ(h.app.user_account_form.get("username"), "s.marcillac2");
}

// One save of an account at a time, keyed by the account: another account's save goes while the
// first is on its way, a second press on the first account does nothing until it lands.
TEST(UserAccounts, ASaveOfAnotherAccountGoesWhileTheFirstIsOnItsWay) {
    test::SettingsHarness h;
    h.serve("/api/users", "[" + account_json(kFirst, "s.marcillac") + "," + account_json(kSecond, "j.roux") + "]");
    h.server.on("PUT", std::string("/api/users/") + kFirst, Reply::json(200, account_json(kFirst, "s.marcillac")));
    h.server.on("PUT", std::string("/api/users/") + kSecond, Reply::json(200, account_json(kSecond, "j.roux")));
    h.send(SelectUserAccount{uuid(kFirst)});
    h.send(UserAccountFieldChanged{"display_name", "Sylvie Durand"});
    const std::size_t from = h.mark();
    Task held = h.app.update(SaveUserAccount{});
    ASSERT_FALSE(held.is_none());
    EXPECT_TRUE(h.app.update(SaveUserAccount{}).is_none()) << "the same account's save is on its way";
    h.send(SelectUserAccount{uuid(kSecond)});
    h.send(UserAccountFieldChanged{"display_name", "Julien Roux"});
    EXPECT_TRUE(h.app.writing(SaveUserAccount{uuid(kFirst)}.op()));
    EXPECT_FALSE(h.app.writing(SaveUserAccount{uuid(kSecond)}.op())) << "another account's button is free";
    h.send(SaveUserAccount{});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u) << "the second account's save goes at once";
    EXPECT_NE(sent[0].body.find(R"("displayName":"Julien Roux")"), std::string::npos) << sent[0].body;
    h.drive(std::move(held));
    sent = h.writes(from);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[1].body.find(R"("displayName":"Sylvie Durand")"), std::string::npos) << sent[1].body;
}

const std::string kSettings =
    R"({"id":7,"planningDaysAhead":14,"counters":false,"leaveRequests":true,"leaveBalance":false,"exchanges":false,)"
    R"("availabilities":false,"incidents":false,"vehicleReports":false,"vehicleChecks":false,"validities":true,)"
    R"("roadSheet":false,"payroll":false,"helpContact":null,"varonquelleCode":null})";

// A switch ticked before the save is the server's once it is accepted; one ticked while the save
// was on its way stays the user's; a refusal keeps both.
TEST(DriverApp, ASaveSettlesTheSwitchesItSent) {
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        test::SettingsHarness h;
        h.serve("/api/driver-accounts/settings", kSettings);
        std::string saved = kSettings;
        saved.replace(saved.find(R"("counters":false)"), 16, R"("counters":true)");
        h.server.on("PUT", "/api/driver-accounts/settings",
                    accepted ? Reply::json(200, saved) : Reply::json(409, R"({"detail":"Refusé"})"));
        h.send(ToggleDriverAppFeature{"counters", true});
        Task held = h.app.update(SaveDriverAppSettings{});
        ASSERT_FALSE(held.is_none());
        h.send(ToggleDriverAppFeature{"incidents", true});
        if (accepted) h.server.on("GET", "/api/driver-accounts/settings", Reply::json(200, saved));
        h.app.toasts.clear();
        h.drive(std::move(held));

        ASSERT_EQ(h.app.toasts.size(), 1u);
        EXPECT_EQ(h.app.toasts[0].kind, accepted ? ToastKind::Success : ToastKind::Error) << h.app.toasts[0].text;
        EXPECT_EQ(h.app.driver_app_switches.get("counters") != nullptr, !accepted);
        ASSERT_NE(h.app.driver_app_switches.get("incidents"), nullptr);
        const auto shown = shown_driver_app_settings(h.app);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->counters);
        EXPECT_TRUE(shown->incidents);
    }
}

TEST(DriverApp, ASaveAfterAReloadCarriesAnotherUsersSwitch) {
    test::SettingsHarness h;
    h.serve("/api/driver-accounts/settings", kSettings);
    h.send(ToggleDriverAppFeature{"counters", true});
    std::string changed = kSettings;
    changed.replace(changed.find(R"("incidents":false)"), 17, R"("incidents":true)");
    h.serve("/api/driver-accounts/settings", changed);
    h.server.on("PUT", "/api/driver-accounts/settings", Reply::json(200, changed));
    const std::size_t from = h.mark();
    h.send(SaveDriverAppSettings{});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(R"("counters":true)"), std::string::npos) << sent[0].body;
    EXPECT_NE(sent[0].body.find(R"("incidents":true)"), std::string::npos) << sent[0].body;
}

}  // namespace settings_held_saves
}  // namespace melvora::app
