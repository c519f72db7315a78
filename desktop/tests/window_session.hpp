#pragma once
// The harness of the window tests: the built program against a demo server under the X server,
// a headless mirror that tells where the controls are, input at the mirror's positions, and waits
// on conditions (a title drawn, a request seen, a frame settled) with deadlines sized for a
// loaded two-core machine. A wait that times out says what it waited for and what it saw.
//
//   test::WindowSession s("workshop");
//   ASSERT_NO_FATAL_FAILURE(s.start());          // the program, its window, the login
//   ASSERT_TRUE(s.navigate(Screen::Workshop));   // sidebar entry or command palette
//   ASSERT_TRUE(s.press("Nouvel ordre"));        // the window and the mirror
//   ASSERT_TRUE(s.wait_for_change("POST /api/work-orders", changes));
//   s.shot("work-order");                        // screens/workshop-work-order.png

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "api/api_client.hpp"
#include "api/calls.hpp"
#include "app/message/message.hpp"
#include "app/state/app.hpp"
#include "demo_server.hpp"
#include "headless_app.hpp"
#include "program_launcher.hpp"
#include "settings/client_settings.hpp"
#include "shell_window_x11.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/day_planning/planning_board.hpp"

namespace melvora::app::test {

/// How long a window test waits for anything the program does: a loaded two-core machine with
/// software rendering can take tens of seconds where an idle one takes a fraction of one.
inline constexpr double kDeadline = 60.0;

inline constexpr const char* kLoginTitle = "Melvora — Exploitation & Transport";
inline constexpr const char* kErrorToast = "error toast: ";
/// The texts of the error toasts a program's output logged, in order.
std::vector<std::string> error_toasts_in(const std::string& output);

using ui::testing::Found;
using ui::testing::ViewTester;

ui::Point centre(const ui::Rect& r);

/// The first button whose text is `label` or begins with `label` and a space.
std::optional<Found> button_starting(const ViewTester& t, std::string_view label);

/// The centre of the first button of `t` whose click asks for M.
template <class M>
std::optional<ui::Point> button_sending(ViewTester& t) {
    for (const Found& b : t.find_all("button")) {
        const ui::Point c = centre(b.bounds);
        for (const Message& m : ViewTester::of<Message>(t.click(c)))
            if (m.get_if<M>()) return c;
    }
    return std::nullopt;
}
template <class M>
std::optional<ui::Point> button_sending(ui::Element view, ui::Size size) {
    ViewTester t(std::move(view), size);
    return button_sending<M>(t);
}

/// The largest canvas of the view (a board, a graph, a map: the splitters are canvases too).
std::optional<Found> largest_canvas(const ViewTester& t);

/// The offset of the innermost scrolling area under `p` (layout positions are unscrolled).
ui::Vector scroll_offset_at(const ui::Widget& w, const ui::Node& n, const ui::StateNode& st, ui::Point p);

/// The innermost scrolling area around the first element of `t` reading `text` (a field's value
/// or placeholder, a label), where the window shows the area; none when no such area holds it.
std::optional<ui::Rect> scroll_area_around(ViewTester& t, std::string_view text);

/// The longest run of ASCII characters of the title, trimmed: a palette query xdotool types as is.
std::string ascii_query(std::string_view title);

/// Whether an entry of `list` starts with `prefix`.
bool contains_prefix(const std::vector<std::string>& list, std::string_view prefix);

/// The last `chars` characters of the lines, one a line: what a failed wait saw.
std::string tail(const std::vector<std::string>& lines, std::size_t chars = 1500);

/// Polls `condition` until it holds or `seconds` pass; the failure names `what` and, when given,
/// what `seen` reports at that moment.
::testing::AssertionResult wait_until(std::string_view what, const std::function<bool()>& condition,
                                      const std::function<std::string()>& seen = {}, double seconds = kDeadline);

/// A client of the demo server at `url` logged in as `user` (whose password is the same); none
/// when the login fails.
std::shared_ptr<api::ApiClient> signed_in_client(const std::string& url, const std::string& user);

/// A read-only look at a demo server's records, as another user ("consultation").
class Checker {
public:
    explicit Checker(const std::string& url);
    template <class T>
    std::vector<T> list(const std::string& path) const {
        auto got = api::get_json<std::vector<T>>(*client_, path);
        return got ? std::move(*got) : std::vector<T>{};
    }
    template <class T>
    std::optional<T> get(const std::string& path) const {
        auto got = api::get_json<T>(*client_, path);
        return got ? std::optional<T>(std::move(*got)) : std::nullopt;
    }

private:
    std::shared_ptr<api::ApiClient> client_;
};

/// The day board as the program lays it out for `app` in `canvas`, not scrolled.
struct DayBoard {
    ui::Point origin;
    std::vector<views::PlanningLane> lanes;
    views::BoardGeometry geometry;
    /// Where to grab the bar of `c` on lane `lane`, in the window: none when the bar does not show
    /// whole or is too narrow to grab.
    [[nodiscard]] std::optional<ui::Point> grab(const CirculationDto& c, std::size_t lane) const;
};
DayBoard day_board(const App& app, ui::Rect canvas, PlanningBoardMode mode);

/// Whether a pixel within 2 px of `p` has colour `c` (8-bit, within 24 per channel).
bool shows_colour(const x11::Image& image, ui::Point p, ui::Color c);

/// Whether `a` and `b` show the same pixels within `r`; the failure counts those that differ.
::testing::AssertionResult same_pixels(const x11::Image& a, const x11::Image& b, ui::Rect r);

/// Waits until the frames of `window` stay the same for a while; failure when it kept changing.
::testing::AssertionResult settle(unsigned long window);
/// The same, also settled once the frames stayed the same over a shorter while during which
/// `program` waited for input with nothing to draw, used no processor time, and `quiet` held.
::testing::AssertionResult settle(unsigned long window, const Program& program, const std::function<bool()>& quiet);

/// Saves the image as screens/<stem>.png under the build folder and records its path as the
/// test's property screenshot_<property>.
void save_screenshot(const x11::Image& image, const std::string& stem, const std::string& property);

/// Asks the window to close; the program must end with status 0.
void close_and_expect_exit(Program& program, unsigned long window);

struct SessionOptions {
    /// The settings file the program and the mirror start from (server and device id are set).
    std::optional<ClientSettings> settings;
    /// The mirror on the program's server rather than on a demo server of its own.
    bool mirror_on_program_server = false;
    /// The program's demo server mutates its replies from this seed (see hostile.hpp).
    std::optional<std::uint64_t> hostile_seed;
    /// With a seed: every list of the mutated replies this many items long.
    std::size_t hostile_list_length = 0;
};

/// One run of the program under the X server, followed by a headless mirror.
class WindowSession {
public:
    /// `name` prefixes the screenshots (screens/<name>-<shot>.png) and the mirror's device id.
    explicit WindowSession(std::string name, SessionOptions options = {});
    /// Asks the window to close and waits for the program when it still runs.
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    /// Starts the program, waits for its window and, unless `log_in` is false, logs in as the
    /// demo user through the login screen and waits for the control station.
    void start(bool log_in = true);
    /// Logs in through the login screen (the mirror too) and waits for the control station.
    ::testing::AssertionResult log_in(const std::string& user = "demo", const std::string& password = "demo");

