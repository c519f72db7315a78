// The built program against a demo server whose replies are mutated from a seed (huge and
// negative numbers, very long texts and lists, nulls, dates out of range, a list of work orders
// longer than any memory holds): logged in through its window, it opens every screen, each drawn
// within the harness's deadline, the process alive and under 1 GiB, and its log names the numbers
// it bounded and the refused list in French. Error toasts are expected here: replies no reader
// takes are refused. Then, every list of every reply 50,000 items long, each screen in a
// program of its own: under 1 GiB while its data comes, on its first load and on the reload of its
// lists, and a key answered soon. And the block board as a record of nested lists that together
// take more than any memory holds: refused in French, the program under 1 GiB and running.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/message/navigation.hpp"
#include "app/message/shell_types.hpp"
#include "json/reader.hpp"
#include "window_session.hpp"

namespace melvora::app {
namespace {

/// The resident memory of a process in KiB (VmRSS), none when it cannot be read.
std::optional<long> resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return std::nullopt;
}

constexpr long kMemoryLimitKib = 1024L * 1024;

/// Whether every thread of the program came to rest for a while within the deadline: the replies
/// the server sent are decoded and taken by then (the frames can stay the same while a long list
/// decodes).
bool rests(const test::Program& program) {
    using Clock = std::chrono::steady_clock;
    std::optional<std::uint64_t> cpu;
    Clock::time_point since = Clock::now();
    return test::eventually(
        [&] {
            const std::optional<test::Activity> a = program.activity();
            if (!a || !a->idle || a->cpu_ns != cpu) {
                cpu = a ? std::optional(a->cpu_ns) : std::nullopt;
                since = Clock::now();
                return false;
            }
            return Clock::now() - since >= std::chrono::milliseconds(300);
        },
        test::kDeadline);
}

/// A seed, and the theme its pass runs in.
struct Hostile {
    std::uint64_t seed;
    bool light;
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << "seed " << h.seed << (h.light ? " light" : " dark"); }

class HostileWindow : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileWindow, EveryScreenDrawsAndTheProgramStaysAliveAndSmall) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const Hostile h = GetParam();
    const std::string pass = "seed-" + std::to_string(h.seed) + (h.light ? "-light" : "-dark");
    test::SessionOptions options;
    options.hostile_seed = h.seed;
    // The mirror reads the same mutated replies, so it shows what the program shows.
    options.mirror_on_program_server = true;
    test::WindowSession s("hostile", options);
    ASSERT_NO_FATAL_FAILURE(s.start());
    if (s.app().light_theme != h.light) {
        ASSERT_TRUE(s.toggle_theme()) << pass;
        ASSERT_TRUE(s.settle()) << pass;
    }
    long peak = 0;
    std::size_t i = 0;
    for (Screen screen : all_screens()) {
        const std::string title(screen_title(screen));
        ASSERT_TRUE(s.navigate(screen)) << title << " (" << pass << ")";
        char number[24];
        std::snprintf(number, sizeof number, "%02zu", ++i);
        s.shot(pass + "-" + number);
        ASSERT_FALSE(s.program().wait(0)) << "the program ended on " << title << " (" << pass << ")";
        const std::optional<long> rss = resident_kib(s.program().pid());
        ASSERT_TRUE(rss) << title;
        peak = std::max(peak, *rss);
        EXPECT_LT(*rss, kMemoryLimitKib) << title << " (" << pass << ")";
    }
    RecordProperty("peak_rss_kib", static_cast<int>(peak));
    const std::string log = s.program().output();
    EXPECT_NE(log.find("WARN  melvora_core: bounded "), std::string::npos) << test::tail({log});
    EXPECT_NE(log.find("error toast: Réponse JSON invalide : liste trop longue (plus de "), std::string::npos)
        << test::tail({log});
    s.close_and_expect_exit();
}

