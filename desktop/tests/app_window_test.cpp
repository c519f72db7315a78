// End to end: the built program under a display (Xvfb in CI) against the fake server. The test
// types the credentials into the login screen through the X server as a user does with the
// keyboard (the user name, Tab, the password, Enter), checks what the server received, saves
// screenshots of the login card and of the control-station frame and closes the window.
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <thread>

#include "app_test_support.hpp"
#include "app/message/session.hpp"
#include "window_session.hpp"
#include "ui/testing/view_tester.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using test::Program;
using Clock = std::chrono::steady_clock;

constexpr const char* kSessionTitle = "Melvora — Poste de contrôle · Transports du Val";
constexpr const char* kPassword = "Gare.Nord-42";

/// The local date `days` from now, as the program writes it in its day requests.
std::string local_date(int days) {
    const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

/// The index of the first request from `from` on that `match` accepts, waiting up to the deadline.
std::optional<std::size_t> wait_for_request(const testing::FakeServer& server, std::size_t from,
                                            const std::function<bool(const testing::RecordedRequest&)>& match) {
    const auto end = Clock::now() + std::chrono::duration<double>(test::kDeadline);
    do {
        const auto all = server.requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (match(all[i])) return i;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < end);
    return std::nullopt;
}

std::function<bool(const testing::RecordedRequest&)> is(std::string method, std::string target) {
    return [method, target](const testing::RecordedRequest& r) { return r.method == method && r.target == target; };
}

TEST(EndToEnd, ProgramLoggedInThroughItsWindowShowsTheControlStation) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    // The harness's fake server answers the program; its App lays out the same login screen.
    Harness h;
    h.server.on("POST", "/api/auth/login",
                testing::Reply::json(200, test::login_reply(R"(,"operator":{"name":"Transports du Val"})")));
    h.server.on("GET", "/api/networks",
                testing::Reply::json(200, R"([{"id":"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a60","name":"Réseau urbain",)"
                                          R"("lineCount":12,"stopCount":240,"tripCount":1800,"isVariant":false}])"));
    h.server.on("GET", "/api/map/config", testing::Reply::json(200, "{}"));
    // The program's today, and the next day in case the run crosses midnight.
    const std::vector<std::string> days = {local_date(0), local_date(1)};
    for (const std::string& d : days) h.server.on("GET", "/api/planning/" + d, testing::Reply::json(200, "{}"));
    h.server.on("GET", "/api/alerts", testing::Reply::json(200, "[]"));

    // Where the user-name field is, before and after the health check has answered (its status
    // line changes height): a click point that hits it in both.
    ui::testing::ViewTester before_check(h.app.view(), {1360, 820});
    h.send(TestConnection{});
    ASSERT_EQ(h.app.read(h.app.connection_test).state, ConnectionTest::State::Online);
    ui::testing::ViewTester after_check(h.app.view(), {1360, 820});
    const auto points = test::login_points(before_check, after_check);
    ASSERT_TRUE(points);
    const ui::Point user_field = points->user;

    const std::size_t first = h.server.requests().size();
    Program program(h.server.url());
    ASSERT_TRUE(program.started());
    const std::optional<x11::TopLevel> w = x11::wait_for_window(test::kLoginTitle, test::kDeadline);
    ASSERT_TRUE(w) << "waited " << test::kDeadline << " s for a window titled like the program";
    ASSERT_EQ(w->width, 1360);
    ASSERT_EQ(w->height, 820);
    ASSERT_TRUE(wait_for_request(h.server, first, is("GET", "/api/health"))) << "no health check";
    // The login card drawn before the keys go to it.
    ASSERT_TRUE(test::settle(w->id));

    auto at = [](const ui::Point& p) { return std::pair{static_cast<int>(p.x), static_cast<int>(p.y)}; };
    // The keyboard only, once the window has it: Tab moves from the user name to the password
    // and Enter logs in.
    ASSERT_TRUE(x11::click(w->id, at(user_field).first, at(user_field).second));
    ASSERT_TRUE(x11::type_text("marie.durand"));
    ASSERT_TRUE(x11::press_key("Tab"));
    ASSERT_TRUE(x11::type_text(kPassword));
    ASSERT_TRUE(test::settle(w->id));
    const std::optional<x11::Image> card = x11::capture(w->id);
    ASSERT_TRUE(card);
    test::save_screenshot(*card, "login_keyboard_e2e", "login");
    ASSERT_TRUE(x11::press_key("Return"));

    const auto login = wait_for_request(
        h.server, first, [](const testing::RecordedRequest& r) { return r.target == "/api/auth/login"; });
    ASSERT_TRUE(login) << "no login request";
    const auto reqs = h.server.requests();
    EXPECT_EQ(reqs[*login].method, "POST");
    EXPECT_NE(reqs[*login].body.find(std::string(R"("username":"marie.durand","password":")") + kPassword + "\""),
              std::string::npos)
        << reqs[*login].body;

    // The control station's batch, sent with the session's token.
    const auto planning = wait_for_request(
        h.server, *login,
        [&](const testing::RecordedRequest& r) {
            return r.method == "GET" && (r.target == "/api/planning/" + days[0] || r.target == "/api/planning/" + days[1]);
        });
    ASSERT_TRUE(planning) << "no day plan request";
    EXPECT_EQ(h.server.requests()[*planning].header("authorization"), "Bearer secret-token");
    EXPECT_TRUE(wait_for_request(h.server, *login, is("GET", "/api/alerts?days=60"))) << "no alerts request";
    EXPECT_TRUE(wait_for_request(h.server, *login, is("GET", "/api/networks"))) << "no networks request";
    EXPECT_TRUE(test::wait_until("the session title", [&] { return x11::window_title(w->id) == kSessionTitle; },
                                 [&] { return x11::window_title(w->id).value_or("(no title)"); }));

    EXPECT_TRUE(test::settle(w->id));
    const std::optional<x11::Image> shot = x11::capture(w->id);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, 1360);
    test::save_screenshot(*shot, "control_station_e2e", "control_station");

    // The login saved the address and the user name in the fresh home, nowhere else.
    std::ifstream saved(program.home() / "data" / "Melvora" / "data" / "client-settings.json");
    const std::string settings{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
    EXPECT_NE(settings.find(R"("username": "marie.durand")"), std::string::npos) << settings;
    EXPECT_NE(settings.find(h.server.url()), std::string::npos) << settings;

    ASSERT_TRUE(x11::request_close(w->id));
    const std::optional<int> status = program.wait(60.0);
    ASSERT_TRUE(status) << "the program did not end within a minute of the close request";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
}  // namespace melvora::app
