/*
 * Turns the argument list and the executable's file name into a start plan, and supplies the log
 * filter, self-check text, window settings and zoom used around it. Options are tested before the
 * file name, so an explicit request wins over an installer's name. File names are compared in
 * lower case. The cleanup thread is detached, so nothing waits for it or learns its result.
 */
#include "app/startup.hpp"

#include "platform/platform.hpp"
#include "theme/window_icon.hpp"
#include "updater/names.hpp"
#include "updater/updater.hpp"
#include "text/case_map.hpp"
#include "version.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <thread>

namespace melvora::app {

namespace {

// Kept in lower case because it is compared with a lower-cased name; a capital here would never
// match.
constexpr std::string_view kInstallPrefix = "melvora-installation";

bool has(const std::vector<std::string>& args, std::string_view a, std::string_view b) {
    return std::any_of(args.begin(), args.end(), [&](const std::string& s) { return s == a || s == b; });
}

/// The file name's bytes as the system stores them.
std::string file_name_bytes(const std::filesystem::path& p) {
#ifdef _WIN32
    // Windows paths are UTF-16. `u8string` converts to UTF-8, where `string()` would use the
    // active code page and could lose characters.
    const std::u8string u = p.filename().u8string();
    return std::string(u.begin(), u.end());
#else
    return p.filename().native();
#endif
}

constexpr std::string_view os_word() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#elif defined(__linux__)
    return "linux";
#else
    return "unix";
#endif
}

constexpr std::string_view arch_word() {
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    return "x86";
#elif defined(__arm__)
    return "arm";
#else
    return "unknown";
#endif
}

}  // namespace

LogFilter log_filter_from_environment() {
    const platform::EnvVar v = platform::env_var(kLogFilterVariable);
    return log_filter_or_default(v.status == platform::EnvVar::Status::Set ? std::optional<std::string>(v.value)
                                                                           : std::nullopt);
}

void init_logging() { melvora::init_logging(log_filter_from_environment()); }

std::string lower_case(std::string_view utf8) { return text::lower_case(utf8); }

StartPlan plan_start(const std::vector<std::string>& args, const std::optional<std::filesystem::path>& executable) {
    // With both `--check` and `--uninstall` given, the check wins.
    if (has(args, "--controle", "--check")) return {StartWay::SelfCheck, false};
    if (has(args, "--desinstaller", "--uninstall")) return {StartWay::Uninstall, false};

    // A path that ends in a separator has no file name and is treated like no path: windowed,
    // without cleanup.
    const bool named = executable && executable->has_filename();
    const std::string name = named ? file_name_bytes(*executable) : std::string();
    // A name that is not valid text installs nothing; the cleanup test reads it with replacements.
    if (named && platform::is_valid_utf8(name) && lower_case(name).starts_with(kInstallPrefix)) {
        // Only the start of the name counts, so a renamed copy such as "Melvora-Installation
        // (1).exe" still installs.
        return {StartWay::SelfInstall, false};
    }
    StartPlan plan{StartWay::Windowed, false};
    if (named) {
        const std::string lower = lower_case(name);
        plan.start_cleanup = updater::is_replaceable_name(lower);
    }
    return plan;
}

std::string self_check_line() {
    std::string line = "Melvora natif ";
    line += kClientVersion;
    line += " OK (";
    line += os_word();
    line += ' ';
    line += arch_word();
    line += ")\n";
    return line;
}

void print_self_check() {
    const std::string line = self_check_line();
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void start_leftover_cleanup(std::filesystem::path executable) {
    try {
        // The thread owns the path it was given; `mutable` lets the lambda move it on to the
        // updater.
        std::thread([exe = std::move(executable)]() mutable { updater::clean_update_leftovers(std::move(exe)); }).detach();
    } catch (const std::system_error&) {
        // The leftovers stay for the next start.
    }
}

WindowSettings main_window_settings() {
    WindowSettings w;
    w.size = {1360, 820};
    w.min_size = {900, 560};
    w.icon = theme::window_icon();
    return w;
}

Settings application_settings() {
    Settings s;
    s.default_text_size = 16;
    return s;
}

float clamp_scale_factor(float ui_scale) {
    // `std::clamp` would hand NaN back, since each comparison with it is false. Other values are
    // limited: 2.0 gives 1.5, 0.5 gives 0.75.
    if (std::isnan(ui_scale)) return 1.0f;
    return std::clamp(ui_scale, 0.75f, 1.5f);
}

}  // namespace melvora::app
