/*
 * Runs a program under test as a child process in a throwaway home directory, and gives tests the
 * means to tell when it is busy, idle or finished drawing. The constructor prepares the directory,
 * settings and environment before spawning, and the destructor kills what still runs and deletes
 * the directory. In between, the process id is the shared state: zero means no child, and waiting
 * for an exit resets it. The free functions poll a condition or the window's pixels against a
 * deadline, and help with images, rectangles and log text.
 */
#include "program_launcher.hpp"

#include "ui/testing/window_shot.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace melvora::app::test {

using Clock = std::chrono::steady_clock;

Program::Program(const std::string& server, const std::optional<std::string>& settings_text,
                 const std::filesystem::path& executable) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "melvora-e2e-XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl has to be a writable string. On failure home_
    // stays empty, which the destructor checks before deleting anything.
    if (mkdtemp(tmpl.data()) == nullptr) return;
    home_ = tmpl;
    output_ = home_ / "output.log";
    if (settings_text) {
        std::filesystem::create_directories(settings_file().parent_path());
        std::ofstream(settings_file(), std::ios::binary) << *settings_text;
    }
    const std::vector<std::pair<std::string, std::filesystem::path>> dirs = {
        {"HOME", home_},
        {"XDG_DATA_HOME", home_ / "data"},
        {"XDG_CONFIG_HOME", home_ / "config"},
        {"XDG_CACHE_HOME", home_ / "cache"},
        {"XDG_STATE_HOME", home_ / "state"},
        {"APPDATA", home_ / "roaming"},
        {"LOCALAPPDATA", home_ / "local"},
    };
    std::vector<std::string> env_text;
    for (const auto& [name, dir] : dirs) env_text.push_back(name + "=" + dir.string());
    env_text.push_back("MELVORA_SERVER=" + server);
    // MELVORA_TEST_LOG sets the program's log filter for a test run (info without it).
    const char* test_log = std::getenv("MELVORA_TEST_LOG");
    env_text.push_back(std::string("MELVORA_LOG=") + (test_log != nullptr ? test_log : "info"));
    // Copies the inherited environment except the names set above, so that no variable appears
    // twice with two values.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        const std::string name = v.substr(0, v.find('='));
        const bool replaced = name == "MELVORA_SERVER" || name == "MELVORA_LOG" ||
                              std::any_of(dirs.begin(), dirs.end(), [&](const auto& d) { return d.first == name; });
        if (!replaced) env_text.push_back(v);
    }
    // These pointers refer into env_text, which must not grow or change from here until the spawn.
    std::vector<char*> envp;
    for (std::string& v : env_text) envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Has to follow the open of stdout, since it copies that descriptor so both streams land in
    // the one log.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    std::string exe = executable.string();
    char* argv[] = {exe.data(), nullptr};
    if (posix_spawn(&pid_, exe.c_str(), &files, nullptr, argv, envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&files);
}

