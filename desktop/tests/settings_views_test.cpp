// The settings screen built headless: the tab bar, the texts of each tab, and which control
// sends what; the logout button of the general tab against the fake server.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "app/message/appearance.hpp"
#include "app/message/results.hpp"
#include "app/message/session.hpp"
#include "app/message/settings.hpp"
#include "test_ids.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/settings/settings_screen.hpp"

namespace melvora::views {
namespace {

using app::Message;
using ui::testing::ViewTester;

// The light palette appears in one place only, the second half of the general tab test, where the
// theme button must offer the way back to dark.
const theme::UiPalette kDark = theme::dark_palette();
// The height limits how many rows a lazy list builds. Tests that need every row laid out pass a
// height of 20000 instead.
const ui::Size kSize{1500, 950};

// The same n gives the same id again, so a test can compare the id carried by a message with a
// freshly made id(1).
Uuid id(int n) { return app::test::numbered_uuid(n, 0x70); }

// Fills the user, the server address and the device id by hand, so the view tests need no login
// and no fake server. The tab is set after enter_screen, so the caller's choice is the one that
// stays. The role is "Demo", which the general tab shows as "Démonstration".
app::App signed_in(app::SettingsTab tab) {
    app::App a;
    a.enter_screen(app::Screen::Settings);
    a.settings_tab = tab;
    UserDto u;
    u.username = "demo";
    u.displayName = "Compte de démonstration";
    u.role = "Demo";
    a.user = u;
    a.enter_server("https://exploitation.example");
    // Longer than the twelve characters the device line keeps: the general tab must end this id at
    // "3f2a9c1e-77b".
    a.settings.deviceId = "3f2a9c1e-77b0-4c1d-9e2f-0123456789ab";
    return a;
}

// Returns the messages the button sends and applies them to no App, so the view stays as it was
// built. Callers read the result with at(0), which throws on an empty vector: a button that sends
// nothing fails the test instead of reading past the end.
std::vector<Message> pressed(ViewTester& t, std::string_view label) {
    return ViewTester::of<Message>(t.press_button(label));
}

// Ties the order of the labels to the numeric values of SettingsTab: the label at position i must
// send the tab whose value is i. Reordering one without the other fails here.
TEST(SettingsScreen, TabBarShowsSevenTabsAndSendsTheirIndex) {
    app::App a = signed_in(app::SettingsTab::General);
    ViewTester t(settings_screen_view(a, kDark), kSize);
    for (std::size_t i = 0; i < kSettingsTabLabels.size(); ++i) {
        const auto sent = pressed(t, kSettingsTabLabels[i]);
        ASSERT_EQ(sent.size(), 1u) << kSettingsTabLabels[i];
        const auto* m = sent[0].get_if<app::SelectSettingsTab>();
        ASSERT_TRUE(m);
        EXPECT_EQ(static_cast<std::size_t>(m->tab), i);
    }
    // The general tab is also what any unknown byte shows.
    a.settings_tab = static_cast<app::SettingsTab>(42);
    // A view does not follow later changes of the App, so the changed tab needs a new tester. The
    // value 42 matches none of the seven tabs and falls back to the general one.
    ViewTester odd(settings_screen_view(a, kDark), kSize);
    EXPECT_TRUE(odd.find_text("Session & client natif"));
}

// Pins the small text functions at their edges: unknown keys, letter case, rounding, missing
// values and text that is not ASCII.
TEST(SettingsLabels, RolesZoomDeviceAndAuditTexts) {
    // The match is case-sensitive: "Admin" is the administrator, while "admin" and the empty role
    // get the fallback "Utilisateur".
    for (const auto& [role, label] : std::vector<std::pair<std::string, std::string>>{
             {"Admin", "Administrateur"}, {"Operator", "Exploitation"}, {"Demo", "Démonstration"},
             {"Driver", "Conducteur"}, {"admin", "Utilisateur"}, {"", "Utilisateur"}})
        EXPECT_EQ(user_role_label(role), label) << role;
    EXPECT_EQ(zoom_percent(1.0f), 100);
    EXPECT_EQ(zoom_percent(1.12f), 112);
    // 80.5 percent comes out as 81, so the value is rounded; cutting the decimals would give 80.
    EXPECT_EQ(zoom_percent(0.805f), 81);
    // Converting NaN to an integer is undefined in C++, so it needs a result of its own, here 0.
    EXPECT_EQ(zoom_percent(std::numeric_limits<float>::quiet_NaN()), 0);
    // A preset counts as chosen when the scale is close to it: 1.12 is 0.02 away from 1.10 and
    // matches, 1.13 is 0.03 away and does not. At 1.13 the next preset, 1.25, is not chosen
    // either, so a scale can lie between two presets.
    EXPECT_TRUE(zoom_preset_chosen(1.12f, 1.10f));
    EXPECT_FALSE(zoom_preset_chosen(1.13f, 1.10f));
    EXPECT_FALSE(zoom_preset_chosen(1.13f, 1.25f));
    EXPECT_EQ(settings_device_line("POSTE-7 · Windows x64", "3f2a9c1e-77b0-4c1d"), "POSTE-7 · Windows x64 (3f2a9c1e-77b)");
    // An id shorter than twelve characters is shown whole.
    EXPECT_EQ(settings_device_line("P", "éé"), "P (éé)");
    // Each é takes two bytes in UTF-8, so a cut at twelve bytes would keep only six of them.
    EXPECT_EQ(settings_device_line("P", "ééééééééééééé"), "P (éééééééééééé)") << "twelve characters, not bytes";

    // The time is 23:30:59; the seconds are dropped, not rounded up to 23:31. The day comes before
    // the month.
    EXPECT_EQ(audit_time_text(DateTime::from_parts(Date{2026, 3, 14}, 23 * 3600 + 30 * 60 + 59)), "14/03 23:30");
    // An entry without a time gives an empty text rather than a made-up date.
    EXPECT_EQ(audit_time_text(std::nullopt), "");
    EXPECT_EQ(audit_action_label("Created"), "Création");
    // An action outside the known set gets the general word "Action". Entities fall back to
    // "Fiche" and account states to "Inconnu" in the same way, and "vehicle" in lower case already
    // counts as unknown.
    EXPECT_EQ(audit_action_label("Archived"), "Action");
    EXPECT_EQ(audit_entity_label("Vehicle"), "Véhicule");
    EXPECT_EQ(audit_entity_label("vehicle"), "Fiche");
    EXPECT_EQ(audit_entity_label("DriverDuty"), "Journée conducteur");
    EXPECT_EQ(driver_account_state_label("Closed"), "Compte fermé");
    EXPECT_EQ(driver_account_state_label("Frozen"), "Inconnu");
}

// Builds the tab twice, first in its plain state, then with focus mode, an update offer and the
// light palette, because these change which labels and buttons exist.
TEST(GeneralTab, SessionLinesZoomAndTheirMessages) {
    app::App a = signed_in(app::SettingsTab::General);
    a.settings.uiScale = 1.12f;
    {
        ViewTester t(general_settings_tab_view(a, kDark), kSize);
        EXPECT_TRUE(t.find_text("Compte de démonstration (demo · Démonstration)"));
        EXPECT_TRUE(t.find_text("https://exploitation.example"));
        EXPECT_TRUE(t.find_text("Zoom actuel : 112%"));
        // The version line names the system the program was built for.
#ifdef _WIN32
        EXPECT_TRUE(t.find_text("v2.2.1 · Dear ImGui 1.86 · rendu GPU natif OpenGL 3 (windows x86_64)"));
#else
        EXPECT_TRUE(t.find_text("v2.2.1 · Dear ImGui 1.86 · rendu GPU natif OpenGL 3 (linux x86_64)"));
#endif
        EXPECT_TRUE(t.find("button", "Thème clair (Albâtre)"));
        EXPECT_FALSE(t.find_text("Mise à jour disponible : v3.0.0")) << "no offer, no banner";
        bool device = false;
        // Only the end of the device line is compared: the test sets the id but not the machine
        // description in front of it.
        for (const auto& f : t.find_all("text")) device = device || f.text.ends_with("(3f2a9c1e-77b)");
        EXPECT_TRUE(device);
        EXPECT_TRUE(pressed(t, "Se déconnecter").at(0).get_if<app::Logout>());
        EXPECT_TRUE(pressed(t, "+").at(0).get_if<app::ZoomIn>());
        // The label is the minus sign U+2212, not the ASCII hyphen; the two look alike but are
        // different texts.
        EXPECT_TRUE(pressed(t, "−").at(0).get_if<app::ZoomOut>());
        const auto preset = pressed(t, "125%");
        ASSERT_TRUE(preset.at(0).get_if<app::SetUiScale>());
        // The message carries the factor, not the percentage: the button "125%" sends 1.25.
        EXPECT_FLOAT_EQ(preset[0].get_if<app::SetUiScale>()->scale, 1.25f);
        EXPECT_TRUE(pressed(t, "Mode Focus (Ctrl+Shift+F)").at(0).get_if<app::ToggleFocusMode>());
        EXPECT_TRUE(pressed(t, "Réinitialiser les panneaux").at(0).get_if<app::ResetPanels>());
        EXPECT_TRUE(pressed(t, "Vérifier les mises à jour").at(0).get_if<app::CheckForUpdates>());
    }
    a.focus_mode = true;
    UpdateInfoDto offer;
    offer.version = "3.0.0";
    offer.title = "Nouveautés de l'atelier";
    a.update_offer = offer;
    // Only the palette argument changes for the theme, nothing in the App, so the palette passed
    // in decides which theme the button offers.
    ViewTester t(general_settings_tab_view(a, theme::light_palette()), kSize);
    // The offer holds "3.0.0"; the view adds the "v".
    EXPECT_TRUE(t.find_text("Mise à jour disponible : v3.0.0"));
    EXPECT_TRUE(t.find("button", "Thème sombre (Obsidienne)"));
    EXPECT_TRUE(t.find("button", "Quitter le mode Focus"));
    EXPECT_TRUE(pressed(t, "Voir & installer").at(0).get_if<app::ShowUpdateDialog>());
}

// Goes one step further than the other view tests: the messages of the button are sent to a
// running App, and both its state and the requests received by the server are checked.
TEST(GeneralTab, LogoutEndsTheSessionAndTellsTheServer) {
    app::test::Harness h;
    h.login();
    // Both routes get their answer before the click, since sending the logout message is what
    // triggers the requests.
    h.server.on("POST", "/api/auth/logout", testing::Reply::empty(204));
    h.server.on("POST", "/api/live/leave", testing::Reply::empty(204));
    h.app.enter_screen(app::Screen::Settings);
    // Counts the requests made so far, login included, so that targets(from) lists only what the
    // logout added.
    const std::size_t from = h.server.requests().size();
    ViewTester t(general_settings_tab_view(h.app, kDark), kSize);
    for (const Message& m : pressed(t, "Se déconnecter")) h.send(m);
    EXPECT_FALSE(h.app.api);
    EXPECT_FALSE(h.app.user);
    const auto sent = h.targets(from);
    // The leave notice is matched by its beginning, so text after the path does not matter, while
    // the logout must match in full. The order of the two requests is not checked.
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const std::string& s) { return s.starts_with("POST /api/live/leave"); }));
    EXPECT_NE(std::find(sent.begin(), sent.end(), "POST /api/auth/logout"), sent.end());
    // Built from the whole App view, not the settings tab, because the logout must also have
    // changed the screen.
    ViewTester root(h.app.view(), kSize);
    EXPECT_TRUE(root.find("button", "Se connecter à Melvora")) << "back on the login screen";
}

