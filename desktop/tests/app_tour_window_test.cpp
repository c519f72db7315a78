// End to end: the built program under a display (Xvfb in CI) against the demo server. The tour
// logs in through the login screen, opens every screen through the sidebar (or the command palette
// when the sidebar does not show the entry), waits for the screen to settle and saves a screenshot
// of it. It fails on any error toast, any request the server had no route for, anything the
// server logged, or a session that ended on the way.
//
// Where to click comes from a headless App in the same state: it talks to a second demo server
// (same data, its own sessions) and follows the program screen by screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "app/state/app.hpp"
#include "app/state/shell_types.hpp"
#include "window_session.hpp"

namespace melvora::app {
namespace {

/// The screens in the order of the tour, with the names of their screenshots.
struct Stop {
    Screen screen;
    const char* slug;
};
constexpr Stop kTour[] = {
    {Screen::ControlStation, "control-station"},
    {Screen::DayPlanning, "day-planning"},
    {Screen::Staff, "staff"},
    {Screen::NetworkMap, "network-map"},
    {Screen::Graph, "graph"},
    {Screen::VehicleBlocks, "vehicle-blocks"},
    {Screen::DriverDuties, "driver-duties"},
    {Screen::Rosters, "rosters"},
    {Screen::AgentServices, "agent-services"},
    {Screen::RegularServices, "regular-services"},
    {Screen::Contracts, "contracts"},
    {Screen::Quotes, "quotes"},
    {Screen::Invoices, "invoices"},
    {Screen::Subcontracting, "subcontracting"},
    {Screen::Customers, "customers"},
    {Screen::Payroll, "payroll"},
    {Screen::Fleet, "fleet"},
    {Screen::Workshop, "workshop"},
    {Screen::Settings, "settings"},
};
static_assert(std::size(kTour) == screen_count);

TEST(EndToEndTour, VisitsEveryScreenWithoutErrors) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::WindowSession s("tour");
    ASSERT_NO_FATAL_FAILURE(s.start());

    // The window's size at opening and its minimum size, each in the dark and then the light theme.
    struct Pass {
        ui::Size size;
        bool light;
    };
    constexpr Pass kPasses[] = {{{1360, 820}, false}, {{900, 560}, false}, {{1360, 820}, true}, {{900, 560}, true}};
    bool light = s.app().light_theme;
    for (const auto& [size, pass_light] : kPasses) {
        const std::string pass = std::to_string(static_cast<int>(size.width)) + "x" +
                                 std::to_string(static_cast<int>(size.height)) + (pass_light ? "-light" : "-dark");
        if (size != s.size()) {
            ASSERT_TRUE(s.resize(size)) << pass;
        }
        if (light != pass_light) {
            ASSERT_TRUE(s.toggle_theme()) << pass;
            ASSERT_TRUE(s.settle()) << pass;
            light = pass_light;
        }
        for (std::size_t i = 0; i < std::size(kTour); ++i) {
            const Stop& stop = kTour[i];
            const std::string title(screen_title(stop.screen));
            // The sidebar entry when a click there reaches the screen, else the command palette.
            ASSERT_TRUE(s.navigate(stop.screen)) << pass;
            char number[24];
            std::snprintf(number, sizeof number, "%02zu", i + 1);
            s.shot(std::string(number) + "-" + stop.slug + "-" + pass);
            s.expect_clean(title + " (" + pass + ")");
            EXPECT_FALSE(s.program().wait(0)) << "the program ended after " << title;
            // A session that ended takes the window back to the login title.
            ASSERT_EQ(x11::window_title(s.window_id()).value_or(""), s.screen_window_title(stop.screen))
                << "the session ended on " << title << " (" << pass << ")";
        }
    }

    EXPECT_EQ(s.server().unknown_route_count(), 0u) << test::tail(s.server().unknown_routes());
    s.close_and_expect_exit();
    s.expect_clean("the close request");
}

}  // namespace
}  // namespace melvora::app
