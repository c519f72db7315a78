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
#include <ostream>
#include <string>
#include <vector>

#include "app/state/app.hpp"
#include "app/message/shell_types.hpp"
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

/// The window's size at opening and its minimum size, each in the dark and the light theme: one
/// test each, so that the window-test shares run them side by side.
struct Pass {
    ui::Size size;
    bool light;
};

std::string pass_name(const Pass& p) {
    return std::to_string(static_cast<int>(p.size.width)) + "x" + std::to_string(static_cast<int>(p.size.height)) +
           (p.light ? "-light" : "-dark");
}

void PrintTo(const Pass& p, std::ostream* os) { *os << pass_name(p); }

class EndToEndTour : public ::testing::TestWithParam<Pass> {};

TEST_P(EndToEndTour, VisitsEveryScreenWithoutErrors) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const Pass& p = GetParam();
    const std::string pass = pass_name(p);
    test::WindowSession s("tour");
    ASSERT_NO_FATAL_FAILURE(s.start());
    // The theme first: at the smallest size its button is folded into the title bar's menu.
    if (s.app().light_theme != p.light) {
        ASSERT_TRUE(s.toggle_theme()) << pass;
        ASSERT_TRUE(s.settle()) << pass;
    }
    if (p.size != s.size()) {
        ASSERT_TRUE(s.resize(p.size)) << pass;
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

    EXPECT_EQ(s.server().unknown_route_count(), 0u) << test::tail(s.server().unknown_routes());
    s.close_and_expect_exit();
    s.expect_clean("the close request");
}

INSTANTIATE_TEST_SUITE_P(Passes, EndToEndTour,
                         ::testing::Values(Pass{{1360, 820}, false}, Pass{{900, 560}, false}, Pass{{1360, 820}, true},
                                           Pass{{900, 560}, true}),
                         [](const ::testing::TestParamInfo<Pass>& info) {
                             std::string name = pass_name(info.param);
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace melvora::app