/// The most resident memory of a process, sampled from another thread, since it was last taken.
class PeakResident {
public:
    explicit PeakResident(pid_t pid)
        : sampler_([this, pid] {
              while (!stop_) {
                  if (const std::optional<long> rss = resident_kib(pid); rss && *rss > peak_) peak_ = *rss;
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~PeakResident() {
        stop_ = true;
        sampler_.join();
    }
    PeakResident(const PeakResident&) = delete;
    PeakResident& operator=(const PeakResident&) = delete;
    /// The peak since the last call, which starts the next.
    long take() { return peak_.exchange(0); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    std::thread sampler_;
};

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The bounds leave room for a loaded machine that renders in software; the figures are in the
// test's properties, and bench/long_lists measures the same work without a window.
/// The whole load: the replies received, read and stored, the frame drawn.
constexpr double kLoadLimit = 20.0;
/// A sidebar click taken (the window titled for its screen) while long replies come.
constexpr double kNavigationLimit = 3.0;
/// A frame drawn after a key.
constexpr double kKeyLimit = 2.0;

/// A screen and its name in the test's name and its screenshot; `timed` for the five with the
/// longest lists (those bench/long_lists measures), whose load, key and clicks are held to the bounds
/// above (the others' times are in the test's properties).
struct LongScreen {
    Screen screen;
    const char* slug;
    bool timed = false;
};
constexpr LongScreen kLongScreens[] = {
    {Screen::ControlStation, "control_station"},  {Screen::DayPlanning, "day_planning"},
    {Screen::Staff, "staff"},                     {Screen::NetworkMap, "network_map"},
    {Screen::Graph, "graph"},                     {Screen::VehicleBlocks, "vehicle_blocks", true},
    {Screen::DriverDuties, "driver_duties", true}, {Screen::Rosters, "rosters"},
    {Screen::AgentServices, "agent_services"},    {Screen::RegularServices, "regular_services"},
    {Screen::Contracts, "contracts"},             {Screen::Quotes, "quotes", true},
    {Screen::Invoices, "invoices"},               {Screen::Subcontracting, "subcontracting"},
    {Screen::Customers, "customers"},             {Screen::Payroll, "payroll", true},
    {Screen::Fleet, "fleet", true},               {Screen::Workshop, "workshop"},
    {Screen::Settings, "settings"},
};
static_assert(std::size(kLongScreens) == screen_count);

void PrintTo(const LongScreen& l, std::ostream* os) { *os << l.slug; }

/// The sidebar entry of `screen` where the window shows it, none when only the palette reaches it.
std::optional<ui::Point> sidebar_entry(test::WindowSession& s, Screen screen) {
    test::ViewTester t = s.page();
    const std::optional<test::Found> entry = test::button_starting(t, screen_title(screen));
    if (!entry) return std::nullopt;
    const ui::Point at = test::centre(entry->bounds);
    for (const Message& m : test::ViewTester::of<Message>(t.click(at)))
        if (const auto* n = m.get_if<Navigate>(); n && n->screen == screen) return at;
    return std::nullopt;
}

/// Clicks the sidebar entry of `screen` in the window (the mirror follows) and returns how long the
/// window took to be titled for it, none when it was not within `limit`.
std::optional<double> click_entry(test::WindowSession& s, Screen screen, double limit) {
    const std::optional<ui::Point> at = sidebar_entry(s, screen);
    if (!at) return std::nullopt;
    const auto clicked = std::chrono::steady_clock::now();
    if (!x11::click(s.window_id(), static_cast<int>(at->x), static_cast<int>(at->y))) return std::nullopt;
    s.mirror().send(Navigate{screen});
    if (!x11::wait_for_title(s.window_id(), s.screen_window_title(screen), limit)) return std::nullopt;
    return seconds_since(clicked);
}

/// Every list of every reply 50,000 items long: each screen of the sidebar and the palette, in a
/// program of its own (what one holds does not count for the next), stays under 1 GiB while its
/// data comes, on its first load and on the reload of its lists when it is left and opened again,
/// and draws a frame after a key. The five timed ones also load, answer the key and, when the
/// sidebar shows them, take their clicks away and back while the long replies come within bounds.
class LongListsWindow : public ::testing::TestWithParam<LongScreen> {};

TEST_P(LongListsWindow, EveryScreenStaysSmallOnItsLoadAndReloadAndAnswersAKey) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const Screen screen = GetParam().screen;
    const std::string title(screen_title(screen));
    const std::string slug = GetParam().slug;
    const bool timed = GetParam().timed;
    test::SessionOptions options;
    options.hostile_seed = 1;
    options.hostile_list_length = 50000;
    test::WindowSession s("long-lists", options);
    PeakResident resident(s.program().pid());
    // The control station loads with the login: that is its first load.
    ASSERT_NO_FATAL_FAILURE(s.start());
    const long at_start = resident_kib(s.program().pid()).value_or(0);
    const auto loaded = [&](const std::string& what) {
        EXPECT_TRUE(s.wait_for_answers()) << title << ", " << what;
        EXPECT_TRUE(rests(s.program())) << title << ", " << what << ": the program kept working";
        ASSERT_FALSE(s.program().wait(0)) << "the program ended on " << title << ", " << what;
    };
    double load = 0;
    if (screen != Screen::ControlStation) {
        (void)resident.take();
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(s.navigate(screen)) << title;
        ASSERT_NO_FATAL_FAILURE(loaded("its first load"));
        load = seconds_since(asked);
        if (timed) {
            EXPECT_LT(load, kLoadLimit) << title;
        }
    }
    const long first = resident.take();
    EXPECT_LT(first, kMemoryLimitKib) << title << ", its first load";
    s.shot("long-" + slug);

    // A key the update step takes (the shortcut help): the frame drawn after it.
    const std::optional<x11::Image> before = x11::capture(s.window_id());
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(x11::press_key("F1")) << title;
    const bool drawn = test::eventually([&] { return x11::capture(s.window_id()) != before; }, timed ? kKeyLimit : test::kDeadline);
    const double answer = seconds_since(pressed);
    EXPECT_TRUE(drawn) << "no frame within " << (timed ? kKeyLimit : test::kDeadline) << " s of a key on " << title;
    ASSERT_TRUE(x11::press_key("Escape")) << title;
    ASSERT_TRUE(s.settle()) << title;

    // Left for another screen, whose loads end first (the pre-payroll month, light even so), and
    // opened again: the reload of its lists.
    const Screen left_for = screen == Screen::Payroll ? Screen::Customers : Screen::Payroll;
    ASSERT_TRUE(s.navigate(left_for)) << title;
    ASSERT_NO_FATAL_FAILURE(loaded("away"));
    (void)resident.take();
    ASSERT_TRUE(s.navigate(screen)) << title;
    ASSERT_NO_FATAL_FAILURE(loaded("its reload"));
    const long reload = resident.take();
    EXPECT_LT(reload, kMemoryLimitKib) << title << ", the reload of its lists";

    // Away and back at once while the replies come: each click is taken at once (the screen's own
    // long lists again on the way back).
    const Screen away = Screen::ControlStation;
    std::optional<double> away_s, back_s;
    if (timed && sidebar_entry(s, away) && sidebar_entry(s, screen)) {
        away_s = click_entry(s, away, kNavigationLimit);
        EXPECT_TRUE(away_s) << screen_title(away) << " not shown within " << kNavigationLimit << " s of its click, from "
                            << title;
        back_s = click_entry(s, screen, kNavigationLimit);
        EXPECT_TRUE(back_s) << title << " not shown within " << kNavigationLimit << " s of its click, "
                            << screen_title(away) << " loading";
        ASSERT_NO_FATAL_FAILURE(loaded("away and back"));
    }
    RecordProperty("load_s", std::to_string(load));
    RecordProperty("navigation_away_s", std::to_string(away_s.value_or(-1)));
    RecordProperty("navigation_back_s", std::to_string(back_s.value_or(-1)));
    RecordProperty("key_s", std::to_string(answer));
    RecordProperty("first_load_peak_kib", static_cast<int>(first));
    RecordProperty("reload_peak_kib", static_cast<int>(reload));
    std::printf("%s: load %.2f s, key %.2f s, navigation away %.2f s and back %.2f s; resident %ld MiB after the login, "
                "%ld MiB at most on the first load and %ld MiB on the reload, %ld MiB after\n",
                title.c_str(), load, answer, away_s.value_or(-1), back_s.value_or(-1), at_start / 1024, first / 1024,
                reload / 1024, resident_kib(s.program().pid()).value_or(0) / 1024);
    s.close_and_expect_exit();
}

// A network's block board is a record of nested lists, each short, that together take more than
// any memory holds once read: "Journées véhicules" says it in French, the program stays under 1 GiB
// while it comes, and it keeps running: the rosters open and draw after it, the numbers it bounded
// in its log.
TEST(HostileNestedListsWindow, ARecordOfNestedListsPastMemoryIsRefusedInFrenchAndTheProgramRuns) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    test::SessionOptions options;
    options.hostile_seed = 1;
    options.mirror_on_program_server = true;
    test::WindowSession s("nested-lists", options);
    // The French the user reads when a reply's lists together pass the read's room.
    const std::string too_large =
        "Réponse JSON invalide : listes trop longues (plus de " + std::to_string(json::kReadListRoom >> 20) + " Mo en tout)";
    PeakResident resident(s.program().pid());
    ASSERT_NO_FATAL_FAILURE(s.start());
    ASSERT_TRUE(s.navigate(Screen::VehicleBlocks));
    EXPECT_TRUE(s.wait_for_answers());
    EXPECT_TRUE(rests(s.program())) << "the program kept working";
    ASSERT_FALSE(s.program().wait(0)) << "the program ended on the block board";
    s.shot("vehicle-blocks");
    const long peak = resident.take();
    RecordProperty("peak_rss_kib", static_cast<int>(peak));
    EXPECT_LT(peak, kMemoryLimitKib) << "while the board came";
    const std::vector<std::string> toasts = test::error_toasts_in(s.program().output());
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), too_large), toasts.end()) << test::tail(toasts);

    // Still running: the rosters open and draw, their week counts bounded.
    ASSERT_TRUE(s.navigate(Screen::Rosters));
    EXPECT_TRUE(s.wait_for_answers());
    ASSERT_FALSE(s.program().wait(0)) << "the program ended after the block board";
    s.shot("rosters-after");
    EXPECT_LT(resident.take(), kMemoryLimitKib) << "after the board";
    EXPECT_NE(s.program().output().find("WARN  melvora_core: bounded "), std::string::npos)
        << test::tail({s.program().output()});
    s.close_and_expect_exit();
}

INSTANTIATE_TEST_SUITE_P(Screens, LongListsWindow, ::testing::ValuesIn(kLongScreens),
                         [](const ::testing::TestParamInfo<LongScreen>& info) { return std::string(info.param.slug); });

// Each seed in one theme, the themes taken in turn, so that every screen is toured in both.
INSTANTIATE_TEST_SUITE_P(Seeds, HostileWindow,
                         ::testing::Values(Hostile{1, false}, Hostile{2, true}, Hostile{3, false}, Hostile{5, true}),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                             return "seed_" + std::to_string(info.param.seed) + (info.param.light ? "_light" : "_dark");
                         });

}  // namespace
}  // namespace melvora::app