// Checks both record tabs with sparse and filled records, and how editing_id switches a form
// between creating and editing.
TEST(RecordTabs, EstablishmentAndCategoryRowsAndFormModes) {
    app::App a = signed_in(app::SettingsTab::Establishments);
    Establishment bare;
    bare.id = id(1);
    bare.name = "Dépôt Nord";
    // Copied from the bare record, then given its own id and name; the optional fields are set on
    // this one only.
    Establishment full = bare;
    full.id = id(2);
    full.name = "Siège";
    full.postalCode = "48100";
    full.city = "Sorvignac";
    full.siret = "123 456";
    full.transportLicence = "2026/48/0001";
    a.establishments = {bare, full};
    {
        ViewTester t(establishments_tab_view(a, kDark), kSize);
        // Postal code and city are both empty, so only the spaces around them remain in front of
        // the dot, and the missing SIRET becomes a dash.
        EXPECT_TRUE(t.find_text("  · SIRET —"));
        EXPECT_TRUE(t.find_text("48100 Sorvignac · SIRET 123 456"));
        EXPECT_TRUE(t.find_text("2026/48/0001"));
        EXPECT_TRUE(t.find_text("Nouvel établissement"));
        // Without an editing_id the form is for a new record, and there is nothing to delete yet.
        EXPECT_FALSE(t.find("button", "Supprimer"));
        const auto typed = ViewTester::of<Message>(t.type_into("5 chiffres", "4"));
        // back() on an empty vector is undefined, so an input that sent nothing must stop the test
        // here.
        ASSERT_FALSE(typed.empty());
        // The message names the form's key, "postal_code", and not the record's member postalCode.
        EXPECT_EQ(typed.back().get_if<app::EstablishmentFieldChanged>()->key, "postal_code");
    }
    // Setting this id is enough to turn the form from "Nouvel établissement" into "Fiche
    // établissement" and to bring up the delete button.
    a.establishment_form.editing_id = full.id;
    {
        ViewTester t(establishments_tab_view(a, kDark), kSize);
        EXPECT_TRUE(t.find_text("Fiche établissement"));
        // The button deletes nothing by itself: it sends a request for confirmation, whose texts
        // are checked below.
        const auto ask = pressed(t, "Supprimer");
        const auto* c = ask.at(0).get_if<app::AskConfirm>();
        ASSERT_TRUE(c);
        EXPECT_EQ(c->request.title, "Supprimer cet établissement ?");
        EXPECT_EQ(c->request.confirm_label, "Confirmer la suppression");
    }

    VehicleCategory plain;
    plain.id = id(3);
    plain.code = "MINI";
    plain.name = "Minibus";
    a.vehicle_categories = {plain};
    a.vehicle_category_form.editing_id = plain.id;
    ViewTester t(vehicle_categories_tab_view(a, kDark), kSize);
    // Seats, length and price were never set and show as zeros, not as gaps. The length is written
    // with a point, the price below with a comma.
    EXPECT_TRUE(t.find_text("0 places · 0.0 m"));
    EXPECT_TRUE(t.find_text("0,00 €/km"));
    EXPECT_TRUE(t.find_text("Catégorie & Tarifs devis"));
    EXPECT_TRUE(t.find_text("BARÈME COMMERCIAL DEVIS (€ HT)"));
    EXPECT_TRUE(pressed(t, "Enregistrer la catégorie").at(0).get_if<app::SaveVehicleCategory>());
    const auto fresh = pressed(t, "Nouvelle catég.");
    ASSERT_TRUE(fresh.at(0).get_if<app::SelectVehicleCategory>());
    // "New" uses the same message as selecting a row; the absent id is what asks for a blank form.
    EXPECT_FALSE(fresh[0].get_if<app::SelectVehicleCategory>()->id);
}

