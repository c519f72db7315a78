// End to end against the demo server, in both themes: a block code the server refuses stays in
// "Code voiture…"; an adapted plan edited and saved leaves an empty form that creates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/message/day_planning.hpp"
#include "app/state/app.hpp"
#include "app/message/shell_types.hpp"
#include "shell_window_x11.hpp"
#include "window_session.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace typed_input_window {

TEST(TypedInputWindow, ARefusedBlockCodeStaysInItsField) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("typed-input");
    ASSERT_NO_FATAL_FAILURE(s.start());
    const App& app = s.app();
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        // The demo day has a block V12: the server refuses the code, and the field keeps it (in
        // the light theme it still holds what was typed in the dark one).
        ASSERT_TRUE(s.navigate(Screen::VehicleBlocks));
        ASSERT_TRUE(app.block_board) << "the demo has no block board";
        const std::string blocks = "POST /api/networks/" + app.selected_network->to_string() + "/vehicle-blocks";
        if (app.read(app.new_block_code).empty()) {
            ASSERT_TRUE(s.type("Code voiture…", "V12"));
        }
        const std::size_t from = s.requests();
        ASSERT_TRUE(s.press("+ Voiture"));
        ASSERT_TRUE(s.wait_for_request(blocks, from));
        ASSERT_TRUE(s.wait_for_answers());
        EXPECT_EQ(app.read(app.new_block_code), "V12");
        ASSERT_FALSE(app.toasts.empty());
        EXPECT_EQ(app.toasts.back().kind, ToastKind::Error);
        EXPECT_NE(app.toasts.back().text.find("déjà pris"), std::string::npos) << app.toasts.back().text;
        s.shot(std::string("code-refused-") + theme);
        ASSERT_TRUE(s.close_toasts());
        if (std::string_view(theme) == "dark") {
            ASSERT_TRUE(s.toggle_theme());
        }
    }
}

/// The adapted plans the program's server holds for `network`.
std::vector<AdaptedTransportPlanDto> plans_on_server(const test::Checker& checker, const Uuid& network) {
    return checker.list<AdaptedTransportPlanDto>("/api/networks/" + network.to_string() + "/pta");
}

// "Éditer" a plan, "Couverture %" 55, "Enregistrer PTA": the server holds that plan changed and no
// new one, the form is empty, and "+ Créer PTA" then sends nothing.
TEST(TypedInputWindow, AnEditedPlanSavedThenCreateSendsNothing) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("typed-input");
    ASSERT_NO_FATAL_FAILURE(s.start());
    // Wide enough for every tab of the day in its row.
    ASSERT_TRUE(s.resize({1580, 900}));
    const App& app = s.app();
    const test::Checker checker(s.server().url());
    ASSERT_TRUE(s.navigate(Screen::DayPlanning));
    ASSERT_TRUE(s.press("Panier AOM & PTA"));
    ASSERT_TRUE(s.wait_for_answers());
    ASSERT_EQ(app.day_planning_tab, DayPlanningTab::Pta);
    ASSERT_TRUE(app.selected_network);
    const Uuid network = *app.selected_network;
    const std::size_t listed = plans_on_server(checker, network).size();
    ASSERT_GE(app.read(app.adapted_plans).size(), 2u) << "the demo has no adapted plans";
    const std::string pta = "POST /api/networks/" + network.to_string() + "/pta";
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        // One plan a theme: the strike plan in the dark one, the next in the light one.
        const AdaptedTransportPlanDto plan = app.read(app.adapted_plans)[std::string_view(theme) == "dark" ? 0 : 1];
        {
            test::ViewTester t = s.page();
            const auto row = t.find_text(plan.name + " (" + std::to_string(plan.coveragePercent) + " %)");
            ASSERT_TRUE(row) << "no row for " << plan.name;
            const ui::Rect across{0, row->bounds.y - 6, float(s.size().width), row->bounds.height + 12};
            ASSERT_TRUE(s.press(t, "Éditer", across));
        }
        ASSERT_EQ(app.pta_editing_id, std::optional<Uuid>(plan.id));
        const std::string coverage = app.pta_form.get("coverage");
        ASSERT_TRUE(s.press("text_input", coverage)) << "no coverage field";
        ASSERT_TRUE(s.key("End"));
        for (std::size_t i = 0; i < coverage.size(); ++i) ASSERT_TRUE(x11::press_key("BackSpace"));
        ASSERT_TRUE(s.type_focused("55", PtaFieldChanged{"coverage", "55"}));
        s.shot(std::string("plan-edited-") + theme);

        const std::size_t from = s.changes();
        ASSERT_TRUE(s.press("Enregistrer PTA"));
        ASSERT_TRUE(s.wait_for_change("PUT /api/pta/" + plan.id.to_string(), from));
        ASSERT_TRUE(s.wait_for_answers());
        // The server holds the plan changed, and no other.
        const std::vector<AdaptedTransportPlanDto> held = plans_on_server(checker, network);
        EXPECT_EQ(held.size(), listed);
        const auto saved = std::find_if(held.begin(), held.end(), [&](const auto& p) { return p.id == plan.id; });
        ASSERT_NE(saved, held.end());
        EXPECT_EQ(saved->coveragePercent, 55);
        EXPECT_EQ(saved->name, plan.name);
        // The form is a new plan again, empty.
        EXPECT_EQ(app.pta_editing_id, std::nullopt);
        EXPECT_EQ(app.pta_form.get("name"), "");
        EXPECT_TRUE(s.page().find("text_input", "Nom du PTA (ex. Service garanti 70 % — Grève)…"));
        s.shot(std::string("plan-saved-") + theme);

        const std::size_t again = s.requests();
        ASSERT_TRUE(s.press("+ Créer PTA"));
        ASSERT_TRUE(s.wait_for_answers());
        const std::vector<std::string> seen = s.server().requests();
        EXPECT_EQ(std::count(seen.begin() + static_cast<std::ptrdiff_t>(again), seen.end(), pta), 0)
            << "the press created a plan";
        EXPECT_EQ(plans_on_server(checker, network).size(), listed);
        ASSERT_TRUE(s.close_toasts());
        if (std::string_view(theme) == "dark") {
            ASSERT_TRUE(s.toggle_theme());
        }
    }
}

}  // namespace typed_input_window
}  // namespace melvora::app
