// The screens with the longest lists against the demo server's hostile replies with every list
// 50,000 items long (the server in a process of its own, so that what it holds does not count):
// logged in headless, the navigation to each screen (its loads read and stored, its view built,
// laid out and drawn once: `navigation_ms` with the wait for the server, `navigation_cpu_ms` the
// client's own work), then a key the update step takes (the shortcut help) and the frame after it,
// in the "_selected" runs with the board's first row selected (its side panel shown). `before_mib` is what this process held after the login (the control station's
// loads), `peak_mib` the most it held during the navigation and `held_mib` what it holds after it.

#include "app/message/blocks.hpp"
#include "app/message/duties.hpp"
#include "app/message/navigation.hpp"
#include "app/message/session.hpp"
#include "app/runtime/runtime.hpp"
#include "app/state/app.hpp"
#include "ui/backend/context.hpp"
#include "ui/ui.hpp"
#include "util/dates.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace melvora;
using namespace melvora::ui;

constexpr Size kWindow{1360, 820};

double resident_mib() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/// The most resident memory of this process while it lives, sampled from another thread.
class PeakResident {
public:
    PeakResident()
        : sampler_([this] {
              while (!stop_) {
                  const double now = resident_mib();
                  if (now > peak_) peak_ = now;
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~PeakResident() {
        stop_ = true;
        sampler_.join();
    }
    double peak() const { return peak_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> peak_{0};
    std::thread sampler_;
};

/// The demo server in a process of its own, its replies hostile, every list `length` long.
class ServerProcess {
public:
    explicit ServerProcess(std::size_t length) {
        int out[2];
        if (pipe(out) != 0) std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string lists = std::to_string(length);
        const char* argv[] = {MELVORA_DEMO_SERVER, "--hostile", "1", "--lists", lists.c_str(), nullptr};
        if (posix_spawn(&pid_, MELVORA_DEMO_SERVER, &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            std::abort();
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') url_ += c;
        close(out[0]);
    }
    ~ServerProcess() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& url() const { return url_; }

private:
    pid_t pid_ = 0;
    std::string url_;
};

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

/// The longest step the UI thread took for one reply: its update, and the view built, laid out and
/// drawn after it (as the window does before the next event).
struct UiSteps {
    double update_ms = 0;
    double frame_ms = 0;
};

void run_to_end(app::App& a, app::InlineRuntime& runtime, app::Message m, UiSteps* steps = nullptr,
                UserInterface* ui = nullptr, backend::Context* ctx = nullptr, const Theme* theme = nullptr) {
    runtime.run(a.update(std::move(m)));
    for (int round = 0; round < 200; ++round) {
        auto done = runtime.take_finished();
        if (done.empty()) return;
        for (auto& any : done) {
            const auto t0 = std::chrono::steady_clock::now();
            app::Task next = a.update(any.take<app::Message>());
            if (steps) {
                steps->update_ms = std::max(steps->update_ms, ms_since(t0));
                const auto t1 = std::chrono::steady_clock::now();
                ui->rebuild(a.view());
                (void)ctx->frame(*ui, {}, kWindow, *theme, 1.0f / 60);
                steps->frame_ms = std::max(steps->frame_ms, ms_since(t1));
            }
            runtime.run(std::move(next));
        }
    }
}

app::App booted(const std::string& url) {
    app::Services s;
    s.today = [] { return today_local(); };
    s.now = [] { return std::chrono::steady_clock::now(); };
    s.new_uuid = [] { return Uuid::new_v7(); };
    ClientSettings settings;
    settings.server = url;
    settings.deviceId = "bench-long-lists";
    s.load_settings = [settings] { return settings; };
    s.server_override = [] { return std::optional<std::string>{}; };
    s.save_settings = [](const ClientSettings&) { return std::optional<std::string>{}; };
    s.open_external = [](const std::string&) {};
    return app::App::boot(std::move(s)).first;
}

/// The processor time this process has used, in ms: the client's own work, not the server's.
double cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

/// The message that selects the first row of the screen's board, if it has one.
std::optional<app::Message> select_first(const app::App& a, app::Screen screen) {
    if (screen == app::Screen::VehicleBlocks && a.block_board && !a.block_board->blocks.empty())
        return app::Message{app::SelectVehicleBlock{a.block_board->blocks.front().id}};
    if (screen == app::Screen::DriverDuties && a.duty_board && !a.duty_board->duties.empty())
        return app::Message{app::SelectDriverDuty{a.duty_board->duties.front().id}};
    return std::nullopt;
}

void BM_LongListScreen(benchmark::State& state, app::Screen screen, bool selected) {
    static backend::Context ctx(1.0f);
    const ServerProcess server(50000);
    const Theme theme;
    for (auto _ : state) {
        app::App a = booted(server.url());
        app::InlineRuntime runtime;
        a.login_username = "demo";
        a.login_password = "demo";
        run_to_end(a, runtime, app::Login{});
        UserInterface ui(a.view());
        (void)ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
        malloc_trim(0);  // what earlier runs freed goes back to the system
        const double before = resident_mib();
        double peak = 0, navigation = 0, navigation_cpu = 0;
        UiSteps steps;
        {
            const PeakResident resident;
            const double c0 = cpu_ms();
            const auto t0 = std::chrono::steady_clock::now();
            run_to_end(a, runtime, app::Navigate{screen}, &steps, &ui, &ctx, &theme);
            ui.rebuild(a.view());
            (void)ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
            navigation = ms_since(t0);
            navigation_cpu = cpu_ms() - c0;
            peak = resident.peak();
        }
        if (selected) {
            const std::optional<app::Message> select = select_first(a, screen);
            if (!select) {
                state.SkipWithError("no row to select");
                break;
            }
            run_to_end(a, runtime, *select);
            ui.rebuild(a.view());
            (void)ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
        }
        const auto t1 = std::chrono::steady_clock::now();
        run_to_end(a, runtime, app::KeyPressed{Key::F1, {}, {}});
        ui.rebuild(a.view());
        backend::FrameResult r = ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
        benchmark::DoNotOptimize(r);
        state.counters["navigation_ms"] = navigation;
        state.counters["navigation_cpu_ms"] = navigation_cpu;
        state.counters["key_ms"] = ms_since(t1);
        state.counters["reply_update_ms"] = steps.update_ms;
        state.counters["reply_frame_ms"] = steps.frame_ms;
        state.counters["before_mib"] = before;
        state.counters["peak_mib"] = peak;
        state.counters["held_mib"] = resident_mib();
        // Left for the control station and opened again: the reload of its lists.
        run_to_end(a, runtime, app::Navigate{app::Screen::ControlStation});
        {
            const PeakResident resident;
            run_to_end(a, runtime, app::Navigate{screen});
            ui.rebuild(a.view());
            (void)ctx.frame(ui, {}, kWindow, theme, 1.0f / 60);
            state.counters["reload_peak_mib"] = resident.peak();
        }
        state.counters["reload_held_mib"] = resident_mib();
    }
}

BENCHMARK_CAPTURE(BM_LongListScreen, blocks, app::Screen::VehicleBlocks, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_LongListScreen, blocks_selected, app::Screen::VehicleBlocks, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_LongListScreen, duties, app::Screen::DriverDuties, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_LongListScreen, duties_selected, app::Screen::DriverDuties, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_LongListScreen, quotes, app::Screen::Quotes, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_LongListScreen, payroll, app::Screen::Payroll, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_LongListScreen, fleet, app::Screen::Fleet, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_LongListScreen, day_planning, app::Screen::DayPlanning, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_LongListScreen, regular_services, app::Screen::RegularServices, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_LongListScreen, network_map, app::Screen::NetworkMap, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_LongListScreen, graph, app::Screen::Graph, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_LongListScreen, rosters, app::Screen::Rosters, false)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