    demo::DemoServer& server() { return server_; }
    const demo::DemoServer& server() const { return server_; }
    Mirror& mirror() { return mirror_; }
    const App& app() const { return mirror_.app(); }
    Program& program() { return program_; }
    const SharedLog& server_log() const { return server_log_; }
    unsigned long window_id() const { return window_ ? window_->id : 0; }
    ui::Size size() const { return size_; }
    /// "Melvora — <screen> · <operator>", as the program titles its window.
    std::string screen_window_title(Screen screen) const;

    /// The mirror's view laid out at the window's size.
    ViewTester page() const { return ViewTester(mirror_.app().view(), size_); }

    // Input. Each click waits for the window to take it (a new frame, then a settled one), and a
    // click close to the one before waits out the double-click time first.
    bool click(ui::Point p);
    /// The same click with the key `held` ("ctrl") down.
    bool click(ui::Point p, const std::string& held);
    /// Clicks at `p` in the window and hands the mirror what the same click sends in `t`.
    ::testing::AssertionResult click_both(ViewTester& t, ui::Point p);
    ::testing::AssertionResult click_both(ui::Point p);
    /// Presses the button labelled `label` (or starting with `label` and a space) in both.
    ::testing::AssertionResult press(std::string_view label);
    /// Clicks the centre of the element of `kind` reading `text` in both.
    ::testing::AssertionResult press(std::string_view kind, std::string_view text);
    /// Types ASCII `text` into the field showing `placeholder`, in both.
    ::testing::AssertionResult type(std::string_view placeholder, const std::string& text);

