/*
 * Drives the program's real window under X11 against a demo server, while a mirror application in
 * the test follows the same steps. A helper looks up a place in the mirror's widgets, notes the
 * window's frame and processor time, sends the input through X11, hands the matching messages to
 * the mirror, and then waits until the window has reacted and settled. The two stay in step only
 * as long as both get each input, so clicking one side alone makes later lookups point at the
 * wrong place. The waits poll window captures, the window title, processor activity and the
 * server's request log. start() has to succeed first, because the input and capture methods use
 * the window and size it stores.
 */
#include "window_session.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <thread>
#include <utility>

#include "app/message/appearance.hpp"
#include "app/message/navigation.hpp"
#include "app/message/session.hpp"
#include "app/message/toast_list.hpp"
#include "json/value.hpp"
#include "ui/widgets/scrollable.hpp"

namespace melvora::app::test {

namespace {

using Clock = std::chrono::steady_clock;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

/// A frame counts as settled once it stayed the same over this long (and four captures).
constexpr auto kStill = std::chrono::milliseconds(600);
/// Or over this long while the program waited for input with nothing to draw and used no
/// processor time: nothing it does draws again before a new input or reply.
constexpr auto kQuiet = std::chrono::milliseconds(250);
/// How long a click waits for the window to show a new frame; a click that changes nothing
/// visible (a tab already open) goes on after it.
constexpr double kReaction = 8.0;
/// The program's double-click time and distance, waited out between two clicks at one place.
constexpr auto kDoubleClick = std::chrono::milliseconds(450);
// Compared squared in click(): a second click 6 right and 7 down (36 + 49 = 85, under 100) counts
// as the same place, one 8 right and 6 down (exactly 100) does not.
constexpr float kDoubleClickDistance = 10;

/// Whether the button reads `label`, or `label` and a space and more.
bool button_reads_label(const Found& f, std::string_view label) {
    // The space after the label keeps longer words out: "Plan" matches "Plan" and "Plan 3", but
    // not "Planning".
    return f.text == label || (f.text.size() > label.size() && f.text.starts_with(label) && f.text[label.size()] == ' ');
}

/// The middle of what the window shows of `f` (of its place when nothing of it is shown).
ui::Point session_shown_centre(const Found& f) {
    // A button half under the edge of a scrolling area has to be clicked where it shows. With a
    // height of 40 and only the top 10 visible, the point lies 5 below its top, not 20.
    return f.visible.width > 0 && f.visible.height > 0 ? centre(f.visible) : centre(f.bounds);
}

/// How long a program has been quiet: waiting for input with nothing to draw, its processor time
/// unchanged, and `also` holding, at every sample since.
class QuietWatch {
public:
    // Both arguments are kept by reference, so they must outlive the watch. A lambda passed
    // directly would become a temporary std::function that dies at once; follow() therefore names
    // its function first.
    QuietWatch(const Program& program, const std::function<bool()>& also) : program_(program), also_(also) {}
    /// Samples the program; the time it has been quiet since, zero when it is not.
    Clock::duration sample() {
        // Without a reading the program counts as not quiet, and the last known processor time is
        // kept.
        const std::optional<Activity> a = program_.activity();
        if (a) cpu_ns_ = a->cpu_ns;
        // An empty `also` counts as holding.
        if (!a || !a->idle || (also_ && !also_())) {
            since_.reset();
            return {};
        }
        // The first idle sample only starts the count, so it returns about zero. Changed processor
        // time starts it again even when both samples were idle, since the program must have
        // worked in between: idle at 0 ms, idle with more time used at 100 ms, and 250 ms of quiet
        // is reached at 350 ms at the earliest.
        if (!since_ || a->cpu_ns != quiet_cpu_ns_) {
            since_ = Clock::now();
            quiet_cpu_ns_ = a->cpu_ns;
        }
        return Clock::now() - *since_;
    }
    /// Starts the count again (the frame changed).
    void restart() { since_.reset(); }
    /// The processor time at the last sample.
    std::uint64_t cpu_ns() const { return cpu_ns_; }

private:
    const Program& program_;
    const std::function<bool()>& also_;
    std::optional<Clock::time_point> since_;
    std::uint64_t quiet_cpu_ns_ = 0, cpu_ns_ = 0;
};

/// The wait of `settle`, quicker with a program to watch.
AssertionResult settle_frames(unsigned long window, QuietWatch* quiet) {
    // There are two ways to succeed: four equal captures in a row over kStill, judged by pixels
    // alone, or, with a program to watch, three equal captures and kQuiet of quiet. The deadline
    // ends the wait for a window that keeps changing, such as one with an animation.
    const auto end = Clock::now() + std::chrono::duration<double>(kDeadline);
    std::optional<x11::Image> last = x11::capture(window);
    // This early sample starts the quiet count before the first sleep, so that the first round
    // already counts towards kQuiet.
    if (quiet) (void)quiet->sample();
    auto since = Clock::now();
    int same = 0;
    int changes = 0;
    while (last) {
        // Tested before the deadline, so a frame that settled during the last sleep still
        // succeeds.
        if (same >= 4 && Clock::now() - since >= kStill) return AssertionSuccess();
        if (Clock::now() >= end)
            return AssertionFailure() << "waited " << kDeadline << " s for a settled frame; the window changed " << changes
                                      << " times";
        // At 50 ms a step, 250 ms of quiet takes about five rounds; at 100 ms, the 600 ms of
        // stillness takes about six. The time, more than the number of captures, normally decides.
        std::this_thread::sleep_for(std::chrono::milliseconds(quiet ? 50 : 100));
        std::optional<x11::Image> next = x11::capture(window);
        if (next == last) {
            ++same;
        } else {
            // Quiet or still time from before a change says nothing about the new frame, so the
            // count of equal captures and both clocks begin again.
            same = 0;
            ++changes;
            since = Clock::now();
            if (quiet) quiet->restart();
        }
        // A failed capture counts as a change and leaves `last` empty, which ends the loop with
        // the capture failure below.
        last = std::move(next);
        if (quiet && quiet->sample() >= kQuiet && same >= 3) return AssertionSuccess();
    }
    return AssertionFailure() << "the window could not be captured";
}

// The left and top edges belong to the area, the right and bottom ones do not, so a point on the
// border of two neighbours falls in one of them. An empty rectangle holds no point.
bool area_holds_point(const ui::Rect& r, ui::Point p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

/// Finds the first element reading `text` below `w`; `out` becomes the shown part of the
/// innermost scrolling area around it (`area` is that of the areas above `w`).
bool find_scroll_area(const ui::Widget& w, const ui::Node& n, const ui::StateNode& st, ui::Vector shift, ui::Rect clip,
                      std::optional<ui::Rect> area, std::string_view text, std::optional<ui::Rect>& out) {
    // A widget's own text is tested before its kind, so an area that itself reads `text` is
    // answered with the area around it. Finding the text outside any scrolling area returns true
    // with `out` empty.
    ui::Description d;
    w.describe(d);
    if (d.text == text) {
        out = area;
        return true;
    }
    if (d.kind == "scrollable") {
        // Layout bounds ignore scrolling, and `shift` turns them into window positions. With an
        // area scrolled down by 120, a child laid out at 300 shows at 180; nested areas add their
        // offsets.
        const ui::Rect at = n.bounds.translated(shift);
        // Clipping by the outer areas matters because the caller needs a point that is really on
        // screen. An area without size becomes an empty rectangle, which scroll_to_end() rejects
        // by its width.
        const ui::Rect shown = at.width > 0 && at.height > 0 ? at.intersection(clip) : ui::Rect{};
        area = shown;
        clip = shown;
        shift = shift - ui::Scrollable::offset_of(st);
    }
    auto kids = w.children();
    // Widgets, layout and state are three trees of the same shape, walked by index together. The
    // bounds checks stop at the shortest list, so a child with no layout or state yet is left out.
    for (std::size_t i = 0; i < kids.size() && i < n.children.size() && i < st.children.size(); ++i)
        if (find_scroll_area(kids[i].widget(), n.children[i], st.children[i], shift, clip, area, text, out)) return true;
    return false;
}

}  // namespace

ui::Point centre(const ui::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

std::optional<Found> button_starting(const ViewTester& t, std::string_view label) {
    for (Found& f : t.find_all("button"))
        if (button_reads_label(f, label)) return f;
    return std::nullopt;
}

std::optional<Found> largest_canvas(const ViewTester& t) {
    std::optional<Found> best;
    // The full bounds are compared, not the visible part, so a big canvas partly scrolled away
    // still wins. Of two equal ones the first stays.
    for (Found& c : t.find_all("canvas"))
        if (!best || c.bounds.width * c.bounds.height > best->bounds.width * best->bounds.height) best = c;
    return best;
}

ui::Vector scroll_offset_at(const ui::Widget& w, const ui::Node& n, const ui::StateNode& st, ui::Point p) {
    // Children are asked before the widget itself, so the innermost area that has moved wins. An
    // inner list still at its start gives zero and leaves the answer to the area around it. A zero
    // result thus means either no scrolling area at the point or none that has moved.
    ui::Vector inner{};
    auto kids = w.children();
    for (std::size_t i = 0; i < kids.size() && i < n.children.size() && i < st.children.size(); ++i) {
        const ui::Vector v = scroll_offset_at(kids[i].widget(), n.children[i], st.children[i], p);
        if (v.x != 0 || v.y != 0) inner = v;
    }
    if (inner.x != 0 || inner.y != 0) return inner;
    ui::Description d;
    w.describe(d);
    const ui::Rect& b = n.bounds;
    if (d.kind == "scrollable" && p.x >= b.x && p.x < b.x + b.width && p.y >= b.y && p.y < b.y + b.height)
        return ui::Scrollable::offset_of(st);
    return {};
}

std::optional<ui::Rect> scroll_area_around(ViewTester& t, std::string_view text) {
    std::optional<ui::Rect> out;
    // An empty text would equal that of a widget describing no text at all, and the search would
    // stop at an arbitrary place.
    if (text.empty()) return out;
    const ui::Size size = t.layout().bounds.size();
    (void)find_scroll_area(t.ui().root().widget(), t.layout(), t.ui().state(), {}, ui::Rect{0, 0, size.width, size.height},
                           std::nullopt, text, out);
    return out;
}

std::string ascii_query(std::string_view title) {
    // Returns the longest stretch of plain ASCII, to be used as a search query for a title with
    // accents. In UTF-8 an accented letter consists of bytes from 0x80 up, and each of them ends
    // the current run: "Véhicules" splits into "V" and "hicules", and the second is returned.
    std::string best, run;
    auto close_run = [&] {
        const std::size_t a = run.find_first_not_of(' '), b = run.find_last_not_of(' ');
        // Spaces at the ends are trimmed before the lengths are compared: "Suivi à jour" gives
        // "Suivi" (5) and "jour" (4). Runs that are empty or only spaces are dropped, and of two
        // equally long ones the earlier is kept.
        if (a != std::string::npos && b - a + 1 > best.size()) best = run.substr(a, b - a + 1);
        run.clear();
    };
    for (char c : title) {
        if (static_cast<unsigned char>(c) < 0x80) run += c;
        else close_run();
    }
    // The last run has no non-ASCII byte after it to end it; for a title in pure ASCII this is the
    // only call.
    close_run();
    return best;
}

bool contains_prefix(const std::vector<std::string>& list, std::string_view prefix) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return s.starts_with(prefix); });
}

