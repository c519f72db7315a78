// End to end: the built program under a display (Xvfb in CI) against a fake server that fails the
// way servers do: a screen load held until the server gives up on it, a server that stops
// mid-session, an HTML 502 page, a reply cut mid-body and a poll refused because the session was
// closed. Each case checks what the window shows (error toasts, the title, the login card), that
// it takes clicks meanwhile and ends when asked, and that the settings file comes out whole. The
// screenshots go to screens/fault-*.png.
//
// Where to click comes from a headless App logged in on a second fake server with the healthy
// replies of the same session.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "api/api_client.hpp"
#include "api/calls.hpp"
#include "api/endpoints/labels.hpp"
#include "app/message/appearance.hpp"
#include "app/message/navigation.hpp"
#include "app/message/session.hpp"
#include "app_test_support.hpp"
#include "records/network.hpp"
#include "settings/client_settings.hpp"
#include "window_session.hpp"
#include "ui/testing/view_tester.hpp"
#include "util/dates.hpp"

namespace melvora::app {
namespace {

using namespace std::chrono_literals;

// How long a check that nothing more happens watches: past the program's next session tick (8 s),
// and long enough for a second toast to follow the first.
constexpr auto kPastTheNextTick = 9s;
constexpr auto kNoSecondToast = 2s;
using test::Program;
using testing::FakeServer;
using testing::Reply;

using test::kLoginTitle;
constexpr const char* kFaultSessionTitle = "Melvora — Poste de contrôle · Transports du Val";
constexpr const char* kUser = "marie.durand";
constexpr const char* kFaultPassword = "Gare.Nord-42";
constexpr const char* kNetworkId = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a60";
constexpr const char* kExpired = "Session expirée ou fermée depuis un autre appareil : reconnectez-vous.";
constexpr ui::Size kWindow{1360, 820};

/// The day plans the control station may ask for: today's, and tomorrow's when the run crosses midnight.
std::vector<std::string> plan_paths() {
    const std::time_t now = std::time(nullptr);
    return {"/api/planning/" + local_date(now).to_string(), "/api/planning/" + local_date(now + 86400).to_string()};
}

bool is_plan(const testing::RecordedRequest& r) {
    for (const std::string& p : plan_paths())
        if (r.path == p) return true;
    return false;
}

/// A healthy session: Marie Durand of "Transports du Val", one network, the control station's
/// day plan and alerts, and a live feed with nothing new.
void serve_session(FakeServer& s) {
    s.on("GET", "/api/health", Reply::json(200, R"({"status":"ok","version":"3.1.0"})"));
    s.on("POST", "/api/auth/login", Reply::json(200, test::login_reply(R"(,"operator":{"name":"Transports du Val"})")));
    s.on("GET", "/api/networks",
         Reply::json(200, std::string(R"([{"id":")") + kNetworkId +
                              R"(","name":"Réseau urbain","lineCount":12,"stopCount":240,"tripCount":1800,"isVariant":false}])"));
    s.on("GET", "/api/map/config", Reply::json(200, "{}"));
    for (const std::string& p : plan_paths()) s.on("GET", p, Reply::json(200, "{}"));
    s.on("GET", "/api/alerts", Reply::json(200, "[]"));
    s.on("GET", "/api/live", Reply::json(200, R"({"seq":1,"peopleVersion":1})"));
}

/// The settings the program starts with: values of every kind that no case has reason to change.
ClientSettings seeded_settings() {
    ClientSettings s;
    s.server = "https://ancien-serveur.example";
    s.deviceId = "3f2b8c1e-7d4a-4e5b-9c6d-0a1b2c3d4e5f";
    s.showAllStopNames = true;
    s.mapArrows = "All";
    s.planningRightWidth = 420.0f;
    s.masterListRatio = 0.5f;
    s.mapLeftOpen = false;
    s.lastNetworks["https://ancien-serveur.example|paul.martin"] = *Uuid::parse("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a99");
    return s;
}

/// The program on `server`, logged in through its window, and what the test looks at afterwards.
class FaultSession {
public:
    FaultSession() : mirror_(today_local()) {
        serve_session(mirror_.server);
        serve_session(server);
    }

    FakeServer server;

