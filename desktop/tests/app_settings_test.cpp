/*
 * These tests drive the application through the messages its screens send, against a fake HTTP
 * server, and check the requests that left, the toasts shown and the state kept. A test usually
 * sets the server's replies, notes how many requests it has seen, sends a message, then looks at
 * the requests after that point. The harness runs the resulting work before the checks, so state
 * can be read right after a send. The export and settings file tests also redirect environment
 * variables to folders of their own, and must set those up before the message that writes a file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "app/chrome/form_fields.hpp"
#include "app_test_support.hpp"
#include "app/message/results.hpp"
#include "app/message/appearance.hpp"
#include "app/message/settings.hpp"
#include "settings/app_dirs.hpp"
#include "settings/client_settings.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using testing::Reply;

// One text covers both refusals, too short and not matching, so a test can't tell from the toast
// which rule refused; the case's own description says it.
constexpr const char* kWarning = "Les mots de passe ne correspondent pas (6 caractères minimum).";

// The second entry has no "at" field. The journal test expects two entries from this reply, so a
// missing date must not make the reader drop the entry or refuse the list.
constexpr const char* kAuditEntries =
    R"([{"at":"2026-03-04T09:15:00Z","user":"marie.durand","action":"Update","entityType":"Line",)"
    R"("subject":"Ligne 12"},{"user":"paul.martin","action":"Delete","entityType":"Stop","subject":"Gare"}])";

// The values differ from a default-built settings object where a test needs to see them travel:
// quotes inside helpContact, a null code, and validities set to true, which no switch key can
// change.
constexpr const char* kDriverAppSettings =
    R"({"id":7,"planningDaysAhead":14,"counters":false,"leaveRequests":true,"leaveBalance":false,)"
    R"("exchanges":false,"availabilities":false,"incidents":false,"vehicleReports":false,"vehicleChecks":false,)"
    R"("validities":true,"roadSheet":false,"payroll":false,"helpContact":"Régulation \"nuit\"","varonquelleCode":null})";

/// A logged-in harness on the settings screen, whose loads all answer.
struct SettingsHarness : Harness {
    // Entering the screen here does not fill the settings data: driver_app_settings stays empty
    // until a test drives reload_screen(). Tests of the unloaded state rely on that, so don't add
    // a load here.
    SettingsHarness() {
        login();
        for (const char* path : {"/api/vehicle-categories", "/api/users", "/api/driver-accounts", "/api/establishments"})
            server.on("GET", path, Reply::json(200, "[]"));
        server.on("GET", "/api/driver-accounts/settings", Reply::json(200, kDriverAppSettings));
        app.enter_screen(Screen::Settings);
        app.toasts.clear();  // the control station's loads of the login
    }
    // The index the next request will have. Taken before a message, it lets targets(from) or
    // requests().at(from) leave out the login's traffic.
    std::size_t mark() const { return server.requests().size(); }
    // Looks for an exact kind and text anywhere in the list, so other toasts beside it go
    // unnoticed. A test that needs exactly one toast must check the size of app.toasts too.
    bool toasted(ToastKind kind, const std::string& text) const {
        for (const Toast& t : app.toasts)
            if (t.kind == kind && t.text == text) return true;
        return false;
    }
    // Fills the form through the same messages as typing does, so the tests cover those handlers
    // as well as the submit.
    void type_passwords(const std::string& current, const std::string& next, const std::string& confirm) {
        send(CurrentPasswordChanged{current});
        send(NewPasswordChanged{next});
        send(ConfirmPasswordChanged{confirm});
    }
    // Checks the three fields by the keys the message handlers fill: "current", "new" and
    // "confirm".
    bool password_form_empty() const {
        return app.password_form.get("current").empty() && app.password_form.get("new").empty() &&
               app.password_form.get("confirm").empty();
    }
};

// The order here carries no meaning: the tests compare sorted copies, or just the number of
// requests. A load added to the settings screen must be added here and given a reply in
// SettingsHarness.
const std::vector<std::string> kSettingsLoads = {
    "GET /api/vehicle-categories", "GET /api/users", "GET /api/driver-accounts", "GET /api/driver-accounts/settings",
    "GET /api/establishments"};

// Password change.

TEST(Password, CheckCountsCharactersAndCompareExactly) {
    struct Case {
        const char* what;
        std::string next, confirm;
        bool sent;
    };
    // The minimum is six characters, not six bytes. "ééééé" shows the difference: it is ten bytes
    // long, so a byte count would accept it, but it is five characters and must be refused. The
    // two texts must also match exactly, case included.
    const std::vector<Case> cases = {
        {"six characters", "abcdef", "abcdef", true},
        {"five characters", "abcde", "abcde", false},
        {"differ in case", "Abcdef", "abcdef", false},
        {"differ in length", "abcdef", "abcdefg", false},
        {"six accented letters, twelve bytes", "éèàùâê", "éèàùâê", true},
        {"six characters of three bytes", "日本語日本語", "日本語日本語", true},
        {"five accented letters, ten bytes", "ééééé", "ééééé", false},
        {"empty", "", "", false},
    };
    for (const Case& c : cases) {
        // A new harness for each case, because an accepted change empties the form and toasts pile
        // up: a toast left by one case could satisfy the check of the next.
        SettingsHarness h;
        h.server.on("POST", "/api/auth/password", Reply::empty(204));
        h.type_passwords("ancien", c.next, c.confirm);
        const std::size_t from = h.mark();
        h.send(ChangePassword{});
        // An accepted change is followed by the reload of the screen, so this list can hold more
        // than the POST; the branch below therefore looks at the first entry alone.
        const auto sent = h.targets(from);
        if (c.sent) {
            ASSERT_FALSE(sent.empty()) << c.what;
            EXPECT_EQ(sent.front(), "POST /api/auth/password") << c.what;
            EXPECT_TRUE(h.toasted(ToastKind::Success, "Mot de passe mis à jour")) << c.what;
            EXPECT_TRUE(h.password_form_empty()) << c.what;
        } else {
            // A change refused by the local check sends nothing and leaves the three fields as
            // typed, so the user can correct one of them without starting again.
            EXPECT_TRUE(sent.empty()) << c.what;
            EXPECT_TRUE(h.toasted(ToastKind::Warning, kWarning)) << c.what;
            EXPECT_EQ(h.app.password_form.get("current"), "ancien") << c.what;
            EXPECT_EQ(h.app.password_form.get("new"), c.next) << c.what;
            EXPECT_EQ(h.app.password_form.get("confirm"), c.confirm) << c.what;
        }
    }
}

TEST(Password, SendsTheExactBodyThenReloadsTheScreen) {
    SettingsHarness h;
    h.server.on("POST", "/api/auth/password", Reply::empty(204));
    h.type_passwords("a\"b\\c", "n\"ew\\pass", "n\"ew\\pass");
    // Created after the harness has logged in and before the send, so that the first name it holds
    // is that of the password job.
    TaskLog log;
    const std::size_t from = h.mark();
    h.send(ChangePassword{});
    const auto req = h.server.requests().at(from);
    EXPECT_EQ(req.method + " " + req.target, "POST /api/auth/password");
    // The JSON escapes are part of the check: the typed text a"b\c must arrive as a\"b\\c. Text
    // pasted into the body without escaping would break the JSON or change the password.
    EXPECT_EQ(req.body, R"({"currentPassword":"a\"b\\c","newPassword":"n\"ew\\pass"})");
    EXPECT_EQ(req.header("content-type"), "application/json");
    EXPECT_EQ(req.header("authorization"), "Bearer secret-token");
    // Success reloads the settings screen.
    auto after = h.targets(from + 1);
    // Both lists are sorted because the order in which the loads reach the server is not part of
    // what is tested. The mark plus one skips the password request itself.
    std::sort(after.begin(), after.end());
    auto loads = kSettingsLoads;
    std::sort(loads.begin(), loads.end());
    EXPECT_EQ(after, loads);
    // The job's name is all the log holds.
    ASSERT_FALSE(log.names().empty());
    EXPECT_EQ(log.names().front(), "task_change_password");
    // Looks through the name of each job logged, the reloads included, for either password, so
    // that a job name built from the form's content would fail here.
    for (const auto& name : log.names()) {
        EXPECT_EQ(name.find("a\"b\\c"), std::string::npos) << name;
        EXPECT_EQ(name.find("n\"ew\\pass"), std::string::npos) << name;
    }
}

// The length rule applies to the new password alone. An empty current password is left for the
// server to judge, and goes out as "" rather than as null or a missing field.
TEST(Password, EmptyCurrentIsSentAsAnEmptyText) {
    SettingsHarness h;
    h.server.on("POST", "/api/auth/password", Reply::empty(204));
    h.type_passwords("", "secret6", "secret6");
    const std::size_t from = h.mark();
    h.send(ChangePassword{});
    EXPECT_EQ(h.server.requests().at(from).body, R"({"currentPassword":"","newPassword":"secret6"})");
}

// Shows the order of the two checks. With matching passwords and no session, the message ends
// silently; with "nouveaU" against "nouveau" the warning appears, so the form is checked before
// the session is.
TEST(Password, WithoutSessionNothingHappensAndTheFormStays) {
    Harness h;
    h.send(CurrentPasswordChanged{"ancien"});
    h.send(NewPasswordChanged{"nouveau"});
    h.send(ConfirmPasswordChanged{"nouveau"});
    const std::size_t from = h.server.requests().size();
    h.send(ChangePassword{});
    EXPECT_TRUE(h.targets(from).empty());
    EXPECT_TRUE(h.app.toasts.empty());
    EXPECT_EQ(h.app.password_form.get("current"), "ancien");
    EXPECT_EQ(h.app.password_form.get("new"), "nouveau");
    EXPECT_EQ(h.app.password_form.get("confirm"), "nouveau");
    // The check still speaks without a session.
    h.send(ConfirmPasswordChanged{"nouveaU"});
    h.send(ChangePassword{});
    ASSERT_EQ(h.app.toasts.size(), 1u);
    EXPECT_EQ(h.app.toasts[0].text, kWarning);
}

// Once the request has gone out the form is emptied even when the server refuses, unlike after a
// local refusal. The status decides the rest: a 400 is a toast and the session goes on, a 401 ends
// it.
TEST(Password, RefusalLeavesTheFormEmptyAndAnExpiredSessionEnds) {
    {
        SettingsHarness h;
        h.server.on("POST", "/api/auth/password",
                    Reply::json(400, R"({"detail":"Mot de passe actuel incorrect."})"));
        h.type_passwords("faux", "nouveau", "nouveau");
        const std::size_t from = h.mark();
        h.send(ChangePassword{});
        EXPECT_TRUE(h.toasted(ToastKind::Error, "Mot de passe actuel incorrect."));
        EXPECT_TRUE(h.password_form_empty());
        EXPECT_TRUE(h.app.api);
        EXPECT_EQ(h.targets(from), std::vector<std::string>{"POST /api/auth/password"});  // no reload
    }
    {
        // With the session gone, the server's text moves to login_error, where the login form can
        // show it, and no toast repeats it.
        SettingsHarness h;
        h.server.on("POST", "/api/auth/password", Reply::json(401, R"({"detail":"Session expirée."})"));
        h.type_passwords("faux", "nouveau", "nouveau");
        h.send(ChangePassword{});
        EXPECT_FALSE(h.app.api);
        EXPECT_EQ(h.app.login_error, "Session expirée.");
        EXPECT_TRUE(h.app.toasts.empty());
    }
}

// Audit journal.

TEST(Audit, FilterTrimmedAndPercentEncodedInThePath) {
    struct Case {
        std::string filter, target;
    };
    // Blanks are trimmed at both ends, the no-break space U+00A0 and the ideographic space U+3000
    // included, and a filter with nothing left drops the search parameter. What remains is encoded
    // as UTF-8 bytes: "arrêt 12" gives arr%C3%AAt%2012, since ê is the bytes C3 AA and the inner
    // space becomes %20, not "+". The characters ~ _ . and - stay as they are.
    const std::vector<Case> cases = {
        {"", "/api/audit?days=30"},
        {" \t ", "/api/audit?days=30"},
        {" bus ", "/api/audit?days=30&search=bus"},
        {"arrêt 12", "/api/audit?days=30&search=arr%C3%AAt%2012"},
        {"\u00a0bus\u3000", "/api/audit?days=30&search=bus"},
        {"a&b=c/d+e~f_g.h-i", "/api/audit?days=30&search=a%26b%3Dc%2Fd%2Be~f_g.h-i"},
    };
    SettingsHarness h;
    h.server.on("GET", "/api/audit", Reply::json(200, "[]"));
    for (const Case& c : cases) {
        h.send(AuditFilterChanged{c.filter});
        // The state keeps the filter as typed. Trimming happens when the path is built, otherwise
        // a space typed between two words would vanish from the field.
        EXPECT_EQ(h.app.audit_filter, c.filter);
        const std::size_t from = h.mark();
        h.send(LoadAuditLog{});
        EXPECT_EQ(h.targets(from), std::vector<std::string>{"GET " + c.target}) << c.filter;
    }
}

// Emptiness of audit_entries is what decides whether a visit loads, so a journal that was read and
// found empty is asked for again, while one with entries is refreshed by LoadAuditLog and not by
// the tab.
TEST(Audit, TabLoadsOnlyWhileTheJournalIsEmpty) {
    SettingsHarness h;
    h.server.on("GET", "/api/audit", Reply::json(200, "[]"));
    std::size_t from = h.mark();
    h.send(SelectSettingsTab{SettingsTab::AuditLog});
    EXPECT_EQ(h.app.settings_tab, SettingsTab::AuditLog);
    EXPECT_EQ(h.targets(from), std::vector<std::string>{"GET /api/audit?days=30"});
    // An empty journal loads again at the next visit, now with entries.
    h.server.on("GET", "/api/audit", Reply::json(200, kAuditEntries));
    // The mark is taken again before each step; kept from the first visit, it would count that
    // visit's request too.
    from = h.mark();
    h.send(SelectSettingsTab{SettingsTab::AuditLog});
    EXPECT_EQ(h.targets(from).size(), 1u);
    ASSERT_EQ(h.app.audit_entries.size(), 2u);
    EXPECT_EQ(h.app.audit_entries[0].subject, "Ligne 12");
    EXPECT_EQ(h.app.audit_entries[1].user, "paul.martin");
    // Held entries: other tabs and later visits ask nothing.
    from = h.mark();
    h.send(SelectSettingsTab{SettingsTab::Accounts});
    h.send(SelectSettingsTab{SettingsTab::AuditLog});
    EXPECT_TRUE(h.targets(from).empty());
    EXPECT_EQ(h.app.settings_tab, SettingsTab::AuditLog);
}

// The tab still changes without a session; it is just the load that is dropped, both from the tab
// and from the direct message.
TEST(Audit, WithoutSessionNothingIsAsked) {
    Harness h;
    const std::size_t from = h.server.requests().size();
    h.send(SelectSettingsTab{SettingsTab::AuditLog});
    h.send(LoadAuditLog{});
    EXPECT_EQ(h.app.settings_tab, SettingsTab::AuditLog);
    EXPECT_TRUE(h.targets(from).empty());
}

TEST(Audit, FailuresKeepTheJournalOrEndTheSession) {
    SettingsHarness h;
    h.server.on("GET", "/api/audit", Reply::json(200, kAuditEntries));
    h.send(LoadAuditLog{});
    ASSERT_EQ(h.app.audit_entries.size(), 2u);
    // A 200 reply with an empty or blank body is a JSON error, not an empty journal. Reading it as
    // an empty list would wipe the two entries already held.
    for (const char* body : {"", " \n\t "}) {
        h.app.toasts.clear();
        h.server.on("GET", "/api/audit", Reply::text(200, body, "application/json"));
        h.send(LoadAuditLog{});
        ASSERT_EQ(h.app.toasts.size(), 1u);
        EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Error);
        // rfind with position 0 tests for a prefix: the rest of the text is the parser's own
        // detail, which the test leaves open.
        EXPECT_EQ(h.app.toasts[0].text.rfind("Réponse JSON invalide : ", 0), 0u) << h.app.toasts[0].text;
        EXPECT_EQ(h.app.audit_entries.size(), 2u);
    }
    h.app.toasts.clear();
    h.server.on("GET", "/api/audit", Reply::json(401, R"({"detail":"Session expirée."})"));
    h.send(LoadAuditLog{});
    EXPECT_FALSE(h.app.api);
    EXPECT_EQ(h.app.login_error, "Session expirée.");
    EXPECT_TRUE(h.app.toasts.empty());
    // The end of the session does not clear the journal: the entries read before the 401 are still
    // in the state.
    EXPECT_EQ(h.app.audit_entries.size(), 2u);
}

// Settings data and the drivers' app.

TEST(SettingsData, LoadStoresTheSettingsAndAFailedReadIsSilent) {
    // Two values are followed here. driver_app_settings is the copy the server sent, and
    // shown_driver_app_settings() is that copy with the unsaved switches laid over it. After the
    // second load the first says counters is off and the second says it is on, so a reload loses
    // no edit.
    SettingsHarness h;
    h.drive(h.app.reload_screen());
    EXPECT_FALSE(h.app.loading());
    ASSERT_TRUE(h.app.driver_app_settings);
    EXPECT_EQ(h.app.driver_app_settings->id, 7);
    EXPECT_EQ(h.app.driver_app_settings->planningDaysAhead, 14);
    EXPECT_TRUE(h.app.driver_app_settings->leaveRequests);
    EXPECT_EQ(h.app.driver_app_settings->helpContact, "Régulation \"nuit\"");

    // One failed read costs only its own list: the others are stored, and nothing is shown.
    h.server.on("GET", "/api/users", Reply::json(500, R"({"detail":"panne"})"));
    // A switch turned and not saved stays turned over the reloaded settings.
    h.send(ToggleDriverAppFeature{"counters", true});
    h.drive(h.app.reload_screen());
    EXPECT_FALSE(h.app.loading());
    EXPECT_TRUE(h.app.toasts.empty());
    EXPECT_TRUE(h.app.user_accounts.empty());
    ASSERT_TRUE(h.app.driver_app_settings);
    EXPECT_EQ(h.app.driver_app_settings->id, 7);
    EXPECT_FALSE(h.app.driver_app_settings->counters);
    EXPECT_TRUE(shown_driver_app_settings(h.app)->counters);
}

TEST(DriverApp, EachKeySetsItsOwnSwitchOnly) {
    // The pointer to member ties a key to its field, so one loop can test the whole table. A new
    // switch needs a row here.
    struct Case {
        const char* key;
        bool DriverAppSettings::*field;
    };
    const std::vector<Case> cases = {
        {"counters", &DriverAppSettings::counters},
        {"leave_requests", &DriverAppSettings::leaveRequests},
        {"leave_balance", &DriverAppSettings::leaveBalance},
        {"exchanges", &DriverAppSettings::exchanges},
        {"availabilities", &DriverAppSettings::availabilities},
        {"incidents", &DriverAppSettings::incidents},
        {"vehicle_reports", &DriverAppSettings::vehicleReports},
        {"vehicle_checks", &DriverAppSettings::vehicleChecks},
        {"road_sheet", &DriverAppSettings::roadSheet},
        {"payroll", &DriverAppSettings::payroll},
    };
    for (const Case& c : cases) {
        Harness h;
        h.app.driver_app_settings = Loaded(DriverAppSettings{});
        h.send(ToggleDriverAppFeature{c.key, true});
        DriverAppSettings expected{};
        expected.*c.field = true;
        // The whole object is compared, not just the one field, so a key that also turned another
        // switch would fail.
        EXPECT_EQ(*shown_driver_app_settings(h.app), expected) << c.key;
        h.send(ToggleDriverAppFeature{c.key, false});
        EXPECT_EQ(*shown_driver_app_settings(h.app), DriverAppSettings{}) << c.key;
        // The loaded copy must stay as it was through both toggles: edits are held apart from it
        // until they are saved.
        EXPECT_EQ(*h.app.driver_app_settings, DriverAppSettings{}) << c.key;
    }
    Harness h;
    h.app.driver_app_settings = Loaded(DriverAppSettings{});
    // Keys match exactly, and unknown ones change nothing. "validities" is a real field but has no
    // switch, "leaveRequests" is the field's name instead of the key leave_requests, and
    // "Counters" differs in case.
    for (const char* key : {"validities", "leaveRequests", "Counters", "helpContact", ""})
        h.send(ToggleDriverAppFeature{key, true});
    EXPECT_EQ(*shown_driver_app_settings(h.app), DriverAppSettings{});
    // With no settings loaded there is nothing to lay an edit over, so the toggle must leave the
    // shown settings empty rather than create default ones.
    h.app.driver_app_settings.reset();
    h.send(ToggleDriverAppFeature{"counters", true});
    EXPECT_FALSE(shown_driver_app_settings(h.app));
}

TEST(DriverApp, SaveSendsTheWholeSettingsAsLoadedAndEdited) {
    SettingsHarness h;
    h.drive(h.app.reload_screen());
    ASSERT_TRUE(h.app.driver_app_settings);
    h.send(ToggleDriverAppFeature{"counters", true});
    h.send(ToggleDriverAppFeature{"leave_requests", false});
    // Not a switch key, so it is ignored: the body checked below still has validities true.
    h.send(ToggleDriverAppFeature{"validities", false});
    h.server.on("PUT", "/api/driver-accounts/settings", Reply::json(200, kDriverAppSettings));
    const std::size_t from = h.mark();
    h.send(SaveDriverAppSettings{});
    const auto req = h.server.requests().at(from);
    EXPECT_EQ(req.method + " " + req.target, "PUT /api/driver-accounts/settings");
    // The PUT carries the complete object, with the two edits merged in and the untouched fields
    // as loaded, id, helpContact and the null code included. A body of changed fields alone would
    // fail this comparison.
    EXPECT_EQ(req.body,
              R"({"id":7,"planningDaysAhead":14,"counters":true,"leaveRequests":false,"leaveBalance":false,)"
              R"("exchanges":false,"availabilities":false,"incidents":false,"vehicleReports":false,)"
              R"("vehicleChecks":false,"validities":true,"roadSheet":false,"payroll":false,)"
              R"("helpContact":"Régulation \"nuit\"","varonquelleCode":null})");
    EXPECT_EQ(req.header("content-type"), "application/json");
    EXPECT_FALSE(req.header("x-melvora-version"));
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Réglages appli conducteur enregistrés"));
    // The reload brings back the server's copy, which holds what was saved.
    EXPECT_EQ(h.targets(from + 1).size(), kSettingsLoads.size());
    // The fake server still answers with counters off, although true was just sent. Seeing false
    // in the shown settings too proves that a successful save drops the local edits; one left
    // behind would hide the server's value.
    EXPECT_FALSE(h.app.driver_app_settings->counters);
    EXPECT_FALSE(shown_driver_app_settings(h.app)->counters);
}

TEST(DriverApp, SaveNeedsSessionAndSettingsAndKeepsEditsOnFailure) {
    {
        SettingsHarness h;
        const std::size_t from = h.mark();
        h.send(SaveDriverAppSettings{});  // not loaded yet
        EXPECT_TRUE(h.targets(from).empty());
    }
    {
        // Here the settings are present and the session is missing, the reverse of the block
        // above: either one lacking is enough to stop the save.
        Harness h;
        h.app.driver_app_settings = Loaded(DriverAppSettings{});
        const std::size_t from = h.server.requests().size();
        h.send(SaveDriverAppSettings{});
        EXPECT_TRUE(h.targets(from).empty());
    }
    {
        // After a failed save there is no reload and the edit stays on screen, so the user can
        // save again without turning the switch a second time.
        SettingsHarness h;
        h.drive(h.app.reload_screen());
        h.send(ToggleDriverAppFeature{"payroll", true});
        h.server.on("PUT", "/api/driver-accounts/settings", Reply::json(500, R"({"detail":"Refusé."})"));
        const std::size_t from = h.mark();
        h.send(SaveDriverAppSettings{});
        EXPECT_EQ(h.targets(from), std::vector<std::string>{"PUT /api/driver-accounts/settings"});
        EXPECT_TRUE(h.toasted(ToastKind::Error, "Refusé."));
        EXPECT_TRUE(shown_driver_app_settings(h.app)->payroll);
    }
}

// Generic results.

TEST(Results, TaskDoneToastsAndReloadsOrHandlesTheError) {
    // One result message has three outcomes: success gives a toast and a reload, an unreachable
    // server gives a toast and leaves the session alone, and maintenance ends the session with its
    // text on the login form.
    SettingsHarness h;
    std::size_t from = h.mark();
    h.send(TaskDone{std::string("Client enregistré")});
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Client enregistré"));
    EXPECT_EQ(h.targets(from).size(), kSettingsLoads.size());

    from = h.mark();
    h.send(TaskDone{failure(api::ApiError::unreachable("délai dépassé"))});
    EXPECT_TRUE(h.toasted(ToastKind::Error, "Impossible de joindre le serveur : délai dépassé"));
    EXPECT_TRUE(h.targets(from).empty());
    EXPECT_TRUE(h.app.api);

    h.send(TaskDone{failure(api::ApiError::of(api::ApiError::Maintenance, "Maintenance en cours."))});
    EXPECT_FALSE(h.app.api);
    EXPECT_EQ(h.app.login_error, "Maintenance en cours.");
}

// An export changes nothing on the server, so unlike TaskDone its success does not reload the
// screen.
TEST(Results, FileExportedToastsWithoutReload) {
    SettingsHarness h;
    const std::size_t from = h.mark();
    h.send(FileExported{std::string("Exporté et ouvert : devis.pdf")});
    h.send(FileExported{failure(api::ApiError::of(api::ApiError::Server, "Disque plein"))});
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Exporté et ouvert : devis.pdf"));
    EXPECT_TRUE(h.toasted(ToastKind::Error, "Disque plein"));
    EXPECT_TRUE(h.targets(from).empty());
}

// A failed read of the map configuration says so; the tiles keep coming from where the server
// configured them, in this session and in the next one on that server. A session on another
// server, whose read fails, takes the public tiles.
TEST(Results, AFailedMapConfigReadIsSaidAndKeepsTheTilesConfiguredBefore) {
    const std::string tiles = "https://tuiles.exemple/{z}/{x}/{y}.png";
    Harness h;
    const auto warned = [&](const std::string& text) {
        const auto warnings = h.toasts_of({ToastKind::Warning});
        return std::any_of(warnings.begin(), warnings.end(), [&](const Toast& t) { return t.text == text; });
    };
    h.server.on("GET", "/api/map/config", Reply::json(200, R"({"tileUrl":")" + tiles + R"("})"));
    h.login();
    ASSERT_TRUE(h.app.map_config);
    h.app.toasts.clear();
    // The failed reply is handed over directly, without a request, while the session is open. The
    // configuration read at login must survive it.
    h.send(MapConfigLoaded{failure(api::ApiError::unreachable("délai dépassé"))});
    ASSERT_TRUE(h.app.map_config);
    EXPECT_EQ(h.app.map_config->tileUrl, tiles);
    EXPECT_TRUE(warned("Configuration de la carte non lue (Impossible de joindre le serveur : délai "
                                              "dépassé) : les fonds de carte configurés restent utilisés."));

    // The second session is on the same server, whose map route now fails. The toasts are cleared
    // before the login, so the single warning counted below comes from this login's read.
    h.send(Logout{});
    h.server.on("GET", "/api/map/config", Reply::json(500, R"({"detail":"panne"})"));
    h.app.toasts.clear();
    h.login();
    ASSERT_TRUE(h.app.map_config);
    EXPECT_EQ(h.app.map_config->tileUrl, tiles);
    ASSERT_EQ(h.toasts_of({ToastKind::Warning}).size(), 1u);
    EXPECT_TRUE(h.toasts_of({ToastKind::Warning})[0].text.starts_with("Configuration de la carte non lue ("))
        << h.toasts_of({ToastKind::Warning})[0].text;

    h.send(Logout{});
    testing::FakeServer other;
    other.on("POST", "/api/auth/login", Reply::json(200, test::login_reply()));
    other.on("GET", "/api/networks", Reply::json(200, "[]"));
    other.on("GET", "/api/map/config", Reply::json(500, R"({"detail":"panne"})"));
    // The address changes between two sessions, and the first server's tiles must not follow:
    // map_config ends empty.
    h.send(ServerUrlChanged{other.url()});
    h.app.toasts.clear();
    h.app.login_username = "marie.durand";
    h.app.login_password = "pw";
    h.send(Login{});
    ASSERT_TRUE(h.app.api);
    EXPECT_FALSE(h.app.map_config);
    // Known but empty is a state of its own: the read is over and gave no configuration.
    EXPECT_TRUE(h.app.map_config_known);
    EXPECT_TRUE(warned("Configuration de la carte non lue (panne) : fonds de carte publics en attendant."));
}

/// A temporary folder of its own for the exports of one test.
struct TempFolder {
    // Points TMPDIR at a new folder for its lifetime, since the exports are written below the
    // system's temporary folder. It has to be created before the message that exports.
    std::filesystem::path dir;
    std::string saved;
    bool had = false;
    TempFolder() {
        // The path is worked out while TMPDIR still has its old value. The object's address in the
        // name keeps two such folders alive in the same process apart.
        dir = std::filesystem::temp_directory_path() /
              ("melvora-export-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir);
        // had tells a TMPDIR that was set to an empty text from one that was not set at all, so
        // the destructor can restore either state.
        if (const char* v = std::getenv("TMPDIR")) saved = v, had = true;
        ::setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TempFolder() {
        if (had) ::setenv("TMPDIR", saved.c_str(), 1);
        else ::unsetenv("TMPDIR");
        // The overload with an error code is used because an exception thrown out of a destructor
        // would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    /// The program's own folder inside it, where the exports go.
    std::filesystem::path own() const { return dir / ("melvora-" + std::to_string(::getuid())); }
    // A file that can't be opened reads as an empty text, the same as an empty file. Where that
    // difference matters, a test must check that the file exists.
    std::string read(const std::string& name) const {
        std::ifstream in(own() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Results, FileDownloadedIsWrittenToTheTemporaryFolderAndOpened) {
    TempFolder tmp;
    SettingsHarness h;
    h.send(FileDownloaded{DownloadedFile{"devis.pdf", bytes("%PDF-1")}});
    // The same name a second time replaces the earlier file instead of adding a numbered copy, and
    // the file is opened again.
    h.send(FileDownloaded{DownloadedFile{"devis.pdf", bytes("%PDF-2")}});
    EXPECT_EQ(tmp.read("devis.pdf"), "%PDF-2");
    ASSERT_EQ(h.opened.size(), 2u);
    EXPECT_EQ(h.opened[1], (tmp.own() / "devis.pdf").string());
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Exporté et ouvert : devis.pdf"));

    // Separators and refused characters become "_": one file directly in the folder.
    h.send(FileDownloaded{DownloadedFile{"grille L1/L2 ..\\x:y*?<>|\".csv", bytes("a;b")}});
    // Traced through the name: the slash in L1/L2, the backslash and the colon become one "_"
    // each, and the run *?<>|" becomes six. The dots are kept, since without a separator ".." no
    // longer leads out of the folder. The toast below still gives the name as it was received.
    EXPECT_EQ(tmp.read("grille L1_L2 .._x_y______.csv"), "a;b");
    EXPECT_TRUE(h.toasted(ToastKind::Success, "Exporté et ouvert : grille L1/L2 ..\\x:y*?<>|\".csv"));

    // A download of zero bytes is a valid file and must be created, not treated as a failure.
    h.send(FileDownloaded{DownloadedFile{"vide.csv", {}}});
    EXPECT_TRUE(std::filesystem::exists(tmp.own() / "vide.csv"));
    EXPECT_EQ(std::filesystem::file_size(tmp.own() / "vide.csv"), 0u);
}

TEST(Results, FileDownloadFailuresWriteNothing) {
    TempFolder tmp;
    {
        // The name is taken by a folder: the system's refusal is the toast.
        SettingsHarness h;
        std::filesystem::create_directories(tmp.own() / "pris.pdf");
        h.send(FileDownloaded{DownloadedFile{"pris.pdf", bytes("x")}});
        EXPECT_TRUE(h.opened.empty());
        ASSERT_EQ(h.app.toasts.size(), 1u);
        EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Error);
        // Compared with the system's own message for EISDIR, so the test doesn't depend on the
        // wording of one platform.
        EXPECT_EQ(h.app.toasts[0].text, std::generic_category().message(EISDIR));
        // The folder that blocked the name is removed so that the check at the end of the next
        // block sees just what the failed downloads left.
        std::filesystem::remove(tmp.own() / "pris.pdf");
    }
    {
        SettingsHarness h;
        h.send(FileDownloaded{failure(api::ApiError::unreachable("coupé"))});
        EXPECT_TRUE(h.toasted(ToastKind::Error, "Impossible de joindre le serveur : coupé"));
        h.send(FileDownloaded{failure(api::ApiError::of(api::ApiError::SessionExpired, "Session expirée."))});
        EXPECT_FALSE(h.app.api);
        EXPECT_EQ(h.app.login_error, "Session expirée.");
        EXPECT_TRUE(h.opened.empty());
        // is_empty() throws when the folder does not exist, so this relies on the folder made in
        // the first block.
        EXPECT_TRUE(std::filesystem::is_empty(tmp.own()));
    }
}


/// The settings file in a data folder of the test's own while alive, written by the real save.
struct SettingsFolder {
    std::filesystem::path root;
    std::optional<std::string> saved;
    SettingsFolder() {
        // mkdtemp writes the final name over the X's in place, which is why the template is a
        // modifiable string and not a literal.
        std::string tmpl = (std::filesystem::temp_directory_path() / "melvora-settings-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        if (const char* v = std::getenv("XDG_DATA_HOME")) saved = v;
        setenv("XDG_DATA_HOME", root.c_str(), 1);
    }
    ~SettingsFolder() {
        // The rename hook is global, so it is put back here even when a failed assertion leaves
        // the test early; otherwise later saves would go through the test's function.
        set_settings_rename_for_tests(nullptr);
        if (saved) setenv("XDG_DATA_HOME", saved->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // A copy would restore the variable and delete the folder a second time, while the other
    // object still uses them.
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;
    // Reads what is on disk at this moment, apart from the application's memory. Text that
    // from_json refuses comes back as default settings, so an unreadable file shows up as a
    // difference only when the expected settings are not the defaults.
    ClientSettings written() const {
        std::ifstream in(settings_file_path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto read = ClientSettings::from_json(text);
        return read ? *read : ClientSettings{};
    }
};

/// The rename over the settings file, refused as held by another program `held_renames` times.
int held_renames = 0;
// Counts down the refusals, then does the real rename. The two failures are distinct outcomes:
// held_elsewhere for a file in use, failed for a rename the system refused.
RenameOutcome rename_when_free(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (held_renames > 0) {
        --held_renames;
        return RenameOutcome::held_elsewhere("fichier ouvert par une autre copie");
    }
    return std::rename(from.c_str(), to.c_str()) == 0 ? RenameOutcome::success() : RenameOutcome::failed("rename");
}

// A second copy reading the settings file (Windows refuses the rename then): the save is tried
// again; one that never gets through is said once, and the settings stay in memory, written by
// the next save, or when the window closes.
TEST(SettingsFile, ASaveThatCannotReplaceTheFileIsTriedAgainThenSaid) {
    SettingsFolder folder;
    Harness h;
    // Puts the real save behind the application's service, so that a toggle reaches the file and
    // the rename hook.
    h.app.services.save_settings = [](const ClientSettings& s) { return s.save(); };
    set_settings_rename_for_tests(&rename_when_free);
    const std::string said = "Les préférences n'ont pas pu être enregistrées : fichier ouvert par une autre copie";

    // Two refusals mean the third attempt must succeed, within the one message sent below and
    // without telling the user.
    held_renames = 2;
    h.send(ToggleCompactMode{});
    EXPECT_EQ(folder.written().compactMode, h.app.settings.compactMode);
    EXPECT_EQ(folder.written(), h.app.settings);
    EXPECT_TRUE(h.toasts_of({ToastKind::Error, ToastKind::Warning}).empty());

    // Far more refusals than the save has attempts, so it gives up. The file then keeps the old
    // value and memory the new one.
    held_renames = 1'000'000;
    const bool compact = h.app.settings.compactMode;
    h.send(ToggleCompactMode{});
    EXPECT_EQ(folder.written().compactMode, compact);
    EXPECT_NE(h.app.settings.compactMode, compact) << "the change is kept in memory";
    auto told = h.toasts_of({ToastKind::Error, ToastKind::Warning});
    // One toast for the whole save, not one for each refused attempt.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, ToastKind::Error);
    EXPECT_EQ(told[0].text, said);

    // The next save writes it, with its own change.
    held_renames = 0;
    // A save writes the complete settings, not the one change, so the sidebar's save also carries
    // the compact mode that failed before. The toast count stays at one: success adds none.
    h.send(ToggleSidebar{});
    EXPECT_EQ(folder.written(), h.app.settings);
    EXPECT_EQ(h.toasts_of({ToastKind::Error, ToastKind::Warning}).size(), 1u);

    // A failed save is written when the window closes, when nothing was saved after it.
    held_renames = 1'000'000;
    h.send(ToggleCompactMode{});
    // Confirms that the file is behind memory before closing; without this, the last check could
    // pass although closing() wrote nothing.
    EXPECT_NE(folder.written(), h.app.settings);
    held_renames = 0;
    h.app.closing();
    EXPECT_EQ(folder.written(), h.app.settings);
}

}  // namespace
}  // namespace melvora::app
