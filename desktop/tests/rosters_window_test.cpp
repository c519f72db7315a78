// End to end: the "Roulements" and "Services agents" screens of the demo operator through the
// window. A duty brush paints the first cell of the current roster; another user's change to the
// grid and a reload keep it painted, and "Enregistrer la grille" saves it over the other user's
// grid (the server must hold both cells); then the agent-service table. Both
// screens are captured in the dark and the light theme (screens/rosters-*.png).
//
// A roster created with its POST held across a logout, then another after the same user's
// login: the button presses again and both reach the server (screens/rosters-session-*.png).
//
// "Générer la proposition" held, a driver added and saved meanwhile, then the proposal released:
// the grid shows the proposal with the driver, and the proposal's summary shows
// (screens/rosters-proposal-*.png).
//
// A crew workbook imported (a stand-in zenity chooses it): the board is read again, and the
// service typed next is saved at once (screens/rosters-import-typed-*.png).
//
// Where to click comes from a headless App that follows the program on a demo server of its own
// (same data); a second one, on the program's server, reads what the server holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/message/navigation.hpp"
#include "app/message/results.hpp"
#include "app/message/rosters.hpp"
#include "app/message/session.hpp"
#include "app/state/app.hpp"
#include "app/message/shell_types.hpp"
#include "app/update/rosters/roster_rules.hpp"
#include "views/rosters/rosters_screen.hpp"
#include "test_env.hpp"
#include "views/settings/settings_screen.hpp"
#include "window_session.hpp"

