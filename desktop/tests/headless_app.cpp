/*
 * Runs a program's state and update step without a window, so tests can predict what the real
 * window shows. A Mirror boots an App on fixed settings; each message it sends goes through
 * run_to_end, which feeds task answers back into update until none are left. The window login lays
 * out the mirror's view before and after the connection test, clicks the real window at points
 * valid in both, then logs the mirror in too. SharedLog is separate: a stream buffer guarded by
 * one mutex.
 */
#include "headless_app.hpp"

#include <chrono>
#include <optional>
#include <utility>

#include "app/message/session.hpp"
#include "program_launcher.hpp"
#include "shell_window_x11.hpp"
#include "ui/testing/view_tester.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora::app::test {

std::string SharedLog::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

// No put area is set, so single characters arrive here one by one, each under its own lock.
SharedLog::int_type SharedLog::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        std::lock_guard lock(mutex_);
        text_ += traits_type::to_char_type(c);
    }
    // Returning c itself would report failure when c is eof; not_eof turns that case into a
    // success value.
    return traits_type::not_eof(c);
}

std::streamsize SharedLog::xsputn(const char* s, std::streamsize n) {
    std::lock_guard lock(mutex_);
    text_.append(s, static_cast<std::size_t>(n));
    return n;
}

ClientSettings headless_settings(const std::string& server, const std::string& device_id) {
    ClientSettings c;
    c.server = server;
    c.deviceId = device_id;
    return c;
}

Services headless_services(std::function<ClientSettings()> load_settings) {
    Services s;
    s.today = [] { return today_local(); };
    s.now = [] { return std::chrono::steady_clock::now(); };
    s.new_uuid = [] { return Uuid::new_v7(); };
    s.load_settings = std::move(load_settings);
    s.server_override = [] { return std::optional<std::string>{}; };
    s.save_settings = [](const ClientSettings&) { return std::optional<std::string>{}; };
    s.open_external = [](const std::string&) {};
    return s;
}

// Answers are taken a round at a time, and what they start is seen in the next round. With rounds
// at 0, m is applied and its task run, but no answer is delivered.
void run_to_end(App& app, InlineRuntime& runtime, Message m, int rounds) {
    runtime.run(app.update(std::move(m)));
    for (int round = 0; round < rounds; ++round) {
        auto done = runtime.take_finished();
        if (done.empty()) return;
        for (auto& any : done) runtime.run(app.update(any.take<Message>()));
    }
}

Mirror::Mirror(const std::string& device_id, std::optional<std::string> url, ClientSettings settings) {
    if (!url) {
        own_.emplace();
        url = own_->url();
    }
    // Both fields are overwritten before the lambda below copies settings, so values the caller
    // put there are lost.
    settings.server = *url;
    settings.deviceId = device_id;
    app_ = App::boot(headless_services([settings] { return settings; })).first;
}

void Mirror::send_all(const std::vector<ui::AnyMessage>& published) {
    for (const Message& m : ui::testing::ViewTester::of<Message>(published)) send(m);
}

void Mirror::log_in(const std::string& user, const std::string& password) {
    app_.login_username = user;
    app_.login_password = password;
    send(Login{});
}

std::optional<LoginPoints> login_points(const ui::testing::ViewTester& before, const ui::testing::ViewTester& after) {
    auto target = [&](const char* kind, const char* text) -> std::optional<ui::Point> {
        // Controls are matched by these exact French texts, so rewording the login view makes the
        // result empty.
        const auto a = before.find(kind, text), b = after.find(kind, text);
        if (!a || !b) return std::nullopt;
        return common_centre(a->bounds, b->bounds);
    };
    const auto user = target("text_input", "prenom.nom");
    const auto password = target("text_input", "••••••••••••");
    const auto button = target("button", "Se connecter à Melvora");
    if (!user || !password || !button) return std::nullopt;
    return LoginPoints{*user, *password, *button};
}

::testing::AssertionResult log_in_through_window(Mirror& mirror, unsigned long window, ui::Size size,
                                                 const std::string& user, const std::string& password) {
    ui::testing::ViewTester before_check(mirror.app().view(), size);
    mirror.send(TestConnection{});
    // Read after send has returned, when the check's answer has been through update.
    const ConnectionTest& test = mirror.app().read(mirror.app().connection_test);
    if (test.state != ConnectionTest::State::Online)
        return ::testing::AssertionFailure() << "health check: " << test.text;
    ui::testing::ViewTester after_check(mirror.app().view(), size);
    const auto at = login_points(before_check, after_check);
    if (!at) return ::testing::AssertionFailure() << "no login control at the same place before and after the check";
    settled_capture(window, 5.0);
    auto click = [&](ui::Point p) { return x11::click(window, static_cast<int>(p.x), static_cast<int>(p.y)); };
    // The || chain keeps the order and stops at the first failure: the password is typed only once
    // its field took the click. Coordinates are truncated, 120.7 to 120.
    if (!click(at->user) || !x11::type_text(user) || !click(at->password) || !x11::type_text(password) ||
        !click(at->button))
        return ::testing::AssertionFailure() << "the login screen did not take the clicks and keys";
    mirror.log_in(user, password);
    if (!mirror.app().operator_name) return ::testing::AssertionFailure() << "the mirror did not log in";
    return ::testing::AssertionSuccess();
}

}  // namespace melvora::app::test