    // The same in a view kept by the test (`t`, scrolled by `scroll_to_end`): each first rebuilds
    // `t` from the mirror, its scroll kept, and clicks where the window shows the element.
    /// Turns the wheel over the bar of the scrolling area around the element reading `text` until
    /// the area is at its end, in the window and in `t`.
    ::testing::AssertionResult scroll_to_end(ViewTester& t, std::string_view text);
    /// Presses the button labelled `label` (or starting with `label` and a space) whose shown
    /// middle lies in `within` (anywhere when not given), in both.
    ::testing::AssertionResult press(ViewTester& t, std::string_view label, std::optional<ui::Rect> within = std::nullopt);
    /// Types ASCII `text` into the field showing `placeholder`, in both.
    ::testing::AssertionResult type(ViewTester& t, std::string_view placeholder, const std::string& text);
    /// Types ASCII `text` into what has the focus; `then` is what the mirror is sent.
    ::testing::AssertionResult type_focused(const std::string& text, std::optional<Message> then = std::nullopt);
    /// Presses one key (an X keysym) in the window; the mirror is sent `then`, if given.
    ::testing::AssertionResult key(const std::string& keysym, std::optional<Message> then = std::nullopt);
    /// Chooses the first entry of the pick list showing `shown` (click, click, Down).
    ::testing::AssertionResult choose_first(std::string_view shown);
    /// Drags in the window from `from` to `to`; the mirror is sent `then`.
    ::testing::AssertionResult drag(ui::Point from, ui::Point to, std::vector<Message> then = {});
    /// Turns the wheel at `at`; the mirror is sent `then`.
    ::testing::AssertionResult wheel(ui::Point at, int notches, std::vector<Message> then = {});
    /// Opens `screen` from the sidebar, or from the command palette when the sidebar does not reach it.
    ::testing::AssertionResult navigate(Screen screen);
    /// Runs the palette command listed as `item` after typing `query` into the palette.
    ::testing::AssertionResult palette_command(const std::string& query, std::string_view item, Message then);
    /// Toggles the theme with the title bar's button (laid out as `shown`, when given).
    ::testing::AssertionResult toggle_theme(std::optional<App> shown = std::nullopt);
    /// The window resized to `size`, waited for until its captures have that size; the mirror lays
    /// out at the same size from then on.
    ::testing::AssertionResult resize(ui::Size size);

    // Waits.
    ::testing::AssertionResult wait_for_title(const std::string& title);
    /// The window titled for `screen`, then every request answered and a settled frame.
    ::testing::AssertionResult wait_for_screen(Screen screen);
    /// Every request the program made answered (held ones aside) and a settled frame after it,
    /// with no new request (the live feed's and status polls aside) in the meantime: what the
    /// loads brought is drawn.
    ::testing::AssertionResult wait_for_answers();
    /// The server has accepted a change starting with `prefix`, after the first `from`.
    ::testing::AssertionResult wait_for_change(std::string_view prefix, std::size_t from);
    /// The server has received `request` ("GET /api/x") after the first `from` requests.
    ::testing::AssertionResult wait_for_request(const std::string& request, std::size_t from = 0);
    /// The server has received requests for which `condition` holds (given those after `from`).
    ::testing::AssertionResult wait_for_requests(std::string_view what,
                                                 const std::function<bool(const std::vector<std::string>&)>& condition,
                                                 std::size_t from = 0);
    /// The program holds the live feed's baseline (it has polled after its first poll): a change
    /// made from now on is reported to it.
    ::testing::AssertionResult wait_for_live_baseline();
    /// The window shows colour `c` near `p`.
    ::testing::AssertionResult wait_for_colour(ui::Point p, ui::Color c);
    /// Closes the toasts the mirror shows by their buttons, in the window and the mirror.
    ::testing::AssertionResult close_toasts();
    /// A frame that stayed the same for a while; failure when the window kept changing.
    ::testing::AssertionResult settle();
    std::size_t changes() const { return server_.accepted_changes().size(); }
    std::size_t requests() const { return server_.requests().size(); }

    /// The settled window saved as screens/<name>-<shot>.png (a failure when it cannot be).
    void shot(const std::string& shot);
    /// The settled frame, also saved like `shot`.
    std::optional<x11::Image> shot_image(const std::string& shot);
    /// No error toast in the program's output and nothing in the server's log since the last check.
    void expect_clean(const std::string& step);
    /// Closes the window and expects the program to end with a normal exit.
    void close_and_expect_exit();

private:
    /// The window's frame and the program's processor time before an input.
    struct Before {
        std::optional<x11::Image> frame;
        std::uint64_t cpu_ns = 0;
    };
    [[nodiscard]] Before before_input() const;
    /// Whether the program has nothing left to do for now: every request it made answered (held
    /// ones aside).
    [[nodiscard]] bool answered() const;
    /// Waits for a frame other than `before`, briefly (or until the program took the input and
    /// went quiet without drawing anything new), then for a settled one.
    void follow(const Before& before);
    void send_all(const std::vector<ui::AnyMessage>& published);
    /// After keys sent (`sent`): the mirror is sent `then`, and the window followed from `last_input_`.
    ::testing::AssertionResult keys(bool sent, std::string_view what, std::optional<Message> then);

    std::string name_;
    SessionOptions options_;
    SharedLog server_log_;
    std::ostream server_log_stream_{&server_log_};
    demo::DemoServer server_;
    Mirror mirror_;
    Program program_;
    std::optional<x11::TopLevel> window_;
    ui::Size size_{};
    std::size_t program_seen_ = 0, server_seen_ = 0;
    std::optional<std::pair<std::chrono::steady_clock::time_point, ui::Point>> last_click_;
    Before last_input_;
};

}  // namespace melvora::app::test