namespace melvora::app {
namespace {

using test::centre;
using test::Found;
using test::ViewTester;

/// The Monday cell of the first week: the first button right of the label "Sem. 1", on its line.
std::optional<Found> first_cell(const ViewTester& t) {
    const auto label = t.find_text("Sem. 1");
    if (!label) return std::nullopt;
    const float y = label->bounds.y + label->bounds.height / 2;
    std::optional<Found> best;
    for (const Found& b : t.find_all("button"))
        if (b.bounds.y <= y && y <= b.bounds.y + b.bounds.height && b.bounds.x > label->bounds.x &&
            (!best || b.bounds.x < best->bounds.x))
            best = b;
    return best;
}

TEST(RostersWindow, PaintSaveAndAgentServicesInBothThemes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("rosters");
    ASSERT_NO_FATAL_FAILURE(s.start());
    const App& app = s.app();
    // What the program's server holds, read by a second headless App logged in there.
    test::Mirror checker("rosters-checker", s.server().url());
    checker.log_in();
    ASSERT_TRUE(checker.app().operator_name);

    // The rosters screen through the sidebar.
    ASSERT_TRUE(s.navigate(Screen::Rosters));
    ASSERT_FALSE(app.rosters.empty()) << "the demo network has no roster";
    ASSERT_GE(app.duty_summaries.size(), 2u) << "the demo network has no duty to paint";
    const Uuid roster = current_roster(app)->id;
    s.shot("grid-dark");

    // The second duty as the brush, painted into Monday of week 1, then saved.
    const DutySummaryDto brush = app.duty_summaries[1];
    ASSERT_TRUE(s.press(views::roster_brush_label(brush)));
    ASSERT_EQ(app.read(app.roster_brush), std::optional<Uuid>(brush.id));
    {
        ViewTester page = s.page();
        const auto cell = first_cell(page);
        ASSERT_TRUE(cell) << "no cell in week 1";
        ASSERT_TRUE(s.click_both(page, centre(cell->bounds)));
    }
    // Meanwhile another user paints Wednesday of week 1 with the first duty and saves; the program
    // reloads (F5): its own painted cell is still painted over the other user's grid.
    const DutySummaryDto theirs = app.duty_summaries[0];
    checker.send(Navigate{Screen::Rosters});
    ASSERT_EQ(current_roster(checker.app())->id, roster);
    checker.send(SelectRosterBrush{theirs.id});
    checker.send(PaintRosterCell{2});
    std::size_t changes = s.changes();
    checker.send(SaveRoster{});
    ASSERT_TRUE(s.wait_for_change("PUT /api/rosters/" + roster.to_string(), changes));
    ASSERT_TRUE(s.key("F5", Message{ReloadScreen{}}));
    ASSERT_TRUE(s.wait_for_answers());
    EXPECT_EQ(shown_roster(app)->cells[0].dutyId, brush.id);
    s.shot("painted-after-reload-dark");

    changes = s.changes();
    ASSERT_TRUE(s.press("Enregistrer la grille"));
    ASSERT_TRUE(s.wait_for_change("PUT /api/rosters/" + roster.to_string(), changes));
    checker.send(ReloadScreen{});
    const RosterDto* held = current_roster(checker.app());
    ASSERT_TRUE(held && held->cells.size() > 2);
    EXPECT_EQ(held->id, roster);
    EXPECT_EQ(held->cells[0].dutyId, brush.id);
    EXPECT_FALSE(held->cells[0].rest);
    EXPECT_EQ(held->cells[2].dutyId, theirs.id) << "the save undid the other user's cell";
    s.shot("saved-dark");

    // The agent-service table.
    ASSERT_TRUE(s.navigate(Screen::AgentServices));
    ASSERT_TRUE(app.read(app.crew_board)) << "no crew board";
    EXPECT_FALSE(app.read(app.crew_board)->rows.empty());
    const std::string count = std::to_string(app.read(app.crew_board)->rows.size());
    EXPECT_TRUE(s.page().find_text(count + " / " + count + " courses"));
    s.shot("agent-services-dark");

    // Both screens in the light theme.
    // The program's title bar shows who is on line (itself and the checker); the mirror, which
    // follows no live feed, is given the same so that its title bar lays out alike.
    App shown = app;
    shown.live_people.resize(2);
    ASSERT_TRUE(s.toggle_theme(shown));
    s.shot("agent-services-light");
    ASSERT_TRUE(s.navigate(Screen::Rosters));
    s.shot("grid-light");

    s.expect_clean("the rosters");
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
    s.close_and_expect_exit();
}

// "Proposer une grille assistée", "Générer la proposition" with its reply held, a driver picked
// (its save accepted and the roster loaded again), then the proposal released: its summary shows,
// the grid and the driver stay; in the dark then the light theme. The mirror is asked for the
// proposal once the program has it, so that it lays out the same toast.
TEST(RostersWindow, AProposalAnsweredAfterADriversSaveShowsWithItsSummary) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("rosters-proposal");
    ASSERT_NO_FATAL_FAILURE(s.start());
    demo::DemoServer& server = s.server();
    const App& app = s.app();
    ASSERT_TRUE(s.navigate(Screen::Rosters));
    ASSERT_FALSE(app.rosters.empty()) << "the demo network has no roster";
    const Uuid roster = current_roster(app)->id;
    std::vector<Uuid> added;
    for (const std::string theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        const std::string summary =
            "Grille propos\u00e9e : " + std::to_string(current_roster(app)->weekCount) + " semaines, repos r\u00e9guliers";
        ASSERT_TRUE(s.close_toasts());

        // Asked, its answer held: the program alone confirms; the mirror's dialog is closed unasked.
        ASSERT_TRUE(s.press("Proposer une grille assist\u00e9e"));
        const std::string propose = "/api/rosters/" + roster.to_string() + "/propose";
        server.hold(propose);
        {
            const auto confirm = test::button_starting(s.page(), "G\u00e9n\u00e9rer la proposition");
            ASSERT_TRUE(confirm) << "no confirmation";
            ASSERT_TRUE(s.click(centre(confirm->bounds)));
            s.mirror().send(ConfirmCancelled{});
        }
        ASSERT_TRUE(test::wait_until("the proposal asked", [&] { return server.held() >= 1; }));

        // A driver picked meanwhile: saved at once, and the roster loaded again.
        const std::size_t members = current_roster(app)->members.size();
        const std::size_t changes = s.changes();
        ASSERT_TRUE(s.choose_first("+ Affecter un conducteur\u2026"));
        ASSERT_TRUE(s.wait_for_change("PUT /api/rosters/" + roster.to_string(), changes));
        ASSERT_TRUE(s.wait_for_answers());
        ASSERT_EQ(current_roster(app)->members.size(), members + 1) << "the mirror added no driver";
        const RosterMemberDto driver = current_roster(app)->members.back();
        ASSERT_TRUE(driver.driverName);
        added.push_back(driver.driverId);
        ASSERT_TRUE(s.close_toasts());
        const std::optional<x11::Image> held = s.shot_image("held-" + theme);
        ASSERT_TRUE(held);

        // Released: the summary shows where the mirror, asked now, shows it.
        server.release(propose);
        ASSERT_TRUE(test::wait_until("the proposal answered", [&] { return server.in_flight() == 0; }));
        ASSERT_TRUE(s.wait_for_answers());
        const std::optional<x11::Image> landed = s.shot_image("landed-" + theme);
        ASSERT_TRUE(landed);
        s.mirror().send(ProposeRoster{});
        ViewTester page = s.page();
        const auto toast = page.find_text(summary);
        ASSERT_TRUE(toast) << "the mirror shows no summary";
        EXPECT_FALSE(test::same_pixels(*held, *landed, toast->visible)) << "the proposal's summary did not show";
        // The grid is the proposal (the roster as saved with the driver), and the driver stays listed.
        const auto cell = first_cell(page);
        ASSERT_TRUE(cell);
        EXPECT_TRUE(test::same_pixels(*held, *landed, cell->visible)) << "the proposal changed the grid as saved";
        const auto listed = page.find_text(*driver.driverName);
        ASSERT_TRUE(listed) << "the driver is not listed";
        if (!listed->visible.intersects(toast->visible)) {
            EXPECT_TRUE(test::same_pixels(*held, *landed, listed->visible)) << "the driver left the list";
        }
        ASSERT_TRUE(s.close_toasts());
        if (theme == "dark") {
            ASSERT_TRUE(s.toggle_theme());
        }
    }
    s.expect_clean("the proposals answered after a driver's save");
    EXPECT_EQ(server.unknown_route_count(), 0u);
    // Read once the window is done with: another client on line changes the program's title bar.
    // The server holds both drivers; the proposals themselves were not saved.
    test::Mirror checker("rosters-proposal-checker", server.url());
    checker.log_in();
    checker.send(Navigate{Screen::Rosters});
    const auto held = std::find_if(checker.app().rosters.begin(), checker.app().rosters.end(),
                                   [&](const RosterDto& r) { return r.id == roster; });
    ASSERT_NE(held, checker.app().rosters.end());
    for (const Uuid& d : added)
        EXPECT_TRUE(std::any_of(held->members.begin(), held->members.end(), [&](const RosterMemberDto& m) { return m.driverId == d; }))
            << d.to_string();
    s.close_and_expect_exit();
}

/// The same user logged in again from the login screen, whose identifier field kept the name.
::testing::AssertionResult log_in_again(test::WindowSession& s) {
    ViewTester page = s.page();
    const auto password = page.find("text_input", "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
    if (!password) return ::testing::AssertionFailure() << "no password field";
    if (auto r = s.click_both(page, centre(password->bounds)); !r) return r;
    if (auto r = s.type_focused("demo", Message{PasswordChanged{"demo"}}); !r) return r;
    if (auto r = s.press("Se connecter \u00e0 Melvora"); !r) return r;
    if (!s.app().user) return ::testing::AssertionFailure() << "the mirror did not log in";
    return s.wait_for_screen(s.app().screen);
}

// "+ Créer le roulement" with its POST held, a logout, the reply released, the same user back:
// the name is still there and the button creates it, then another; in the dark then the light theme.
TEST(RostersWindow, ARosterCreatedAcrossALogoutThenAnotherAfterTheLogin) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("rosters-session");
    ASSERT_NO_FATAL_FAILURE(s.start());
    demo::DemoServer& server = s.server();
    const std::string name_field = "Nom (ex. Roulement Urbain A)\u2026";
    auto created = [&] {
        const auto changes = server.accepted_changes();
        return std::count_if(changes.begin(), changes.end(),
                             [](const std::string& c) { return c.rfind("POST /api/rosters", 0) == 0; });
    };
    // The rosters the server holds, read by a client of its own.
    auto names_held = [&] {
        test::Mirror checker("rosters-session-checker", server.url());
        checker.log_in();
        checker.send(Navigate{Screen::Rosters});
        std::vector<std::string> names;
        for (const RosterDto& r : checker.app().rosters) names.push_back(r.name);
        return names;
    };
    for (const std::string theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        const std::string before = "Cycle avant " + theme, after = "Cycle apres " + theme;
        ASSERT_TRUE(s.navigate(Screen::Rosters));
        ASSERT_TRUE(s.type(name_field, before));
        const auto n = created();
        server.hold("/api/rosters");
        ASSERT_TRUE(s.press("+ Cr\u00e9er le roulement"));
        ASSERT_TRUE(test::wait_until("the creation held", [&] { return server.held() >= 1; }));
        s.shot("create-held-" + theme);

        // The session ends while the creation is on its way; its answer comes after.
        ASSERT_TRUE(s.navigate(Screen::Settings));
        ASSERT_TRUE(s.press(views::kSettingsTabLabels[0]));
        ASSERT_TRUE(s.press("Se d\u00e9connecter"));
        ASSERT_TRUE(s.wait_for_title(test::kLoginTitle));
        server.release();
        ASSERT_TRUE(test::wait_until("the held creation answered", [&] { return server.in_flight() == 0; }));
        ASSERT_TRUE(log_in_again(s));

        // Its answer came after the session (the server no longer knew it): the name typed stays,
        // and the button creates it now; then another name replaces it and is created too.
        ASSERT_TRUE(s.navigate(Screen::Rosters));
        s.mirror().send(NewRosterNameChanged{before});
        ASSERT_TRUE(s.press("+ Cr\u00e9er le roulement"));
        ASSERT_TRUE(test::wait_until("the creation after the login", [&] { return created() > n; }))
            << "the button stayed dead after the login";
        ASSERT_TRUE(s.wait_for_answers());
        {
            ViewTester page = s.page();
            const auto field = page.find("text_input", name_field);
            ASSERT_TRUE(field) << "no name field";
            ASSERT_TRUE(s.click_both(page, centre(field->bounds)));
        }
        ASSERT_TRUE(s.key("ctrl+a"));
        ASSERT_TRUE(s.type_focused(after, Message{NewRosterNameChanged{after}}));
        ASSERT_TRUE(s.press("+ Cr\u00e9er le roulement"));
        ASSERT_TRUE(test::wait_until("the second creation", [&] { return created() > n + 1; }));
        ASSERT_TRUE(s.wait_for_answers());
        EXPECT_EQ(created(), n + 2);
        s.shot("created-after-login-" + theme);
        if (theme == "dark") {
            ASSERT_TRUE(s.toggle_theme());
        }
    }
    // Read once the window is done with: another client on line changes the program's title bar.
    const auto names = names_held();
    for (const char* name : {"Cycle avant dark", "Cycle apres dark", "Cycle avant light", "Cycle apres light"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    s.expect_clean("the creations across a logout");
    EXPECT_EQ(server.unknown_route_count(), 0u);
    s.close_and_expect_exit();
}

/// The text field of the `k`th row of the agent-service table, as the mirror lays it out.
std::optional<Found> crew_service_field(const ViewTester& t, std::size_t k) {
    std::vector<Found> fields;
    bool past_filter = false;
    for (const Found& f : t.find_all("text_input")) {
        if (past_filter) fields.push_back(f);
        if (f.text.starts_with("Filtrer par ligne")) past_filter = true;
    }
    if (k >= fields.size()) return std::nullopt;
    return fields[k];
}

// "Importer Excel" (the file dialog a stand-in zenity on the PATH, choosing a workbook): the
// server takes it, and what it assigned only the board tells, so the program reads the board
// again itself; then a service typed on a row and "Enregistrer (1 modif.)" sends that service,
// it does not wait for F5. In the dark then the light theme.
TEST(RostersWindow, AnImportedWorkbookReadsTheBoardAgainAndTheTypedServiceIsSent) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    melvora::test::TempDir dir;
    const std::filesystem::path book = dir.path / "services.xlsx";
    std::ofstream(book, std::ios::binary) << "PK";
    melvora::test::write_script(dir.path / "zenity", "printf '%s\\n' '" + book.string() + "'\n");
    const char* path = std::getenv("PATH");
    melvora::test::EnvOverride on_path("PATH", (dir.path.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str());

    test::WindowSession s("rosters-import");
    ASSERT_NO_FATAL_FAILURE(s.start());
    demo::DemoServer& server = s.server();
    std::mutex saved_mutex;
    std::vector<std::string> saved;
    server.observe_writes([&](const demo::DemoServer::ArrivingWrite& w) {
        if (w.method != "PUT" || !w.path.ends_with("/crew")) return;
        std::lock_guard lock(saved_mutex);
        saved.push_back(w.body);
    });
    auto saves = [&] {
        std::lock_guard lock(saved_mutex);
        return saved;
    };
    ASSERT_TRUE(s.navigate(Screen::AgentServices));
    ASSERT_TRUE(s.app().selected_network);
    const std::string crew = "/api/networks/" + s.app().selected_network->to_string() + "/crew";
    // The board read after the import was sent.
    auto board_read = [&](const std::vector<std::string>& seen) {
        const auto import = std::find_if(seen.begin(), seen.end(),
                                         [&](const std::string& r) { return r.starts_with("POST " + crew + "/import"); });
        return std::any_of(import, seen.end(), [&](const std::string& r) {
            return r.starts_with("GET " + crew) && !r.starts_with("GET " + crew + "/");
        });
    };

    std::size_t row = 0;
    for (const std::string theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        const auto& board = s.app().read(s.app().crew_board);
        ASSERT_TRUE(board && board->rows.size() > row) << "the demo board has too few trips";
        const CrewTripDto trip = board->rows[row];

        // The import taken by the server: the board is read again after it.
        std::size_t changes = s.changes();
        const std::size_t from = s.requests();
        ASSERT_TRUE(s.press("Importer Excel"));
        ASSERT_TRUE(s.wait_for_change("POST " + crew + "/import", changes));
        EXPECT_TRUE(s.wait_for_requests("the board read again after the import", board_read, from));
        ASSERT_TRUE(s.wait_for_answers());

        // A service typed over the row's, then saved.
        const std::string service = "S-" + theme;
        {
            ViewTester page = s.page();
            const auto field = crew_service_field(page, row);
            ASSERT_TRUE(field) << "no service field on row " << row;
            const std::string shown = views::crew_effective_service(s.app(), trip);
            ASSERT_EQ(field->text, shown.empty() ? "ex. S01" : shown) << "the field of row " << row << " is another trip's";
            ASSERT_TRUE(s.click_both(page, centre(field->visible.width > 0 ? field->visible : field->bounds)));
        }
        ASSERT_TRUE(s.key("ctrl+a"));
        ASSERT_TRUE(s.type_focused(service, Message{CrewServiceChanged{service, trip.id}}));
        s.shot("typed-" + theme);
        const std::size_t before_save = saves().size();
        changes = s.changes();
        ASSERT_TRUE(s.press("Enregistrer (1 modif.)"));
        ASSERT_TRUE(s.wait_for_change("PUT " + crew, changes)) << "the save waits for a read of the board";
        const std::vector<std::string> sent = saves();
        ASSERT_EQ(sent.size(), before_save + 1);
        EXPECT_EQ(sent.back(), R"([{"tripId":")" + trip.id.to_string() + R"(","service":")" + service + R"("}])");
        ASSERT_TRUE(s.wait_for_answers());
        if (theme == "dark") {
            ASSERT_TRUE(s.toggle_theme());
        }
        ++row;
    }
    server.observe_writes({});
    s.expect_clean("the imports and saves of the agent services");
    EXPECT_EQ(server.unknown_route_count(), 0u);
    s.close_and_expect_exit();
}

}  // namespace
}  // namespace melvora::app
