// The program's entry: the command line, the early ways of running, logging and the window.

#include "util/log.hpp"
#include "app/runtime/application.hpp"
#include "app/runtime/run.hpp"
#include "app/startup.hpp"
#include "app/state/app.hpp"
#include "platform/platform.hpp"
#include "settings/client_settings.hpp"
#include "updater/updater.hpp"
#include "util/pages.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace melvora;

int run_windowed() {
    // Before any worker starts: the replies are read on up to 32 network threads.
    share_allocator_arenas();
    if (auto exe = platform::current_executable();
        exe && app::plan_start({}, exe).start_cleanup) {
        app::start_leftover_cleanup(*exe);
    }
    app::init_logging();

    auto [state, first] = app::App::boot();
    app::ApplicationOf<app::App, app::Message> application(state);
    const app::RunOutcome outcome =
        app::run(application, std::move(first), app::application_settings(), app::main_window_settings());
    if (!outcome.ok) {
        std::fprintf(stderr, "Error: %s\n", outcome.error.c_str());
        return 1;
    }
    // The window is closed and the settings are saved as they change: end at once, without
    // waiting for requests still in flight or for the clean-up thread.
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    const auto exe = platform::current_executable();
    const app::StartPlan plan = app::plan_start(args, exe);
    args.clear();
    switch (plan.way) {
        case app::StartWay::SelfCheck:
            app::print_self_check();
            return 0;
        case app::StartWay::Uninstall:
            return exe ? updater::run_uninstall(*exe) : 1;
        case app::StartWay::SelfInstall:
            return updater::run_self_install(*exe);
        case app::StartWay::Windowed:
            break;
    }
    return run_windowed();
}