    /// Starts the program with the seeded settings, logs in through the login screen and waits
    /// for the control station.
    void start_and_log_in() {
        // The login screen before and after the health check has answered (its status line
        // changes height): click points that hit the controls in both.
        ui::testing::ViewTester before_check(mirror_.app.view(), kWindow);
        mirror_.send(TestConnection{});
        ASSERT_EQ(mirror_.app.read(mirror_.app.connection_test).state, ConnectionTest::State::Online);
        ui::testing::ViewTester after_check(mirror_.app.view(), kWindow);
        const auto at = test::login_points(before_check, after_check);
        ASSERT_TRUE(at) << "no login control at the same place before and after the check";

        mirror_.app.login_username = kUser;
        mirror_.app.login_password = kFaultPassword;
        mirror_.send(Login{});
        ASSERT_TRUE(mirror_.app.operator_name) << "the mirror did not log in";
        const auto theme = test::button_sending<ToggleTheme>(mirror_.app.view(), kWindow);
        const auto refresh = test::button_sending<ReloadScreen>(mirror_.app.view(), kWindow);
        ASSERT_TRUE(theme && refresh) << "no theme or refresh button in the title bar";
        theme_toggle = *theme;
        refresh_button = *refresh;

        program_.emplace(server.url(), seeded_settings().to_json());
        ASSERT_TRUE(program_->started());
        window_ = x11::wait_for_window(kLoginTitle, test::kDeadline);
        ASSERT_TRUE(window_) << "waited " << test::kDeadline << " s for a window titled like the program";
        ASSERT_EQ(window_->width, static_cast<int>(kWindow.width));
        ASSERT_EQ(window_->height, static_cast<int>(kWindow.height));
        ASSERT_TRUE(wait_for_request("/api/health"));
        ASSERT_TRUE(test::settle(window_->id));
        ASSERT_TRUE(click(at->user));
        ASSERT_TRUE(x11::type_text(kUser));
        ASSERT_TRUE(click(at->password));
        ASSERT_TRUE(x11::type_text(kFaultPassword));
        ASSERT_TRUE(click(at->button));
        ASSERT_TRUE(wait_for_request("/api/auth/login"));
        ASSERT_TRUE(test::wait_until("the session title", [&] { return title() == kFaultSessionTitle; }, [&] { return title(); }));
    }

    /// Whether the program sent a request for `path` (without its query).
    bool requested(const std::string& path) const {
        for (const auto& r : server.requests())
            if (r.path == path) return true;
        return false;
    }
    ::testing::AssertionResult wait_for_request(const std::string& path) const {
        return test::wait_until("a request for " + path, [&] { return requested(path); }, [&] {
            std::vector<std::string> seen;
            for (const auto& r : server.requests()) seen.push_back(r.method + " " + r.path);
            return test::tail(seen);
        });
    }

    /// The address of the last day plan the program asked for from request `from` on.
    std::optional<std::string> plan_url(std::size_t from = 0) const {
        std::optional<std::string> url;
        const auto all = server.requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (is_plan(all[i])) url = server.url(all[i].path);
        return url;
    }

    bool click(ui::Point p) { return x11::click(window_->id, static_cast<int>(p.x), static_cast<int>(p.y)); }
    std::string title() const { return x11::window_title(window_->id).value_or("(no title)"); }
    unsigned long window_id() const { return window_->id; }

    /// The texts of the error toasts shown so far, in order.
    std::vector<std::string> error_toasts() const { return test::error_toasts_in(program_->output()); }
    ::testing::AssertionResult wait_for_toasts(std::size_t count) const {
        return test::wait_until(std::to_string(count) + " error toast(s)", [&] { return error_toasts().size() >= count; },
                                [&] { return test::tail(error_toasts()); });
    }

    /// Waits for the page background (the empty middle of the control station) to change from
    /// what `before` shows there.
    ::testing::AssertionResult wait_for_background_change(const x11::Image& before) const {
        return test::wait_until("the page background to change", [&] {
            const auto now = x11::capture(window_->id);
            return now && background(*now) != background(before);
        });
    }
    static std::vector<std::uint8_t> background(const x11::Image& image) {
        const auto at = (static_cast<std::size_t>(image.height / 4) * image.width + image.width / 2) * 4;
        return {image.rgba.begin() + static_cast<std::ptrdiff_t>(at), image.rgba.begin() + static_cast<std::ptrdiff_t>(at + 4)};
    }

    /// The window once it has settled, also saved as screens/fault-<name>.png.
    std::optional<x11::Image> shot(const std::string& name) {
        EXPECT_TRUE(test::settle(window_->id)) << "before the screenshot " << name;
        std::optional<x11::Image> image = x11::capture(window_->id);
        if (image) test::save_screenshot(*image, "fault-" + name, name);
        return image;
    }

