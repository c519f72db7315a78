#pragma once

#include "app/runtime/application.hpp"
#include "app/runtime/runtime.hpp"
#include "ui/core/image_handle.hpp"

#include <optional>
#include <string>

namespace melvora::app {

struct Settings {
    float default_text_size = 16;
    /// The worker threads (one CPU thread per core).
    PoolLimits pool;
};

struct WindowSettings {
    ui::Size size{1360, 820};
    ui::Size min_size{900, 560};
    std::optional<ui::Pixels> icon;
};

/// How the run ended.
struct RunOutcome {
    bool ok = true;
    std::string error;  ///< what could not be created
    std::uint64_t frames = 0;
};

/// Opens the window and runs the event loop on the calling thread until the window closes or a
/// task asks to exit. Event-driven: the view is rebuilt only after updates, a frame is drawn only
/// after events, and the loop sleeps until an event, a finished job or the next timer. A pool
/// that cannot start its threads ends the run with an error, as a window that cannot open does.
[[nodiscard]] RunOutcome run(Application& app, Task first, const Settings& settings, const WindowSettings& window);

}  // namespace melvora::app
