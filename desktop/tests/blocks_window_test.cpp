// End to end: the built program under a display (Xvfb in CI) against the demo server, on the
// "Journées véhicules" and "Habillage" screens. It shows the block board of the demo day, runs the
// automatic chaining of the first active regime through its confirmation, compares the scenarios,
// opens a block's panel, then a duty's panel with the work rules, and saves screenshots in the dark
// and the light theme under screens/blocks-*.png.
//
// Where to click comes from a headless App on a second demo server (same data, its own writes): it
// is sent the messages the same clicks give in its view, so it follows the program step by step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/state/app.hpp"
#include "app/message/shell_types.hpp"
#include "window_session.hpp"

namespace melvora::app {
namespace {

using test::centre;
using test::Found;
using test::ViewTester;

/// The last button whose text is `label` or begins with it.
std::optional<Found> last_button_starting(const ViewTester& t, std::string_view label) {
    std::optional<Found> out;
    for (Found& f : t.find_all("button"))
        if (f.text == label || f.text.starts_with(label)) out = f;
    return out;
}

TEST(BlocksWindow, BoardAutomaticRunScenariosAndPanelsInBothThemes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("blocks");
    ASSERT_NO_FATAL_FAILURE(s.start());
    const App& app = s.app();
    auto press = [&](std::string_view label) {
        ViewTester page = s.page();
        const auto b = last_button_starting(page, label);
        return b ? s.click_both(page, centre(b->bounds)) : ::testing::AssertionFailure() << "no button " << label;
    };
    // A press on the first row's label of the board.
    auto press_first_row = [&] {
        const auto board = test::largest_canvas(s.page());
        return board ? s.click_both({board->bounds.x + 60, board->bounds.y + 32 + 18})
                     : ::testing::AssertionFailure() << "no board";
    };

    // The block board of the demo day.
    ASSERT_TRUE(s.navigate(Screen::VehicleBlocks));
    ASSERT_TRUE(app.block_board) << "the demo has no block board";
    ASSERT_FALSE(app.block_board->blocks.empty());
    {
        ViewTester page = s.page();
        for (const char* text : {"Journées véhicules", "Courses à ranger", "Km commerciaux", "RÉGIMES ACTIFS :"})
            EXPECT_TRUE(page.find_text(text)) << text;
    }
    s.shot("board-dark");

    // The automatic chaining of the first active regime, through its confirmation.
    const std::size_t unassigned = app.block_board->unassigned.size();
    ASSERT_TRUE(press("Optimiser « "));
    ASSERT_TRUE(app.pending_confirmation) << "no confirmation";
    ASSERT_TRUE(press("Lancer l'optimisation"));
    EXPECT_FALSE(app.pending_confirmation);
    ASSERT_TRUE(app.block_board);
    EXPECT_LE(app.block_board->unassigned.size(), unassigned);
    ASSERT_FALSE(app.toasts.empty());
    EXPECT_NE(app.toasts.back().text.find("voitures construites"), std::string::npos);

    // Its scenarios, side by side.
    ASSERT_TRUE(press("Scénarios"));
    ASSERT_TRUE(app.read(app.block_scenarios));
    EXPECT_FALSE(app.read(app.block_scenarios)->scenarios.empty());
    EXPECT_TRUE(last_button_starting(s.page(), "Appliquer")) << "no scenario card";
    s.shot("scenarios-dark");

    // A block's panel.
    ASSERT_TRUE(press_first_row());
    ASSERT_TRUE(app.selected_block);
    EXPECT_TRUE(s.page().find_text("FICHE JOURNÉE VÉHICULE"));
    s.shot("block-panel-dark");

    // The duty board, a duty's panel and the work rules.
    ASSERT_TRUE(s.navigate(Screen::DriverDuties));
    ASSERT_TRUE(app.duty_board) << "the demo has no duty board";
    ASSERT_FALSE(app.duty_board->duties.empty());
    ASSERT_TRUE(press("Règles de travail"));
    ASSERT_TRUE(app.work_rules_open);
    ASSERT_TRUE(press_first_row());
    ASSERT_TRUE(app.selected_duty);
    {
        ViewTester page = s.page();
        EXPECT_TRUE(page.find_text("DÉROULÉ DE LA JOURNÉE"));
        EXPECT_TRUE(page.find_text("Règles de travail (accord d'entreprise)"));
    }
    s.shot("duty-panel-dark");

    // The light theme on both screens.
    ASSERT_TRUE(s.toggle_theme());
    ASSERT_TRUE(app.light_theme);
    s.shot("duty-panel-light");
    ASSERT_TRUE(s.navigate(Screen::VehicleBlocks));
    s.shot("block-panel-light");

    s.expect_clean("the blocks");
    EXPECT_EQ(s.server().unknown_route_count(), 0u);
    s.close_and_expect_exit();
}

}  // namespace
}  // namespace melvora::app