    /// The settings file parses, is the writer's own text, and holds the seeded values with only
    /// what the login stores: the address, the user and, when one was chosen, the network.
    void expect_settings_intact(bool network_chosen) const {
        std::ifstream in(program_->settings_file(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto parsed = ClientSettings::from_json(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(parsed->to_json(), text);
        ClientSettings expected = seeded_settings();
        expected.server = server.url();
        expected.username = kUser;
        if (network_chosen)
            expected.lastNetworks[remembered_network_key(server.url(), kUser)] = *Uuid::parse(kNetworkId);
        EXPECT_TRUE(*parsed == expected) << text << "\nexpected:\n" << expected.to_json();
    }

    void close_and_expect_exit() { test::close_and_expect_exit(*program_, window_->id); }

    const Program& program() const { return *program_; }
    ui::Point theme_toggle{}, refresh_button{};

private:
    test::Harness mirror_;
    std::optional<Program> program_;
    std::optional<x11::TopLevel> window_;
};

std::string unreachable(const std::string& url, const char* cause) {
    return "Impossible de joindre le serveur : " + std::string(cause) + " for url (" + url + ")";
}

// The window tests stand a dropped connection in for the client's time-out (180 s): both read the same.
TEST(FaultReplies, DroppedConnectionReadsAsTheTimeOut) {
    FakeServer server;
    server.on("GET", "/api/networks", Reply::drop());
    server.on("GET", "/api/slow", Reply::hang());
    api::TransportOptions quick;
    quick.total_timeout = 300ms;
    const auto timed_out = api::get_json<MapStopDto>(*api::ApiClient::create(server.url(), quick), "api/slow");
    ASSERT_FALSE(timed_out.ok());
    EXPECT_EQ(timed_out.error().fmt(), unreachable(server.url("/api/slow"), "error sending request"));

    std::thread gives_up([&] {
        test::eventually([&] { return !server.requests().empty() && server.requests().back().path == "/api/networks"; },
                         5.0);
        server.give_up();
    });
    const auto dropped = api::api_list_networks(*api::ApiClient::create(server.url()));
    gives_up.join();
    ASSERT_FALSE(dropped.ok());
    EXPECT_EQ(dropped.error().fmt(), unreachable(server.url("/api/networks"), "error sending request"));
}

TEST(EndToEndFaults, HeldScreenLoadKeepsTheWindowAnsweringThenEndsWithTheTimeOutText) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    FaultSession f;
    for (const std::string& p : plan_paths()) f.server.on("GET", p, Reply::drop());
    ASSERT_NO_FATAL_FAILURE(f.start_and_log_in());
    ASSERT_TRUE(test::wait_until("a day plan request", [&] { return f.plan_url().has_value(); }));

    // While the day plan is held the window takes clicks and draws their outcome: the theme
    // changes there and back.
    const auto dark = f.shot("held-dark");
    ASSERT_TRUE(dark);
    ASSERT_TRUE(f.click(f.theme_toggle));
    ASSERT_TRUE(f.wait_for_background_change(*dark)) << "no light theme after the click";
    const auto light = f.shot("held-light");
    ASSERT_TRUE(light);
    ASSERT_TRUE(f.click(f.theme_toggle));
    ASSERT_TRUE(f.wait_for_background_change(*light)) << "no dark theme after the second click";
    f.shot("held-dark-again");
    EXPECT_EQ(f.error_toasts(), std::vector<std::string>{}) << "while the load was held";
    EXPECT_EQ(f.title(), kFaultSessionTitle);

    // The server gives up (curl asks once more on a fresh connection; that one closes too): one
    // toast with the time-out's text, and the session stays.
    f.server.give_up();
    ASSERT_TRUE(f.wait_for_toasts(1)) << "no error toast after the connection closed";
    EXPECT_EQ(f.error_toasts(), std::vector<std::string>{unreachable(*f.plan_url(), "error sending request")});
    f.shot("held-timed-out");
    EXPECT_EQ(f.title(), kFaultSessionTitle);

    // A load held again while the window closes: the program ends all the same.
    for (const std::string& p : plan_paths()) f.server.on("GET", p, Reply::hang());
    const std::size_t before = f.server.requests().size();
    ASSERT_TRUE(f.click(f.refresh_button));
    ASSERT_TRUE(test::wait_until("a day plan request after the refresh button", [&] { return f.plan_url(before).has_value(); }));
    ASSERT_NO_FATAL_FAILURE(f.close_and_expect_exit());
    EXPECT_EQ(f.error_toasts().size(), 1u);
    f.expect_settings_intact(true);
}


TEST(EndToEndFaults, ServerStoppedMidSessionKeepsPollsSilentAndGivesOneToastPerAction) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    FaultSession f;
    ASSERT_NO_FATAL_FAILURE(f.start_and_log_in());
    ASSERT_TRUE(f.wait_for_request("/api/live"));
    const std::optional<std::string> plan_url = f.plan_url();
    ASSERT_TRUE(plan_url) << "no day plan request";

    // The next tick polls a server that is gone: nothing shows, the session stays.
    f.server.stop();
    std::this_thread::sleep_for(kPastTheNextTick);
    EXPECT_EQ(f.error_toasts(), std::vector<std::string>{}) << "a failed poll showed a toast";
    EXPECT_EQ(f.title(), kFaultSessionTitle);

    // A reload the user asks for says why it failed, once; the alerts that failed with it show nothing.
    const std::string expected = unreachable(*plan_url, "error sending request");
    ASSERT_TRUE(f.click(f.refresh_button));
    ASSERT_TRUE(f.wait_for_toasts(1)) << "the failed reload showed nothing";
    f.shot("server-stopped");
    ASSERT_TRUE(f.click(f.refresh_button));
    ASSERT_TRUE(f.wait_for_toasts(2)) << "the second reload showed nothing";
    std::this_thread::sleep_for(kNoSecondToast);
    EXPECT_EQ(f.error_toasts(), (std::vector<std::string>{expected, expected}));
    EXPECT_EQ(f.title(), kFaultSessionTitle);
    ASSERT_NO_FATAL_FAILURE(f.close_and_expect_exit());
    f.expect_settings_intact(true);
}

/// A load of the login's batch answered badly, and the one toast it gives.
struct BadReply {
    const char* name;
    std::vector<std::string> paths;
    Reply reply;
    /// The toast's text, from the address the program asked.
    std::string (*toast)(const std::string& url);
};

void PrintTo(const BadReply& c, std::ostream* out) { *out << c.name; }

class EndToEndBadReply : public ::testing::TestWithParam<BadReply> {};

TEST_P(EndToEndBadReply, ShowsOneClearToastAndKeepsTheSession) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const BadReply& c = GetParam();
    FaultSession f;
    for (const std::string& p : c.paths) f.server.on("GET", p, c.reply);
    ASSERT_NO_FATAL_FAILURE(f.start_and_log_in());
    ASSERT_TRUE(f.wait_for_toasts(1)) << "no error toast";
    std::string url;
    for (const auto& r : f.server.requests())
        for (const std::string& p : c.paths)
            if (r.path == p) url = f.server.url(r.path);
    f.shot(c.name);
    std::this_thread::sleep_for(kNoSecondToast);
    EXPECT_EQ(f.error_toasts(), std::vector<std::string>{c.toast(url)});
    EXPECT_EQ(f.title(), kFaultSessionTitle);
    ASSERT_NO_FATAL_FAILURE(f.close_and_expect_exit());
    // A network list that failed chose no network.
    f.expect_settings_intact(c.paths.front() != "/api/networks");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EndToEndBadReply,
    ::testing::Values(
        BadReply{"html-502",
                 {"/api/networks"},
                 Reply::text(502, "<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1></body></html>"),
                 [](const std::string&) { return std::string("Erreur serveur (502 Bad Gateway)."); }},
        BadReply{"cut-body", plan_paths(), Reply::cut_body(200, R"({"date":"2026-03-05","segments":[{"id":")", 4096),
                 [](const std::string& url) { return unreachable(url, "request or response body error"); }}),
    [](const ::testing::TestParamInfo<BadReply>& info) {
        std::string name;
        for (const char* c = info.param.name; *c != '\0'; ++c)
            if (*c != '-') name += *c;
        return name;
    });

TEST(EndToEndFaults, PollRefusedWithUnauthorizedEndsTheSessionOnTheLoginCard) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    FaultSession f;
    f.server.on("GET", "/api/live", Reply::empty(401));
    ASSERT_NO_FATAL_FAILURE(f.start_and_log_in());
    ASSERT_TRUE(test::wait_until("the login title", [&] { return f.title() == kLoginTitle; }, [&] { return f.title(); }));
    EXPECT_NE(f.program().output().find(std::string("session ended: ") + kExpired), std::string::npos);
    f.shot("poll-401");
    EXPECT_EQ(f.error_toasts(), std::vector<std::string>{});

    // The ended session sends nothing more: no further poll past the next tick.
    std::this_thread::sleep_for(kPastTheNextTick);
    std::size_t polls = 0;
    for (const auto& r : f.server.requests()) polls += r.path == "/api/live";
    EXPECT_EQ(polls, 1u);
    ASSERT_NO_FATAL_FAILURE(f.close_and_expect_exit());
    f.expect_settings_intact(true);
}

}  // namespace
}  // namespace melvora::app