std::string tail(const std::vector<std::string>& lines, std::size_t chars) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    // Keeps the end, where the latest lines are, and may cut into the middle of a line. The
    // comparison comes first because the unsigned subtraction would wrap for a short text. With
    // 5000 bytes and a limit of 2000, the result starts at byte 3000.
    return all.substr(all.size() > chars ? all.size() - chars : 0);
}

AssertionResult wait_until(std::string_view what, const std::function<bool()>& condition,
                           const std::function<std::string()>& seen, double seconds) {
    // The message gives the time really waited, which can exceed `seconds` when the condition
    // itself is slow to evaluate.
    const auto start = Clock::now();
    if (eventually(condition, seconds)) return AssertionSuccess();
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    AssertionResult out = AssertionFailure();
    out << "waited " << waited << " s for " << what;
    // `seen` runs only after the wait has failed, so it reports the state at the end. It may be
    // empty when there is nothing useful to show.
    if (seen) out << "; saw: " << seen();
    return out;
}

std::shared_ptr<api::ApiClient> signed_in_client(const std::string& url, const std::string& user) {
    auto client = api::ApiClient::create(url);
    json::Value::Object body;
    body["username"] = user;
    body["password"] = user;
    body["forceTakeover"] = false;
    auto reply = api::post_json<json::Value>(*client, "api/auth/login", json::Value(body));
    // A failed request, a reply that is not an object, and a missing or non-string token all fall
    // through to the null pointer below, so callers have to test the result.
    if (reply)
        if (const auto* o = reply->get_if<json::Value::Object>())
            if (auto it = o->find("token"); it != o->end())
                if (const auto* t = it->second.get_if<std::string>()) {
                    client->set_token(*t);
                    return client;
                }
    return nullptr;
}

