#pragma once
// What the window tests share to follow the program without a window: a log the demo server's
// threads write, an App booted on fixed settings whose tasks run inline, and the login through
// the program's login screen.

#include <functional>
#include <mutex>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/message/message.hpp"
#include "app/runtime/runtime.hpp"
#include "app/state/app.hpp"
#include "demo_server.hpp"
#include "settings/client_settings.hpp"
#include "ui/core/geometry.hpp"
#include "ui/testing/view_tester.hpp"

namespace melvora::app::test {

/// A log the server's threads write and the test reads.
class SharedLog : public std::streambuf {
public:
    std::string text() const;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    mutable std::mutex mutex_;
    std::string text_;
};

/// The settings a headless copy starts from: the server and a device id of its own.
ClientSettings headless_settings(const std::string& server, const std::string& device_id);

/// The real clock and UUIDs, the given settings, nothing saved and nothing opened.
Services headless_services(std::function<ClientSettings()> load_settings);

/// Hands `m` to the update step and runs what it starts, then what those tasks answer, for at
/// most `rounds` rounds.
void run_to_end(App& app, InlineRuntime& runtime, Message m, int rounds = 100);

/// A headless App that follows the program: on `url`, or on a demo server of its own (same data),
/// laid out at the window's size to tell where the controls are. It starts from `settings`, given
/// the server and the device id.
class Mirror {
public:
    explicit Mirror(const std::string& device_id, std::optional<std::string> url = std::nullopt,
                    ClientSettings settings = {});
    App& app() { return app_; }
    const App& app() const { return app_; }
    void send(Message m, int rounds = 200) { run_to_end(app_, runtime_, std::move(m), rounds); }
    void log_in(const std::string& user = "demo", const std::string& password = "demo");
    /// Sends the messages among `published` (what a gesture gave in the mirror's view).
    void send_all(const std::vector<ui::AnyMessage>& published);

private:
    std::optional<demo::DemoServer> own_;
    InlineRuntime runtime_;
    App app_;
};

/// The login screen's user field, password field and button at points that hit them both in
/// `before` and in `after` (before and after the health check answered: its status line changes
/// height); none when a control has no such point.
struct LoginPoints {
    ui::Point user, password, button;
};
std::optional<LoginPoints> login_points(const ui::testing::ViewTester& before, const ui::testing::ViewTester& after);

/// Logs the program in through its login screen: clicks where each control is both before and
/// after the health check has answered (the mirror runs the check), types the user and the
/// password and presses the button; then the mirror logs in the same way.
[[nodiscard]] ::testing::AssertionResult log_in_through_window(Mirror& mirror, unsigned long window, ui::Size size,
                                                               const std::string& user = "demo",
                                                               const std::string& password = "demo");

}  // namespace melvora::app::test
