// The built program against a demo server whose replies are mutated from a seed (huge and
// negative numbers, very long texts and lists, nulls, dates out of range): logged in through its
// window, it opens every screen, each drawn within the harness's deadline, the process alive and
// under 1 GiB, and its log names the numbers it bounded. Error toasts are expected here: replies
// no reader takes are refused. Then the screens with the longest lists, every list of every reply
// 50,000 items long: each stays under 1 GiB while its data comes and answers a key soon.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "app/message/navigation.hpp"
#include "app/state/shell_types.hpp"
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
    s.close_and_expect_exit();
}

/// The most resident memory of a process while it runs, sampled from another thread.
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
    long peak() const { return peak_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    std::thread sampler_;
};

/// The processor time a process has used, in clock ticks (user and system).
std::optional<long long> cpu_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

/// Waits until a process has used less than a tenth of a processor for half a second.
bool wait_idle(pid_t pid, double seconds) {
    const long hz = sysconf(_SC_CLK_TCK);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::optional<long long> last = cpu_ticks(pid);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::optional<long long> now = cpu_ticks(pid);
        if (!now || !last) return false;
        if (static_cast<double>(*now - *last) < 0.05 * static_cast<double>(hz)) return true;
        last = now;
    }
    return false;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The bounds leave room for a loaded machine that renders in software; the figures are in the
// test's properties, and bench/long_lists measures the same work without a window.
/// The whole load: the replies received, read and stored.
constexpr double kLoadLimit = 20.0;
/// A sidebar click taken (the window titled for its screen) while long replies come.
constexpr double kNavigationLimit = 3.0;
/// A frame drawn after a key.
constexpr double kKeyLimit = 2.0;

/// A screen and the name of its pass; `in_sidebar` when its entry shows without scrolling the
/// sidebar (the others are opened from the command palette, and their clicks away and back left out).
struct LongScreen {
    Screen screen;
    const char* name;
    bool in_sidebar = true;
};

/// Clicks the sidebar entry of `screen` in the window (the mirror follows) and returns how long the
/// window took to be titled for it, none when it was not within `limit`.
std::optional<double> click_entry(test::WindowSession& s, Screen screen, double limit) {
    const std::string title(screen_title(screen));
    const std::optional<test::Found> entry = test::button_starting(s.page(), title);
    if (!entry) return std::nullopt;
    const ui::Point at = test::centre(entry->bounds);
    const auto clicked = std::chrono::steady_clock::now();
    if (!x11::click(s.window_id(), static_cast<int>(at.x), static_cast<int>(at.y))) return std::nullopt;
    s.mirror().send(Navigate{screen});
    if (!x11::wait_for_title(s.window_id(), s.screen_window_title(screen), limit)) return std::nullopt;
    return seconds_since(clicked);
}

void PrintTo(const LongScreen& l, std::ostream* os) { *os << l.name; }

class HostileLongLists : public ::testing::TestWithParam<LongScreen> {};

// Each screen in a program of its own, so that what one holds does not count for the next.
TEST_P(HostileLongLists, TheScreenStaysSmallAndAnswersAKey) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const Screen screen = GetParam().screen;
    const std::string title(screen_title(screen));
    test::SessionOptions options;
    options.hostile_seed = 1;
    options.hostile_list_length = 50000;
    test::WindowSession s("hostile-long", options);
    ASSERT_NO_FATAL_FAILURE(s.start());
    long peak = 0;
    double navigation = 0;
    const long at_start = resident_kib(s.program().pid()).value_or(0);
    {
        const PeakResident resident(s.program().pid());
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(s.navigate(screen)) << title;
        // The replies answered, the program may still be reading them: until it is idle.
        ASSERT_TRUE(wait_idle(s.program().pid(), kLoadLimit)) << title;
        ASSERT_TRUE(s.settle()) << title;
        navigation = seconds_since(asked);
        peak = resident.peak();
    }
    ASSERT_FALSE(s.program().wait(0)) << "the program ended on " << title;
    s.shot(std::string("long-") + GetParam().name);
    // A key the update step takes (the shortcut help): the frame drawn after it.
    const std::optional<x11::Image> before = x11::capture(s.window_id());
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(x11::press_key("F1")) << title;
    const bool drawn = test::eventually([&] { return x11::capture(s.window_id()) != before; }, kKeyLimit);
    const double answer = seconds_since(pressed);
    EXPECT_TRUE(drawn) << "no frame within " << kKeyLimit << " s of a key on " << title;
    EXPECT_LT(peak, kMemoryLimitKib) << title;
    std::optional<double> away, back;
    if (GetParam().in_sidebar) {
        ASSERT_TRUE(x11::press_key("Escape")) << title;
        ASSERT_TRUE(s.settle()) << title;
        // Away to the control station and back while the replies come: each click is taken at once,
        // the long lists still coming in (the screen's own again on the way back).
        away = click_entry(s, Screen::ControlStation, kNavigationLimit);
        EXPECT_TRUE(away) << "the control station not shown within " << kNavigationLimit << " s of its click, from " << title;
        back = click_entry(s, screen, kNavigationLimit);
        EXPECT_TRUE(back) << title << " not shown within " << kNavigationLimit << " s of its click, the control station loading";
        EXPECT_TRUE(wait_idle(s.program().pid(), kLoadLimit)) << title;
    }
    RecordProperty("load_s", std::to_string(navigation));
    RecordProperty("navigation_away_s", std::to_string(away.value_or(-1)));
    RecordProperty("navigation_back_s", std::to_string(back.value_or(-1)));
    RecordProperty("key_s", std::to_string(answer));
    RecordProperty("peak_rss_kib", static_cast<int>(peak));
    std::printf("%s: load %.2f s, navigation away %.2f s and back %.2f s, key %.2f s, resident %ld MiB before, %ld MiB at "
                "most, %ld MiB after\n",
                title.c_str(), navigation, away.value_or(-1), back.value_or(-1), answer, at_start / 1024, peak / 1024,
                resident_kib(s.program().pid()).value_or(0) / 1024);
    s.close_and_expect_exit();
}

INSTANTIATE_TEST_SUITE_P(Screens, HostileLongLists,
                         ::testing::Values(LongScreen{Screen::VehicleBlocks, "blocks"},
                                           LongScreen{Screen::DriverDuties, "duties"},
                                           LongScreen{Screen::Quotes, "quotes"}, LongScreen{Screen::Payroll, "payroll"},
                                           LongScreen{Screen::Fleet, "fleet", false}),
                         [](const ::testing::TestParamInfo<LongScreen>& info) { return std::string(info.param.name); });

// Each seed in one theme, the themes taken in turn, so that every screen is toured in both.
INSTANTIATE_TEST_SUITE_P(Seeds, HostileWindow,
                         ::testing::Values(Hostile{1, false}, Hostile{2, true}, Hostile{3, false}, Hostile{5, true}),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                             return "seed_" + std::to_string(info.param.seed) + (info.param.light ? "_light" : "_dark");
                         });

}  // namespace
}  // namespace melvora::app