// SIGKILL cannot be ignored, so the blocking waitpid ends and leaves no zombie. The log is printed
// before its directory is removed.
Program::~Program() {
    if (pid_ != 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (::testing::Test::HasFailure()) std::cerr << "program output:\n" << output() << "\n";
    if (!home_.empty()) std::filesystem::remove_all(home_);
}

// Lies under the directory passed to the child as XDG_DATA_HOME; the two paths have to change
// together.
std::filesystem::path Program::settings_file() const {
    return home_ / "data" / "Melvora" / "data" / "client-settings.json";
}

// Polls without blocking and returns the raw waitpid status, to be decoded with WIFEXITED and the
// like. Clearing pid_ once the child is reaped keeps the destructor from signalling an id the
// system may have reused. Gives nullopt on time-out or when there is no child.
std::optional<int> Program::wait(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (pid_ != 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            return status;
        }
        if (Clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::string Program::output() const {
    std::ifstream in(output_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

std::string program_file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint64_t hex_number(std::string_view s) {
    // from_chars does not accept a 0x prefix. Text that is not a number leaves v at 0.
    if (s.starts_with("0x")) s.remove_prefix(2);
    std::uint64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v, 16);
    return v;
}

/// Whether a thread's /proc syscall line is a wait for input: poll, ppoll, select or pselect6
/// (x86-64 numbers), but for a poll that only looks (no time-out). The program's loop waits so
/// until an event, a reply or its next timer (the session's tick, every few seconds).
bool waits_for_input(const std::string& line) {
    // Splits into the call number followed by its arguments: "7 0x7ffd10 0x2 0x1388 ..." gives
    // f[0] = "7" and f[3] = 0x1388, a time-out of 5000 ms, so it counts as waiting. A thread on
    // the CPU reads just "running", one field, and is rejected below.
    std::vector<std::string_view> f;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t end = std::min(line.find_first_of(" \n", at), line.size());
        if (end > at) f.emplace_back(line.data() + at, end - at);
        at = end + 1;
    }
    if (f.size() < 4) return false;
    if (f[0] == "7") return hex_number(f[3]) != 0;  // poll(fds, n, timeout in ms)
    return f[0] == "271" || f[0] == "23" || f[0] == "270";
}

}  // namespace

std::optional<Activity> Program::activity() const {
    if (pid_ == 0) return std::nullopt;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
    std::error_code ec;
    Activity a;
    bool ui_waits = false, any = false;
    bool all_sleep = true;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
        const std::string stat = program_file_text(entry.path() / "stat");
        // The thread name stands in parentheses and may itself contain some, so the last one is
        // sought; the state letter is two characters after it, as in "412 (a) b) S 1".
        const std::size_t close = stat.rfind(')');
        const std::string schedstat = program_file_text(entry.path() / "schedstat");
        // A thread can end between the listing and these reads; it is then skipped.
        if (close == std::string::npos || close + 2 >= stat.size() || schedstat.empty()) continue;
        any = true;
        // The first schedstat field is the time spent on the CPU, in nanoseconds; strtoull stops
        // at the space after it.
        a.cpu_ns += std::strtoull(schedstat.c_str(), nullptr, 10);
        // Sleeping (S) is waiting for something; running, runnable or in a disk wait (R, D) is work.
        if (stat[close + 2] != 'S') all_sleep = false;
        // The main thread's id equals the process id. Its wait alone is not enough for idle: a
        // worker may still be running.
        if (entry.path().filename() == std::to_string(pid_))
            ui_waits = waits_for_input(program_file_text(entry.path() / "syscall"));
    }
    if (ec || !any) return std::nullopt;
    a.idle = ui_waits && all_sleep;
    return a;
}

// Tests the condition before the clock, so it runs at least once even with zero seconds.
bool eventually(const std::function<bool()>& condition, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Wants `still` captures in a row equal to the one before: with 3, four identical images over at
// least 300 ms. At the deadline it returns the latest image even if the window is still changing;
// a failed capture ends the loop with nullopt.
std::optional<x11::Image> settled_capture(unsigned long window, double seconds, int still) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    std::optional<x11::Image> last = x11::capture(window);
    int same = 0;
    while (last && same < still && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::optional<x11::Image> next = x11::capture(window);
        same = next == last ? same + 1 : 0;
        last = std::move(next);
    }
    return last;
}

bool save_png(const x11::Image& image, const std::string& path) {
    return ui::testing::write_png(ui::Pixels{image.width, image.height, image.rgba}, path);
}

// Centre of the overlap, or nullopt when that is under 4 wide or high. For x from 0 to 100 and
// from 90 to 140, the overlap is 90 to 100 and its centre 95.
std::optional<ui::Point> common_centre(const ui::Rect& a, const ui::Rect& b) {
    const float left = std::max(a.x, b.x), right = std::min(a.x + a.width, b.x + b.width);
    const float top = std::max(a.y, b.y), bottom = std::min(a.y + a.height, b.y + b.height);
    if (right - left < 4 || bottom - top < 4) return std::nullopt;
    return ui::Point{(left + right) / 2, (top + bottom) / 2};
}

std::string lines_with(const std::string& text, std::string_view needle) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline still counts, and gets one in the result.
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        if (line.find(needle) != std::string_view::npos) out.append(line).append("\n");
        start = end + 1;
    }
    return out;
}

}  // namespace melvora::app::test