Checker::Checker(const std::string& url) : client_(signed_in_client(url, "consultation")) {
    // When signing in fails, a client with no token set takes the place of the null pointer, so
    // that construction still completes and the failure shows up in the requests made later.
    if (!client_) client_ = api::ApiClient::create(url);
}

std::optional<ui::Point> DayBoard::grab(const CirculationDto& c, std::size_t lane) const {
    const views::BoardGeometry& g = geometry;
    // A bar can be grabbed only if its lane fits the canvas height and the bar is clear of the
    // label column and the right edge. With a label width of 200 and a canvas width of 1000, it
    // has to lie between 204 and 990 and be at least 40 wide.
    if (g.lane_top(lane) + views::kLaneHeight > g.height) return std::nullopt;
    const auto bar = g.bar(c, lane);
    if (bar.left < g.label_width + 4 || bar.right > g.width - 10 || bar.right - bar.left < 40) return std::nullopt;
    // The geometry counts from the canvas corner and the origin moves the point into the window: a
    // bar from 300 to 360 on a canvas at x = 50 is grabbed at x = 380.
    return ui::Point{origin.x + (bar.left + bar.right) / 2, origin.y + bar.top + 14};
}

DayBoard day_board(const App& app, ui::Rect canvas, PlanningBoardMode mode) {
    // Rebuilds the board's geometry from the application's state and the canvas place. The result
    // holds for that moment: a new size, filter, time window or label width needs a new call.
    // Without a day plan there are no lanes.
    DayBoard b;
    b.origin = {canvas.x, canvas.y};
    if (app.day_plan) b.lanes = views::planning_board_lanes(*app.day_plan, mode, app.planning_filter);
    views::BoardGeometry& g = b.geometry;
    g.width = canvas.width;
    g.height = canvas.height;
    // The stored width goes through the views' own clamp, since using the raw setting could shift
    // the computed bars against the drawn ones.
    g.label_width = views::clamp_label_width(app.settings.planningLeftColW);
    g.view_start = app.planning_window.first;
    g.view_end = app.planning_window.second;
    g.lanes = b.lanes.size();
    return b;
}

bool shows_colour(const x11::Image& image, ui::Point p, ui::Color c) {
    // Looks at the 5 by 5 pixels around the rounded point, and one match is enough, which allows
    // for thin shapes and rounding.
    const int cx = int(std::lround(p.x)), cy = int(std::lround(p.y));
    for (int y = cy - 2; y <= cy + 2; ++y) {
        for (int x = cx - 2; x <= cx + 2; ++x) {
            // Pixels outside the image are left out, so a point at the edge is judged by the rest
            // of its square, and a point far outside gives false.
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            // Pixels are stored row by row, four bytes each: x = 3, y = 2 in an image 100 wide
            // starts at byte (200 + 3) * 4 = 812.
            const std::size_t at = (std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4;
            // Each channel may be off by 24 of 255, which lets blended edges match. A value of 0.5
            // becomes 128 and accepts 104 to 152. Alpha is not compared.
            const auto near = [&](int k, float v) { return std::abs(int(image.rgba[at + k]) - int(std::lround(v * 255))) <= 24; };
            if (near(0, c.r) && near(1, c.g) && near(2, c.b)) return true;
        }
    }
    return false;
}

AssertionResult same_pixels(const x11::Image& a, const x11::Image& b, ui::Rect r) {
    // One offset serves both images below, and it names the same pixel in both only when their
    // sizes are equal.
    if (a.width != b.width || a.height != b.height)
        return AssertionFailure() << "the frames differ in size: " << a.width << " x " << a.height << " and " << b.width
                                  << " x " << b.height;
    // Edges are cut down to whole pixels and kept inside the frame: x = 10.6 with a width of 20
    // covers columns 10 to 29. An area with no pixel in the frame counts as equal.
    const int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
    const int x1 = std::min(a.width, int(r.x + r.width)), y1 = std::min(a.height, int(r.y + r.height));
    std::size_t differ = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t at = (std::size_t(y) * std::size_t(a.width) + std::size_t(x)) * 4;
            // Compares red, green and blue and leaves out the fourth byte, alpha.
            if (!std::equal(a.rgba.begin() + std::ptrdiff_t(at), a.rgba.begin() + std::ptrdiff_t(at + 3),
                            b.rgba.begin() + std::ptrdiff_t(at)))
                ++differ;
        }
    if (differ == 0) return AssertionSuccess();
    return AssertionFailure() << differ << " pixel(s) differ in " << x1 - x0 << " x " << y1 - y0 << " at " << x0 << ", " << y0;
}

