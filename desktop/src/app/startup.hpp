#pragma once
/// The start-up decisions of `main`: which way the program runs, the self-check line, the
/// leftover-cleanup thread and the interface zoom.

#include "app/runtime/run.hpp"
#include "util/log.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace melvora::app {

/// The four ways of running; the first three end the process before any window exists.
enum class StartWay : std::uint8_t { SelfCheck, Uninstall, SelfInstall, Windowed };

/// What `main` does, decided from the command line and the running executable's path.
struct StartPlan {
    StartWay way = StartWay::Windowed;
    /// Windowed way: the running file bears a name that the self-updater replaces in place.
    bool start_cleanup = false;
    friend bool operator==(const StartPlan&, const StartPlan&) = default;
};

/// Decides the way of running. `args` is the whole argument list, the program's own path
/// included; options are compared byte for byte, anywhere in the list. `executable` is the
/// running executable's full path, none when the system cannot tell.
[[nodiscard]] StartPlan plan_start(const std::vector<std::string>& args,
                                   const std::optional<std::filesystem::path>& executable);

/// The filter from `MELVORA_LOG` when it is set, valid text and a valid filter, else the default.
[[nodiscard]] LogFilter log_filter_from_environment();

/// Installs the log subscriber with the environment's filter, once for the life of the process.
void init_logging();

/// Full Unicode lower-casing of UTF-8 text; invalid sequences become U+FFFD.
[[nodiscard]] std::string lower_case(std::string_view utf8);

/// "Melvora natif 2.2.1 OK (linux x86_64)" and a line feed: the operating system and the
/// architecture of this build.
[[nodiscard]] std::string self_check_line();

/// Writes the self-check line to standard output.
void print_self_check();

/// Starts one detached thread that removes the self-updater's leftovers beside `executable`.
void start_leftover_cleanup(std::filesystem::path executable);

/// The main window: 1360 × 820 at opening, never below 900 × 560, with the window icon when it
/// can be decoded.
[[nodiscard]] WindowSettings main_window_settings();

/// Text size 16 for the whole interface.
[[nodiscard]] Settings application_settings();

/// The interface zoom held within 0.75..1.5.
[[nodiscard]] float clamp_scale_factor(float ui_scale);

}  // namespace melvora::app
