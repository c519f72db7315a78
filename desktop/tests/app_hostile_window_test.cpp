// The built program against a demo server whose replies are mutated from a seed (huge and
// negative numbers, very long texts and lists, nulls, dates out of range): logged in through its
// window, it opens every screen, each drawn within the harness's deadline, the process alive and
// under 1 GiB, and its log names the numbers it bounded. Error toasts are expected here: replies
// no reader takes are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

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

// Each seed in one theme, the themes taken in turn, so that every screen is toured in both.
INSTANTIATE_TEST_SUITE_P(Seeds, HostileWindow,
                         ::testing::Values(Hostile{1, false}, Hostile{2, true}, Hostile{3, false}, Hostile{5, true}),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                             return "seed_" + std::to_string(info.param.seed) + (info.param.light ? "_light" : "_dark");
                         });

}  // namespace
}  // namespace melvora::app