// Members are initialised in the order the class declares them, not in the order written here. The
// name and options have to be declared before the server, and the server before the mirror and the
// program, which take its address.
WindowSession::WindowSession(std::string name, SessionOptions options)
    : name_(std::move(name)),
      options_(std::move(options)),
      server_(demo::ServerOptions{0, false, std::nullopt, &server_log_stream_, options_.hostile_seed,
                                 options_.hostile_list_length}),
      mirror_(name_ + "-mirror",
              options_.mirror_on_program_server ? std::optional<std::string>(server_.url()) : std::nullopt,
              options_.settings.value_or(ClientSettings{})),
      program_(server_.url(), options_.settings ? std::optional<std::string>([&] {
                   // The settings are copied, so `options_` keeps what the test gave. The address
                   // and device id must be replaced, because the program has to reach this
                   // session's own server.
                   ClientSettings c = *options_.settings;
                   c.server = server_.url();
                   c.deviceId = name_ + "-window-test";
                   return c.to_json();
               }())
                                                : std::nullopt) {}

WindowSession::~WindowSession() {
    // Asks the program to close only if a window was found and the program has not ended yet.
    // Waiting here, in the destructor's body, keeps the server member alive while the program
    // shuts down.
    if (window_ && !program_.wait(0)) {
        (void)x11::request_close(window_->id);
        (void)program_.wait(30.0);
    }
}

void WindowSession::start(bool log_in_now) {
    // A failed ASSERT_TRUE returns from this function only, so a test has to check for a fatal
    // failure after start() before it uses the window.
    ASSERT_TRUE(program_.started()) << "the program did not start";
    window_ = x11::wait_for_window(kLoginTitle, kDeadline);
    ASSERT_TRUE(window_) << "waited " << kDeadline << " s for a window titled \"" << kLoginTitle << "\"; the program wrote:\n"
                         << program_.output();
    // The mirror's pages are laid out at this size; a different one would put widgets at other
    // places than in the window.
    size_ = {static_cast<float>(window_->width), static_cast<float>(window_->height)};
    if (log_in_now) {
        ASSERT_TRUE(log_in());
    }
}

AssertionResult WindowSession::log_in(const std::string& user, const std::string& password) {
    // The login card is drawn once the health check has been asked for.
    if (auto r = wait_for_request("GET /api/health"); !r) return r;
    // Positions are computed from the layout, so the card must have stopped moving before the
    // clicks are sent.
    if (auto r = settle(); !r) return r;
    if (auto r = log_in_through_window(mirror_, window_->id, size_, user, password); !r) return r;
    // The title of the first screen is the proof of success. It includes the operator's name as
    // the mirror knows it, so the mirror has to be signed in by now too.
    return wait_for_screen(Screen::ControlStation);
}

std::string WindowSession::screen_window_title(Screen screen) const {
    // The name falls back to an empty string while nobody is signed in on the mirror.
    return "Melvora — " + std::string(screen_title(screen)) + " · " + mirror_.app().operator_name.value_or("");
}

WindowSession::Before WindowSession::before_input() const {
    const std::optional<Activity> a = program_.activity();
    // Has to be taken before the input is sent: a frame captured later might already show the
    // reaction, and follow() would then wait for a second change. Without a reading the processor
    // time is 0, so a later non-zero one counts as work done.
    return {x11::capture(window_->id), a ? a->cpu_ns : 0};
}

// Requests the server holds back stay in flight, so they are allowed for: with three in flight and
// three held, nothing else is open.
bool WindowSession::answered() const { return server_.in_flight() <= server_.held(); }

void WindowSession::follow(const Before& before) {
    // Without an earlier frame there is nothing to compare with, and only the settling is waited
    // for.
    if (before.frame) {
        // A new frame; or, for an input that changes nothing to see (a tab already open), the
        // program ran after it and then stayed quiet with every request answered.
        const std::function<bool()> also = [this] { return answered(); };
        QuietWatch quiet(program_, also);
        (void)eventually(
            [&] {
                if (x11::capture(window_->id) != before.frame) return true;
                const auto quiet_for = quiet.sample();
                // Quiet alone is not enough: a program that has not yet woken up for the input is
                // quiet too. The grown processor time shows that it ran after the input was sent.
                return quiet.cpu_ns() > before.cpu_ns && quiet_for >= kQuiet;
            },
            kReaction);
    }
    (void)settle();
}

bool WindowSession::click(ui::Point p) { return click(p, ""); }