// The establishments, the categories and the accounts: a long list builds only the rows near
// the view, and its first row selects its record.
TEST(SettingsLists, LongListsAreBuiltLazily) {
    // Far more rows than fit in 950 pixels, so a list that built them all would break the upper
    // bound below.
    constexpr int kRecords = 5000;
    const auto named = [](int n) { return "Fiche " + std::to_string(n); };
    app::App a = signed_in(app::SettingsTab::Establishments);
    std::vector<Establishment> establishments(kRecords);
    std::vector<VehicleCategory> categories(kRecords);
    std::vector<UserDto> accounts(kRecords);
    for (int n = 0; n < kRecords; ++n) {
        // Ids and names both count from 1, so the row "Fiche 1" belongs to id(1) in each of the
        // three lists.
        establishments[n].id = categories[n].id = accounts[n].id = id(n + 1);
        establishments[n].name = categories[n].name = accounts[n].displayName = named(n + 1);
    }
    a.establishments = establishments;
    a.vehicle_categories = categories;
    a.user_accounts = accounts;
    // One list under test: how to build its tab, and how to read the selected id from a message.
    // selected gives nullopt for a message of another type, so the loop below can pass it whatever
    // the click sends.
    struct Case {
        const char* name;
        std::function<ui::Element(const app::App&)> view;
        std::function<std::optional<Uuid>(const Message&)> selected;
    };
    const Case cases[] = {
        {"establishments", [](const app::App& x) { return establishments_tab_view(x, kDark); },
         [](const Message& m) { const auto* s = m.get_if<app::SelectEstablishment>(); return s ? s->id : std::nullopt; }},
        {"categories", [](const app::App& x) { return vehicle_categories_tab_view(x, kDark); },
         [](const Message& m) { const auto* s = m.get_if<app::SelectVehicleCategory>(); return s ? s->id : std::nullopt; }},
        {"accounts", [](const app::App& x) { return accounts_tab_view(x, kDark); },
         [](const Message& m) { const auto* s = m.get_if<app::SelectUserAccount>(); return s ? s->id : std::nullopt; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTester t(c.view(a), kSize);
        EXPECT_FALSE(t.find_all("lazy_list").empty());
        std::size_t built = 0;
        // Counts the row names: starts_with gives a bool, which adds 0 or 1.
        for (const auto& text : t.find_all("text")) built += text.text.starts_with("Fiche ");
        EXPECT_GT(built, 0u);
        // A loose bound: it leaves room for extra rows built around the visible ones, yet 5000
        // built rows would be far above it.
        EXPECT_LT(built, 200u);
        EXPECT_FALSE(t.find_text(named(kRecords)));
        const auto first = t.find_text(named(1));
        ASSERT_TRUE(first);
        std::optional<Uuid> chosen;
        // Clicks two pixels inside the corner of the name, so the row itself has to react; the
        // first id found among the messages is kept.
        for (const Message& m : ViewTester::of<Message>(t.click({first->bounds.x + 2, first->bounds.y + 2})))
            if (!chosen) chosen = c.selected(m);
        // If no message carried an id, chosen is still empty and differs from id(1), so a dead row
        // fails as well.
        EXPECT_EQ(chosen, std::optional<Uuid>(id(1)));
    }
}

// The row and the pick list treat roles differently: the row uses the strict label, while the pick
// list has to settle on one of its own choices.
TEST(AccountsTab, RoleLabelsAndThePickListChoice) {
    app::App a = signed_in(app::SettingsTab::Accounts);
    UserDto driver, lower;
    driver.id = id(1);
    driver.username = "c042";
    driver.displayName = "Jean Dupré";
    driver.role = "Driver";
    lower.id = id(2);
    lower.username = "root";
    lower.displayName = "Ancien admin";
    lower.role = "admin";
    // The driver leaves this flag at its default, so the two accounts give both states,
    // "Désactivé" and "Actif".
    lower.active = true;
    a.user_accounts = {driver, lower};
    a.user_account_form.fields = {{"role", "Driver"}, {"username", "c042"}, {"display_name", "Jean Dupré"}};
    a.user_account_form.editing_id = driver.id;
    {
        ViewTester t(accounts_tab_view(a, kDark), kSize);
        EXPECT_TRUE(t.find_text("Rôle : Conducteur"));
        EXPECT_TRUE(t.find_text("Rôle : Utilisateur"));
        EXPECT_TRUE(t.find_text("Désactivé"));
        EXPECT_TRUE(t.find_text("Actif"));
        // The form's role is "Driver", but the pick list shows "Exploitation", although the row of
        // the same account reads "Conducteur".
        EXPECT_TRUE(t.find("pick_list", "Exploitation"));
        EXPECT_TRUE(t.find_text("Nouveau mot de passe (laisser vide pour ne pas changer)"));
        EXPECT_TRUE(t.find_text("Modifier le compte utilisateur"));
    }
    // In lower case the role still selects "Administrateur" in the pick list, while the row label
    // above turned the same text into "Utilisateur".
    a.user_account_form.fields["role"] = "admin";
    // Without an id the form creates an account: the password becomes an initial one marked with a
    // star, and the delete button goes away.
    a.user_account_form.editing_id.reset();
    ViewTester t(accounts_tab_view(a, kDark), kSize);
    EXPECT_TRUE(t.find("pick_list", "Administrateur"));
    EXPECT_TRUE(t.find_text("Mot de passe initial *"));
    EXPECT_FALSE(t.find("button", "Supprimer"));
}

// Follows the tab from nothing loaded, through a long list of accounts, to one set of new
// credentials waiting for its sheets.
TEST(DriverAppTab, FunctionsAccountsAndTheSheetsButton) {
    app::App a = signed_in(app::SettingsTab::DriverApp);
    {
        ViewTester t(driver_app_tab_view(a, kDark), kSize);
        EXPECT_TRUE(t.find_text("Accès conducteurs (0 fiches)"));
        EXPECT_FALSE(t.find("button", "Enregistrer")) << "no settings loaded, no functions block";
    }
    DriverAppSettings s;
    s.counters = true;
    a.driver_app_settings = app::Loaded(s);
    for (int i = 0; i < 120; ++i) {
        DriverAccountDto d;
        d.driverId = id(i);
        d.fullName = "Conducteur " + std::to_string(i);
        d.employeeNumber = "M" + std::to_string(i);
        // Driver 0 is closed, driver 1 has no account, driver 2 has a state the label does not
        // know, and the rest are active.
        d.state = i == 0 ? "Closed" : i == 1 ? "None" : i == 2 ? "Frozen" : "Active";
        // Driver 1 gets neither user id nor login name. The others share one id, which is enough
        // here because only its presence matters.
        if (i != 1) d.userId = id(200);
        if (i != 1) d.username = "c" + std::to_string(i);
        a.driver_accounts.push_back(d);
    }
    {
        // Tall enough for all the rows, so a missing row is due to the tab's own limit of one
        // hundred and not to the height of the view.
        ViewTester t(driver_app_tab_view(a, kDark), {1500, 20000});
        EXPECT_TRUE(t.find_text("Accès conducteurs (120 fiches)"));
        EXPECT_TRUE(t.find_text("Varonquelle non configuré"));
        EXPECT_TRUE(t.find_text("Conducteur 99"));
        EXPECT_FALSE(t.find_text("Conducteur 100")) << "only the first hundred are drawn";
        EXPECT_TRUE(t.find_text("Compte fermé"));
        EXPECT_TRUE(t.find_text("Inconnu"));
        EXPECT_TRUE(t.find_text("Matricule M1 · Identifiant : —"));
        std::size_t resets = 0;
        for (const auto& b : t.find_all("button")) resets += b.text == "Réinit. MDP";
        // One hundred rows are drawn, drivers 0 to 99, and only driver 1 lacks the button. The
        // closed account and the one in an unknown state keep theirs.
        EXPECT_EQ(resets, 99u) << "the driver without an account has no reset";
        EXPECT_FALSE(t.find("button", "Fiches de bienvenue PDF (1)"));
        // The click goes to the left end of the control, at half its height, where the box is
        // drawn.
        const auto toggled = ViewTester::of<Message>(t.click([&] {
            const auto box = t.find("checkbox", "Compteurs de travail et repos");
            return ui::Point{box->bounds.x + 6, box->bounds.y + box->bounds.height / 2};
        }()));
        ASSERT_FALSE(toggled.empty());
        const auto* m = toggled[0].get_if<app::ToggleDriverAppFeature>();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->key, "counters");
        // The setting was on, so the message carries the new value, false, and not the current
        // one.
        EXPECT_FALSE(m->value);
        const auto create = pressed(t, "+ Créer les comptes manquants");
        const auto* c = create.at(0).get_if<app::AskConfirm>();
        ASSERT_TRUE(c);
        EXPECT_EQ(c->request.confirm_label, "Créer les comptes");
        // Creating accounts asks for confirmation too, but destroys nothing, so the request is not
        // marked as dangerous.
        EXPECT_FALSE(c->request.danger);
    }
    // One empty record is enough: the button appears once there are credentials, and its label
    // shows their number.
    a.driver_credentials.resize(1);
    s.varonquelleCode = "VQ-48";
    a.driver_app_settings = app::Loaded(s);
    ViewTester t(driver_app_tab_view(a, kDark), kSize);
    EXPECT_TRUE(t.find_text("Code Varonquelle : VQ-48"));
    EXPECT_TRUE(pressed(t, "Fiches de bienvenue PDF (1)").at(0).get_if<app::DownloadWelcomeSheets>());
}

TEST(AuditAndPasswordTabs, RowsInUtcAtMostAHundredAndTwentyAndThePasswordInputs) {
    app::App a = signed_in(app::SettingsTab::AuditLog);
    for (int i = 0; i < 150; ++i) {
        AuditEntryDto e;
        // Half past eleven at night makes a conversion to local time visible: one hour ahead of
        // UTC it would read 15/03 00:30.
        e.at = DateTime::from_parts(Date{2026, 3, 14}, 23 * 3600 + 30 * 60);
        e.user = "admin";
        // The first entry has a known action; "Archived" is unknown and shows as "Action".
        e.action = i == 0 ? "Updated" : "Archived";
        e.entityType = "Vehicle";
        e.subject = "AB-123-CD-" + std::to_string(i);
        if (i == 0) e.changes = "Kilométrage : 120 000 → 121 500";
        a.audit_entries.push_back(e);
    }
    {
        ViewTester t(audit_log_tab_view(a, kDark), {1500, 20000});
        EXPECT_TRUE(t.find_text("Date (UTC)"));
        EXPECT_TRUE(t.find_text("14/03 23:30"));
        EXPECT_TRUE(t.find_text("admin · AB-123-CD-0 (Véhicule)"));
        // Entries count from 0, so number 119 is the hundred and twentieth and last one drawn; 120
        // is the first left out.
        EXPECT_TRUE(t.find_text("admin · AB-123-CD-119 (Véhicule)"));
        EXPECT_FALSE(t.find_text("admin · AB-123-CD-120 (Véhicule)"));
        EXPECT_TRUE(t.find_text("Modification"));
        EXPECT_TRUE(t.find_text("Action"));
        EXPECT_TRUE(pressed(t, "Rechercher").at(0).get_if<app::LoadAuditLog>());
    }
    a.password_form.fields = {{"current", "ancien"}};
    ViewTester t(password_tab_view(a, kDark), kSize);
    EXPECT_TRUE(t.find_text("Changer mon mot de passe"));
    // The field is found by the value it already holds, set in the form just above.
    const auto typed = ViewTester::of<Message>(t.type_into("ancien", "!"));
    ASSERT_FALSE(typed.empty());
    EXPECT_TRUE(typed.back().get_if<app::CurrentPasswordChanged>());
    EXPECT_TRUE(pressed(t, "Mettre à jour le mot de passe").at(0).get_if<app::ChangePassword>());
}

}  // namespace
}  // namespace melvora::views
