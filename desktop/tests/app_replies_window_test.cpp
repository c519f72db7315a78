// End to end: the built program under a display (Xvfb in CI) against the demo server, which holds
// chosen replies on request. A double click on "+ Voiture" while the creation is held sends one
// creation and creates one block; a reload of the control station held for one day, then a move to
// the next day, then the old day's reply released last, shows the new day; so does the map held
// for one network while another is chosen. In the dark and the light theme, with screenshots
// under screens/replies-*.png.
//
// Where to click comes from a headless App on a second demo server (same data): it is sent the
// messages the same clicks give in its view, so it follows the program step by step.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/message/appearance.hpp"
#include "app/message/blocks.hpp"
#include "app/message/navigation.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "demo_server.hpp"
#include "headless_app.hpp"
#include "program_launcher.hpp"
#include "shell_window_x11.hpp"
#include "ui/testing/view_tester.hpp"
#include "util/dates.hpp"

namespace melvora::app {
namespace {

using test::settled_capture;
using test::SharedLog;
using ui::testing::Found;
using ui::testing::ViewTester;

constexpr const char* kLoginTitle = "Melvora — Exploitation & Transport";
constexpr const char* kErrorToast = "error toast: ";

ui::Point centre(const ui::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

std::size_t count_of(const std::vector<std::string>& list, std::string_view prefix) {
    return static_cast<std::size_t>(
        std::count_if(list.begin(), list.end(), [&](const std::string& s) { return s.starts_with(prefix); }));
}

TEST(RepliesWindow, ADoubleClickCreatesOneRecordAndALateReplyOfAnotherDayShowsNothing) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    SharedLog server_log;
    std::ostream server_log_stream(&server_log);
    demo::ServerOptions options;
    options.log = &server_log_stream;
    demo::DemoServer server(options);
    test::Mirror mirror("replies-mirror");

    const std::filesystem::path shots = std::filesystem::path(MELVORA_SCREENSHOT_DIR) / "screens";
    std::filesystem::create_directories(shots);

    test::Program program(server.url());
    ASSERT_TRUE(program.started());
    const std::optional<x11::TopLevel> w = x11::wait_for_window(kLoginTitle, 20.0);
    ASSERT_TRUE(w) << "no window titled like the program";
    const ui::Size size{static_cast<float>(w->width), static_cast<float>(w->height)};
    auto click = [&](ui::Point p) { return x11::click(w->id, static_cast<int>(p.x), static_cast<int>(p.y)); };
    auto shoot = [&](const std::string& name) {
        const std::optional<x11::Image> shot = settled_capture(w->id, 15.0);
        ASSERT_TRUE(shot) << name;
        const std::string path = (shots / ("replies-" + name + ".png")).string();
        ASSERT_TRUE(test::save_png(*shot, path));
        RecordProperty("screenshot_" + name, path);
    };
    auto button_at = [&](std::string_view label) -> std::optional<ui::Point> {
        ViewTester page(mirror.app().view(), size);
        std::optional<ui::Point> at;
        for (const Found& f : page.find_all("button"))
            if (f.text == label || f.text.starts_with(label)) at = centre(f.bounds);
        return at;
    };
    // Clicks the button in the window and hands the mirror what the same click gives in its view.
    auto press = [&](std::string_view label) {
        ViewTester page(mirror.app().view(), size);
        const auto at = button_at(label);
        ASSERT_TRUE(at) << "no button " << label;
        settled_capture(w->id, 10.0, 2);
        EXPECT_TRUE(click(*at));
        for (const Message& m : ViewTester::of<Message>(page.click(*at))) mirror.send(m);
    };

    // Opens the network picker (a click opens it and takes the focus, a second closes it) and moves
    // its choice with the key.
    auto pick_network = [&](const char* keysym, ui::Key key) {
        ViewTester page(mirror.app().view(), size);
        std::optional<Found> picker;
        for (const Found& f : page.find_all("pick_list"))
            if (f.text.find("Réseau Brenne Bus") != std::string::npos) picker = f;
        ASSERT_TRUE(picker) << "no network picker";
        for (int i = 0; i < 2; ++i) {
            settled_capture(w->id, 5.0);
            EXPECT_TRUE(click(centre(picker->bounds)));
            for (const Message& m : ViewTester::of<Message>(page.click(centre(picker->bounds)))) mirror.send(m);
        }
        settled_capture(w->id, 5.0);
        ASSERT_TRUE(x11::press_key(keysym));
        for (const Message& m : ViewTester::of<Message>(page.press_key(key))) mirror.send(m);
    };

    ASSERT_TRUE(test::log_in_through_window(mirror, w->id, size));
    ASSERT_TRUE(mirror.app().operator_name);
    const std::string operator_name = *mirror.app().operator_name;
    auto wait_title = [&](Screen s) {
        const std::string expected = "Melvora — " + std::string(screen_title(s)) + " · " + operator_name;
        ASSERT_TRUE(x11::wait_for_title(w->id, expected, 60.0)) << x11::window_title(w->id).value_or("(no title)");
    };
    wait_title(Screen::ControlStation);

    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        // A double click on "+ Voiture" while the creation is held.
        press(screen_title(Screen::VehicleBlocks));
        wait_title(Screen::VehicleBlocks);
        ASSERT_TRUE(mirror.app().selected_network);
        ASSERT_TRUE(mirror.app().block_board) << "the demo has no block board";
        const std::string blocks = "/api/networks/" + mirror.app().selected_network->to_string() + "/vehicle-blocks";
        const auto plus = button_at("+ Voiture");
        ASSERT_TRUE(plus) << "no + Voiture";
        settled_capture(w->id, 10.0, 2);
        const std::size_t created = count_of(server.accepted_changes(), "POST " + blocks);
        server.hold(blocks);
        EXPECT_TRUE(click(*plus));
        EXPECT_TRUE(click(*plus));
        ASSERT_TRUE(test::eventually([&] { return server.held() >= 1; }, 60.0)) << "the creation was not sent";
        settled_capture(w->id, 15.0);
        EXPECT_EQ(server.held(), 1u) << "the second click sent a second creation";
        shoot(std::string("create-waiting-") + theme);
        server.release();
        ASSERT_TRUE(test::eventually([&] { return count_of(server.accepted_changes(), "POST " + blocks) > created; }, 60.0));
        settled_capture(w->id, 15.0);
        EXPECT_EQ(count_of(server.accepted_changes(), "POST " + blocks), created + 1) << "one block, not two";
        mirror.send(CreateVehicleBlock{});

        // The control station's reload held for its day; the next day chosen; the old reply last.
        press(screen_title(Screen::ControlStation));
        wait_title(Screen::ControlStation);
        const Date day = mirror.app().selected_date;
        const Date next = add_days(day, 1).value();
        const std::string old_plan = "/api/planning/" + day.to_string();
        const std::string new_plan = "/api/planning/" + next.to_string();
        settled_capture(w->id, 10.0, 2);
        server.hold(old_plan);
        server.hold(new_plan);
        ASSERT_TRUE(x11::press_key("F5"));
        ASSERT_TRUE(test::eventually([&] { return server.held() >= 1; }, 60.0)) << "no reload of the day";
        ASSERT_TRUE(x11::press_key("ctrl+Right"));
        ASSERT_TRUE(test::eventually([&] { return server.held() >= 2; }, 60.0)) << "no load of the next day";
        server.release(new_plan);
        ASSERT_TRUE(test::eventually([&] { return server.held() == 1; }, 60.0));
        settled_capture(w->id, 15.0);
        server.release(old_plan);
        ASSERT_TRUE(test::eventually([&] { return server.held() == 0; }, 60.0));
        mirror.send(NextDay{});
        ASSERT_EQ(mirror.app().selected_date, next);
        shoot(std::string("next-day-") + theme);
        // Back to the first day for the next round.
        ASSERT_TRUE(x11::press_key("ctrl+Left"));
        mirror.send(PreviousDay{});
        settled_capture(w->id, 15.0);

        // The map's reload held for one network, another network chosen, the old map released last.
        press(screen_title(Screen::NetworkMap));
        wait_title(Screen::NetworkMap);
        ASSERT_TRUE(mirror.app().network_map);
        const Uuid first = *mirror.app().selected_network;
        const std::string old_map = "/api/networks/" + first.to_string() + "/map";
        settled_capture(w->id, 10.0, 2);
        server.hold(old_map);
        ASSERT_TRUE(x11::press_key("F5"));
        ASSERT_TRUE(test::eventually([&] { return server.held() >= 1; }, 60.0)) << "no reload of the map";
        pick_network("Down", ui::Key::Down);
        ASSERT_TRUE(mirror.app().selected_network);
        ASSERT_NE(*mirror.app().selected_network, first) << "the picker chose no other network";
        const std::string new_map = "/api/networks/" + mirror.app().selected_network->to_string() + "/map";
        ASSERT_TRUE(test::eventually([&] { return count_of(server.requests(), "GET " + new_map) > 0; }, 60.0));
        settled_capture(w->id, 15.0);
        server.release(old_map);
        ASSERT_TRUE(test::eventually([&] { return server.held() == 0; }, 60.0));
        shoot(std::string("other-network-") + theme);
        // Back to the first network for the next round.
        pick_network("Up", ui::Key::Up);
        ASSERT_EQ(mirror.app().selected_network, first);
        settled_capture(w->id, 15.0);

        if (std::string_view(theme) == "dark") {
            ViewTester page(mirror.app().view(), size);
            std::optional<ui::Point> toggle;
            for (const Found& b : page.find_all("button"))
                for (const Message& m : ViewTester::of<Message>(page.click(centre(b.bounds))))
                    if (!toggle && m.get_if<ToggleTheme>()) toggle = centre(b.bounds);
            ASSERT_TRUE(toggle) << "no theme button";
            settled_capture(w->id, 10.0, 2);
            ASSERT_TRUE(click(*toggle));
            mirror.send(ToggleTheme{});
            ASSERT_TRUE(mirror.app().light_theme);
        }
    }

    EXPECT_EQ(test::lines_with(program.output(), kErrorToast), "");
    EXPECT_EQ(server_log.text(), "");
    EXPECT_EQ(server.unknown_route_count(), 0u);
    ASSERT_TRUE(x11::request_close(w->id));
    const std::optional<int> status = program.wait(30.0);
    ASSERT_TRUE(status) << "the program did not end after the close request";
    EXPECT_TRUE(WIFEXITED(*status));
}

}  // namespace
}  // namespace melvora::app