bool WindowSession::click(ui::Point p, const std::string& held) {
    // Two separate clicks close together in time and place would be taken as a double click, so
    // the second waits for the rest of the interval. When that has already passed, sleep_until
    // returns at once.
    if (last_click_) {
        const auto [when, where] = *last_click_;
        const float dx = p.x - where.x, dy = p.y - where.y;
        if (dx * dx + dy * dy < kDoubleClickDistance * kDoubleClickDistance) std::this_thread::sleep_until(when + kDoubleClick);
    }
    const Before before = before_input();
    const bool ok = x11::click(window_->id, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)), held);
    // The time is taken after sending, so the interval is never counted too short. It is stored
    // for a failed click as well, since part of it may have arrived.
    last_click_ = std::pair{Clock::now(), p};
    if (ok) follow(before);
    return ok;
}

void WindowSession::send_all(const std::vector<ui::AnyMessage>& published) { mirror_.send_all(published); }

AssertionResult WindowSession::click_both(ViewTester& t, ui::Point p) {
    // The tester only reports which messages the click would publish. They reach the mirror after
    // the window took the click, so a failed click leaves the mirror unchanged. Afterwards `t`
    // still holds the old view and needs a rebuild before the next lookup.
    const auto published = t.click(p);
    if (!click(p)) return AssertionFailure() << "the click at " << p.x << ", " << p.y << " did not reach the window";
    send_all(published);
    return AssertionSuccess();
}

AssertionResult WindowSession::click_both(ui::Point p) {
    ViewTester t = page();
    return click_both(t, p);
}

AssertionResult WindowSession::press(std::string_view label) {
    ViewTester t = page();
    return press(t, label);
}

AssertionResult WindowSession::press(ViewTester& t, std::string_view label, std::optional<ui::Rect> within) {
    // A tester kept over several steps still shows the view from before the last messages, so it
    // takes the mirror's current one first.
    t.rebuild(mirror_.app().view());
    for (const Found& b : t.find_all("button")) {
        // `within` tells apart buttons with the same label, such as one per card, by where their
        // visible middle lies.
        if (!button_reads_label(b, label) || (within && !area_holds_point(*within, session_shown_centre(b)))) continue;
        // The first matching button decides: a disabled one ends the search even if an enabled one
        // follows.
        if (!b.enabled) return AssertionFailure() << "button " << label << " is disabled";
        return click_both(t, session_shown_centre(b));
    }
    return AssertionFailure() << "no button " << label << (within ? " in the area given" : "");
}

AssertionResult WindowSession::scroll_to_end(ViewTester& t, std::string_view text) {
    t.rebuild(mirror_.app().view());
    const std::optional<ui::Rect> area = scroll_area_around(t, text);
    if (!area || area->width <= 0) return AssertionFailure() << "no scrolling area around " << text;
    // Over the area's bar the wheel scrolls the area itself, never a list inside it.
    const ui::Point bar{area->x + area->width - 3, area->y + area->height / 2};
    auto offset = [&] { return scroll_offset_at(t.ui().root().widget(), t.layout(), t.ui().state(), bar); };
    int notches = 0;
    // The tester is scrolled one notch at a time until its offset stops changing, which counts the
    // notches needed; 200 limits the loop. If five notches move the area and the sixth does not,
    // `notches` is 5 and the window gets -7.
    for (; notches < 200; ++notches) {
        const ui::Vector before = offset();
        (void)t.scroll(bar, 0, -1);
        if (offset() == before) break;
    }
    // Nothing moved, so the area is at its end already or its content fits. This relies on the
    // window having the same offset as the tester.
    if (notches == 0) return AssertionSuccess();
    // A few more in the window: its offsets stop at the end too.
    return wheel(bar, -(notches + 2));
}

AssertionResult WindowSession::press(std::string_view kind, std::string_view text) {
    ViewTester t = page();
    // Clicks the middle of the full bounds, not of the visible part, so the element has to be in
    // view.
    const auto f = t.find(kind, text);
    if (!f) return AssertionFailure() << "no " << kind << " " << text;
    return click_both(t, centre(f->bounds));
}

AssertionResult WindowSession::type(std::string_view placeholder, const std::string& text) {
    ViewTester t = page();
    return type(t, placeholder, text);
}

AssertionResult WindowSession::type(ViewTester& t, std::string_view placeholder, const std::string& text) {
    t.rebuild(mirror_.app().view());
    const auto f = t.find("text_input", placeholder);
    if (!f) return AssertionFailure() << "no field " << placeholder;
    const ui::Point at = session_shown_centre(*f);
    if (!click(at)) return AssertionFailure() << "the click on " << placeholder << " failed";
    // Taken again after the click, so that follow() waits for the typed text to appear and not for
    // the frame that showed the focus.
    const Before before = before_input();
    if (!x11::type_text(text)) return AssertionFailure() << "typing into " << placeholder << " failed";
    // The tester repeats the click first because its field takes text only with the focus. The
    // messages keep that order when they go to the mirror.
    std::vector<ui::AnyMessage> published = t.click(at);
    for (ui::AnyMessage& m : t.type(text)) published.push_back(std::move(m));
    send_all(published);
    follow(before);
    return AssertionSuccess();
}

AssertionResult WindowSession::keys(bool sent, std::string_view what, std::optional<Message> then) {
    if (!sent) return AssertionFailure() << what << " did not reach the window";
    // No tester turns these keys into messages, so the caller says what the mirror should receive,
    // or nothing when the key changes nothing there.
    if (then) mirror_.send(std::move(*then));
    follow(last_input_);
    return AssertionSuccess();
}

AssertionResult WindowSession::type_focused(const std::string& text, std::optional<Message> then) {
    // Stored in its own statement before the input is sent. As one more argument of keys() it
    // could be evaluated after the typing, because C++ leaves the order of arguments open.
    last_input_ = before_input();
    return keys(x11::type_text(text), "typing " + text, std::move(then));
}

