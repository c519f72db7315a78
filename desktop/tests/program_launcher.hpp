#pragma once
// The built program for the end-to-end window tests: started with a fresh home and a server
// address, its output kept in a file, killed when the test ends while it still runs. Also the
// helpers those tests share: waiting, settled captures, PNG files, click points and log lines.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell_window_x11.hpp"
#include "ui/core/geometry.hpp"

namespace melvora::app::test {

/// What a running program is doing, read from /proc.
struct Activity {
    /// The processor time its threads have used, in nanoseconds.
    std::uint64_t cpu_ns = 0;
    /// Its UI thread waits for input (an event, a reply or its next timer: nothing to draw before)
    /// and no thread runs or is waiting for the processor.
    bool idle = false;
};

class Program {
public:
    /// Starts the program against `server`. `settings_text`, when given, is the settings file it
    /// finds in its fresh home.
    explicit Program(const std::string& server, const std::optional<std::string>& settings_text = std::nullopt,
                     const std::filesystem::path& executable = MELVORA_EXECUTABLE);
    /// Kills the program if it still runs, shows its output when the test failed, removes the home.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    [[nodiscard]] bool started() const { return pid_ != 0; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] const std::filesystem::path& home() const { return home_; }
    /// Where the program keeps its settings in that home.
    [[nodiscard]] std::filesystem::path settings_file() const;

    /// Waits up to `seconds` for the program to end; its wait status, if it ended.
    std::optional<int> wait(double seconds);
    /// Everything the program wrote on its standard output and error so far.
    [[nodiscard]] std::string output() const;
    /// What the program is doing now; none once it ended or when /proc does not tell.
    [[nodiscard]] std::optional<Activity> activity() const;

private:
    std::filesystem::path home_;
    std::filesystem::path output_;
    pid_t pid_ = 0;
};

/// Polls `condition` every 20 ms for up to `seconds`; whether it held.
bool eventually(const std::function<bool()>& condition, double seconds);

/// Captures until the frame stays the same over `still` captures in a row, up to `seconds`.
std::optional<x11::Image> settled_capture(unsigned long window, double seconds, int still = 4);

/// Writes the image as a PNG file; false when it could not.
bool save_png(const x11::Image& image, const std::string& path);

/// A point inside both rectangles: where a click hits the same control in either layout.
std::optional<ui::Point> common_centre(const ui::Rect& a, const ui::Rect& b);

/// The lines of `text` that contain `needle`.
std::string lines_with(const std::string& text, std::string_view needle);

}  // namespace melvora::app::test