AssertionResult WindowSession::key(const std::string& keysym, std::optional<Message> then) {
    last_input_ = before_input();
    return keys(x11::press_key(keysym), "the key " + keysym, std::move(then));
}

AssertionResult WindowSession::choose_first(std::string_view shown) {
    ViewTester t = page();
    const auto f = t.find("pick_list", shown);
    if (!f) return AssertionFailure() << "no pick list " << shown;
    // A click opens it and takes the focus, a second closes it, and Down picks the first entry.
    for (int i = 0; i < 2; ++i)
        if (auto r = click_both(t, centre(f->bounds)); !r) return r;
    // Taken after both clicks, so the frame compared is the one with the list closed again.
    const Before before = before_input();
    if (!x11::press_key("Down")) return AssertionFailure() << "the key Down failed";
    // `t` is the tester that got both clicks, so its pick list has the focus as the window's has;
    // a fresh tester would not.
    send_all(t.press_key(ui::Key::Down));
    follow(before);
    return AssertionSuccess();
}

AssertionResult WindowSession::drag(ui::Point from, ui::Point to, std::vector<Message> then) {
    const Before before = before_input();
    if (!x11::drag(window_->id, int(std::lround(from.x)), int(std::lround(from.y)), int(std::lround(to.x)),
                   int(std::lround(to.y))))
        return AssertionFailure() << "the drag did not reach the window";
    // The release point is remembered like a click, so that a click there straight afterwards
    // waits out the double-click time.
    last_click_ = std::pair{Clock::now(), to};
    // The drag is not replayed on a tester: `then` must hold the messages the program publishes
    // for it, in order.
    for (Message& m : then) mirror_.send(std::move(m));
    follow(before);
    return AssertionSuccess();
}

AssertionResult WindowSession::wheel(ui::Point at, int notches, std::vector<Message> then) {
    // Negative notches scroll towards the end, as scroll_to_end() uses them. As with a drag, the
    // mirror learns of it only through `then`.
    const Before before = before_input();
    if (!x11::wheel(window_->id, int(std::lround(at.x)), int(std::lround(at.y)), notches))
        return AssertionFailure() << "the wheel did not reach the window";
    for (Message& m : then) mirror_.send(std::move(m));
    follow(before);
    return AssertionSuccess();
}

AssertionResult WindowSession::palette_command(const std::string& query, std::string_view item, Message then) {
    {
        // Each step works on a new page, because the message sent at the end of the step before
        // has changed the mirror's view.
        ViewTester t = page();
        const auto search = button_starting(t, "Chercher…");
        if (!search) return AssertionFailure() << "no search button";
        if (!click(centre(search->bounds))) return AssertionFailure() << "the click on the search button failed";
        mirror_.send(OpenCommandPalette{});
    }
    {
        ViewTester palette = page();
        const auto field = palette.find("text_input", "Chercher un écran, un conducteur, un véhicule… (Échap pour fermer)");
        if (!field) return AssertionFailure() << "no palette field";
        // The palette opens with its field focused: a click there would change nothing to wait for.
        if (auto r = type_focused(query, PaletteQueryChanged{query}); !r) return r;
    }
    ViewTester found = page();
    // This entry exists only because the mirror received the query too; its list is filtered in
    // the same way as the window's.
    const auto entry = button_starting(found, item);
    if (!entry) return AssertionFailure() << "the palette lists no " << item << " for " << query;
    if (!click(centre(entry->bounds))) return AssertionFailure() << "the click on " << item << " failed";
    mirror_.send(std::move(then));
    return AssertionSuccess();
}

AssertionResult WindowSession::navigate(Screen screen) {
    const std::string title(screen_title(screen));
    ViewTester t = page();
    const auto entry = button_starting(t, title);
    // A trial click on the tester shows whether the entry can be reached and really leads to this
    // screen; its messages are not sent. Otherwise the command palette is used, where the title
    // and subtitle together tell apart screens whose titles begin alike.
    bool reached = false;
    if (entry)
        for (const Message& m : ViewTester::of<Message>(t.click(centre(entry->bounds))))
            if (const auto* n = m.get_if<Navigate>(); n && n->screen == screen) reached = true;
    if (reached) {
        if (!click(centre(entry->bounds))) return AssertionFailure() << "the click on the sidebar entry " << title << " failed";
        mirror_.send(Navigate{screen});
        // A click the window did not take (a loaded machine) is clicked again while the deadline
        // lasts: a second click on the entry of the screen shown changes nothing.
        const std::string wanted = screen_window_title(screen);
        const auto end = Clock::now() + std::chrono::duration<double>(kDeadline);
        // Each round waits at most 15 s before it clicks again, and less near the end: with 6 s
        // left, it waits 6. Leaving the loop early is not reported here, as wait_for_screen()
        // below gives the verdict.
        while (x11::window_title(window_->id) != wanted) {
            const double left = std::chrono::duration<double>(end - Clock::now()).count();
            if (left <= 0) break;
            if (wait_until("the window title", [&] { return x11::window_title(window_->id) == wanted; }, {},
                           std::min(left, 15.0)))
                break;
            // Where the entry is in the window as it still is (the mirror shows the screen asked).
            if (!click(centre(entry->bounds))) break;
        }
    } else if (auto r = palette_command(ascii_query(title), title + " " + std::string(screen_subtitle(screen)),
                                        Navigate{screen});
               !r) {
        return r;
    }
    return wait_for_screen(screen);
}

AssertionResult WindowSession::toggle_theme(std::optional<App> shown) {
    // `shown` serves a window that shows something other than the mirror's view; the button is
    // then looked up in that application's view. The message goes to the mirror in both cases.
    ViewTester t(shown ? shown->view() : mirror_.app().view(), size_);
    // Found by the message it sends, so a changed label or icon does not matter.
    const auto at = button_sending<ToggleTheme>(t);
    if (!at) return AssertionFailure() << "no theme button";
    if (!click(*at)) return AssertionFailure() << "the click on the theme button failed";
    mirror_.send(ToggleTheme{});
    return AssertionSuccess();
}

AssertionResult WindowSession::resize(ui::Size size) {
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    if (!x11::resize(window_->id, w, h)) return AssertionFailure() << "the resize request failed";
    // An accepted X11 request does not mean the window has its new size yet, so the size is read
    // from captures.
    if (auto r = wait_until(
            "the window at " + std::to_string(w) + " x " + std::to_string(h),
            [&] {
                const std::optional<x11::Image> shot = x11::capture(window_->id);
                return shot && shot->width == w && shot->height == h;
            },
            [&] {
                const std::optional<x11::Image> shot = x11::capture(window_->id);
                return shot ? std::to_string(shot->width) + " x " + std::to_string(shot->height) : std::string("no capture");
            });
        !r)
        return r;
    // Changed only once the window really has the new size; after a failure the mirror's pages
    // keep the old layout size.
    size_ = size;
    return settle();
}

AssertionResult WindowSession::wait_for_title(const std::string& title) {
    return wait_until(
        "the window title \"" + title + "\"",
        [&] { return x11::window_title(window_->id) == title; },
        [&] { return "the title \"" + x11::window_title(window_->id).value_or("(none)") + "\""; });
}

AssertionResult WindowSession::wait_for_screen(Screen screen) {
    // The title comes first: before the program has switched screens, the server may have nothing
    // open, and the wait for answers would end too early.
    if (auto r = wait_for_title(screen_window_title(screen)); !r) return r;
    return wait_for_answers();
}

AssertionResult WindowSession::wait_for_answers() {
    auto loads = [this] {
        std::size_t n = 0;
        // Live polls and status requests can go on while nothing is being loaded. Counting them
        // would keep the number changing and the loop below from ending.
        for (const std::string& r : server_.requests())
            if (!r.starts_with("GET /api/live") && !r.starts_with("GET /api/client/status")) ++n;
        return n;
    };
    const auto end = Clock::now() + std::chrono::duration<double>(kDeadline);
    for (;;) {
        const double left = std::chrono::duration<double>(end - Clock::now()).count();
        if (auto r = wait_until(
                "every request answered", [&] { return server_.in_flight() <= server_.held(); },
                [&] { return std::to_string(server_.in_flight()) + " in flight; the requests\n" + tail(server_.requests()); },
                std::max(left, 0.0));
            !r)
            return r;
        // An answer can make the program draw and then ask for more, so the count from before
        // settling is compared with the one after. If it went from 12 to 13, another round waits
        // for the new request. All rounds share one deadline.
        const std::size_t asked = loads();
        if (auto r = settle(); !r) return r;
        if (loads() == asked && server_.in_flight() <= server_.held()) return AssertionSuccess();
        if (Clock::now() >= end)
            return AssertionFailure() << "waited " << kDeadline << " s for the program to stop asking; the requests\n"
                                      << tail(server_.requests());
    }
}

AssertionResult WindowSession::wait_for_change(std::string_view prefix, std::size_t from) {
    return wait_until(
        "the server to accept a change \"" + std::string(prefix) + "…\"",
        [&] {
            const auto all = server_.accepted_changes();
            // `from` is the number of changes accepted before the step under test, so older ones
            // do not count: with from = 2 and three changes, only the third is examined. The size
            // test also keeps the iterator within the list.
            return all.size() > from &&
                   contains_prefix({all.begin() + static_cast<std::ptrdiff_t>(from), all.end()}, prefix);
        },
        [&] { return "the changes\n" + tail(server_.accepted_changes()) + "and the requests\n" + tail(server_.requests()); });
}

AssertionResult WindowSession::wait_for_request(const std::string& request, std::size_t from) {
    // The whole request has to be equal, query string included; use wait_for_requests() for a
    // looser match.
    return wait_for_requests(
        "the request \"" + request + "\"",
        [&](const std::vector<std::string>& seen) { return std::find(seen.begin(), seen.end(), request) != seen.end(); },
        from);
}

AssertionResult WindowSession::wait_for_requests(std::string_view what,
                                                 const std::function<bool(const std::vector<std::string>&)>& condition,
                                                 std::size_t from) {
    auto after = [this, from] {
        const auto all = server_.requests();
        // A `from` past the end of the log gives an empty list. The log is read anew at each poll,
        // since requests arrive meanwhile.
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
    };
    return wait_until(
        what, [&] { return condition(after()); }, [&] { return "the requests\n" + tail(after()); });
}

AssertionResult WindowSession::wait_for_live_baseline() {
    return wait_for_requests("a live poll after the first (the feed's baseline held)", [](const std::vector<std::string>& seen) {
        // A poll with after=-1 does not count, so this passes only once the program asks for what
        // follows a known position.
        return std::any_of(seen.begin(), seen.end(), [](const std::string& r) {
            return r.starts_with("GET /api/live?") && r.find("after=-1") == std::string::npos;
        });
    });
}

AssertionResult WindowSession::wait_for_colour(ui::Point p, ui::Color c) {
    std::ostringstream what;
    what << "the colour " << std::lround(c.r * 255) << "," << std::lround(c.g * 255) << "," << std::lround(c.b * 255)
         << " near " << p.x << ", " << p.y;
    return wait_until(
        what.str(),
        [&] {
            // Captures again at each poll, so the colour may appear at any time before the
            // deadline.
            const auto image = x11::capture(window_->id);
            return image && shows_colour(*image, p, c);
        },
        [&] {
            const auto image = x11::capture(window_->id);
            // The report names the one pixel at the rounded point, while the match accepts the
            // pixels around it as well.
            const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
            if (!image || x < 0 || y < 0 || x >= image->width || y >= image->height) return std::string("no pixel there");
            const std::size_t at = (std::size_t(y) * std::size_t(image->width) + std::size_t(x)) * 4;
            std::ostringstream px;
            px << "the pixel " << int(image->rgba[at]) << "," << int(image->rgba[at + 1]) << "," << int(image->rgba[at + 2]);
            return px.str();
        });
}

AssertionResult WindowSession::close_toasts() {
    // Each toast the mirror shows is closed by its button, as a user would, the program's and the
    // mirror's alike; the others close in turn where they moved up.
    for (int closed = 0; closed < 20; ++closed) {
        ViewTester t = page();
        std::optional<ui::Rect> close;
        for (const Found& b : t.find_all("button")) {
            // Buttons are tried on the tester until one publishes DismissToast. The messages of
            // these trial clicks are dropped, so the mirror and the window see only the click that
            // follows.
            for (const Message& m : ViewTester::of<Message>(t.click(centre(b.bounds))))
                if (m.get_if<DismissToast>()) close = b.bounds;
            if (close) break;
        }
        if (!close) break;
        if (auto r = click_both(t, centre(*close)); !r) return r;
    }
    // Drops what the mirror still keeps after the visible toasts are closed, so that no leftover
    // appears in its next page.
    mirror_.app().toasts.clear();
    return settle();
}

// With no program to watch, only stillness counts, so this takes at least 600 ms even for an idle
// window.
AssertionResult settle(unsigned long window) { return settle_frames(window, nullptr); }

AssertionResult settle(unsigned long window, const Program& program, const std::function<bool()>& quiet) {
    QuietWatch watch(program, quiet);
    return settle_frames(window, &watch);
}

void save_screenshot(const x11::Image& image, const std::string& stem, const std::string& property) {
    const auto dir = std::filesystem::path(MELVORA_SCREENSHOT_DIR) / "screens";
    // Creates the missing parent directories as well, and does nothing when they exist.
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (stem + ".png")).string();
    // A picture that could not be written fails the test without stopping it. The path is recorded
    // either way, and using one property name twice in a test keeps only the last path.
    EXPECT_TRUE(save_png(image, path)) << path;
    ::testing::Test::RecordProperty("screenshot_" + property, path);
}

void close_and_expect_exit(Program& program, unsigned long window) {
    ASSERT_TRUE(x11::request_close(window));
    const std::optional<int> status = program.wait(kDeadline);
    ASSERT_TRUE(status) << "the program did not end within " << kDeadline << " s of the close request";
    // The exit code means something only after a normal end, so WIFEXITED is tested first. A
    // program ended by a signal fails here.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
}

AssertionResult WindowSession::settle() {
    // Inside the class the member hides the free functions of the same name, hence the `test::`.
    // Unanswered requests rule out only the quick way; a frame that stays still for 600 ms counts
    // as settled all the same.
    return test::settle(window_->id, program_, [this] { return answered(); });
}

std::optional<x11::Image> WindowSession::shot_image(const std::string& shot) {
    // An unsettled window is reported but still captured, since the picture helps to explain the
    // failure. The returned image is empty when the capture failed.
    const auto settled = settle();
    EXPECT_TRUE(settled) << "before the screenshot " << shot;
    std::optional<x11::Image> image = x11::capture(window_->id);
    EXPECT_TRUE(image) << "no capture for " << shot;
    if (image) save_screenshot(*image, name_ + "-" + shot, shot);
    return image;
}

void WindowSession::shot(const std::string& shot) { (void)shot_image(shot); }

std::vector<std::string> error_toasts_in(const std::string& output) {
    std::vector<std::string> out;
    // The walk relies on each line holding the marker and ending in a newline; without the last
    // newline, `end + 1` would wrap to 0 and the loop would start over. Of each line, the text
    // after the marker is kept.
    const std::string lines = lines_with(output, kErrorToast);
    for (std::size_t start = 0; start < lines.size();) {
        const std::size_t end = lines.find('\n', start);
        const std::size_t text = lines.find(kErrorToast, start) + std::string_view(kErrorToast).size();
        out.push_back(lines.substr(text, end - text));
        start = end + 1;
    }
    return out;
}

void WindowSession::expect_clean(const std::string& step) {
    // Both texts are read once, so the positions stored at the end match exactly what was checked.
    // Output that arrives meanwhile is left for the next call.
    const std::string output = program_.output(), logged = server_log_.text();
    // Only what was written since the last call is looked at, so an error is reported after the
    // step that caused it and not again later. std::min keeps substr from throwing if a text is
    // shorter than its stored position.
    EXPECT_EQ(lines_with(output.substr(std::min(program_seen_, output.size())), kErrorToast), "") << "after " << step;
    // Any new text in the server's log is a failure, while the program's output is searched for
    // error toasts only.
    EXPECT_EQ(logged.substr(std::min(server_seen_, logged.size())), "") << "the server, after " << step;
    program_seen_ = output.size();
    server_seen_ = logged.size();
}

void WindowSession::close_and_expect_exit() { test::close_and_expect_exit(program_, window_->id); }

}  // namespace melvora::app::test
