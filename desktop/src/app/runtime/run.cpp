/*
 * Drives the application's main loop on the calling thread. A turn gathers window events, messages
 * from finished tasks and due timers, draws a frame if needed, then passes the messages to
 * `update` and rebuilds the view from the new state. Tasks that `update` returns go to the thread
 * pool, and their messages come back in a later turn. The entry point at the end turns a failure
 * to start a thread into a failed outcome.
 */
#include "app/runtime/run.hpp"

#include <cstdio>
#include <cstdlib>

#include "ui/backend/window.hpp"

namespace melvora::app {

namespace {

RunOutcome run_window(Application& app, Task first, const Settings& settings, const WindowSettings& ws) {
    // The pool first: a program that cannot start its threads says so before any window opens.
    ThreadPoolRuntime runtime(settings.pool, [] { ui::backend::Window::post_empty_event(); });
    RunOutcome outcome;
    ui::backend::WindowOptions options;
    options.title = app.title();
    options.size = ws.size;
    options.min_size = ws.min_size;
    // Points into `ws`, so nothing is copied here and `ws` must stay alive while the options are
    // used.
    options.icon = ws.icon ? &*ws.icon : nullptr;
    options.scale = app.scale_factor();
    std::string error;
    auto window = ui::backend::Window::open(options, error);
    if (!window) return {false, error, 0};
    window->context().set_default_text_size(settings.default_text_size);

    Subscriptions subscriptions;
    subscriptions.update(app.subscription(), Clock::now());
    ui::UserInterface ui(app.view());
    ui::Theme theme = app.theme();
    std::string title = options.title;
    // Focus requests are the loop's: applied to the view rebuilt after the update that made them.
    if (std::optional<std::string> id = first.take_focus()) ui.focus(*id);
    runtime.run(std::move(first));

    std::vector<ui::Event> queue;
    // True at first, so the first turn polls instead of sleeping and draws the initial view.
    bool need_frame = true;
    auto last_frame = Clock::now();
    while (!runtime.exit_requested()) {
        bool held = false;
        if (window->should_close()) {
            // Writes still waiting: the window stays and says so first.
            std::optional<ui::AnyMessage> ask = app.hold_close();
            if (!ask) break;
            window->cancel_close();
            Task t = app.update(std::move(*ask));
            runtime.run(std::move(t));
            held = true;
        }
        if (held) {
            ui.rebuild(app.view());
            need_frame = true;
        }
        if (!need_frame && queue.empty()) {
            std::optional<double> timeout;
            if (auto d = subscriptions.next_deadline()) {
                // A deadline already past, say by 5 ms, would give -0.005; the clamp makes it 0.
                // Without a deadline the timeout stays empty and only an event ends the wait, such
                // as the empty one the pool's callback posts.
                timeout = std::max(0.0, std::chrono::duration<double>(*d - Clock::now()).count());
            }
            window->wait(timeout);
        } else {
            window->wait(0.0);
        }
        for (ui::Event& e : window->take_events()) queue.push_back(std::move(e));

        std::vector<ui::AnyMessage> messages = runtime.take_finished();
        for (ui::AnyMessage& m : subscriptions.fire_due(Clock::now())) messages.push_back(std::move(m));

        if (!queue.empty() || need_frame) {
            // Takes only the first `n` events: with 5 queued and `n` = 3, two stay for the next
            // turn, which then polls rather than sleeps. `batch` views the queue's own storage, so
            // the queue must not change before the erase below, and `r.statuses[i]` belongs to
            // `queue[i]`.
            const std::size_t n = ui::backend::events_for_next_frame(queue);
            const std::span<const ui::Event> batch(queue.data(), n);
            const auto now = Clock::now();
            const float dt = std::chrono::duration<float>(now - last_frame).count();
            last_frame = now;
            ui::backend::FrameResult r = window->draw(ui, batch, theme, dt, /*only_if_changed=*/true);
            if (r.drawn) window->present();
            for (std::size_t i = 0; i < n; ++i) {
                if (const auto* k = std::get_if<ui::event::KeyPressed>(&queue[i])) {
                    for (ui::AnyMessage& m : subscriptions.on_key(*k, r.statuses[i])) messages.push_back(std::move(m));
                }
            }
            for (ui::AnyMessage& m : r.messages) messages.push_back(std::move(m));
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
            need_frame = r.redraw;
        }

        if (!messages.empty()) {
            // The last request wins: if two messages ask for focus, the second gets it, once the
            // view is rebuilt for the whole batch.
            std::optional<std::string> focus;
            for (ui::AnyMessage& m : messages) {
                Task t = app.update(std::move(m));
                if (std::optional<std::string> id = t.take_focus()) focus = std::move(id);
                runtime.run(std::move(t));
            }
            ui.rebuild(app.view());
            if (focus) ui.focus(*focus);
            subscriptions.update(app.subscription(), Clock::now());
            theme = app.theme();
            if (std::string t = app.title(); t != title) {
                title = t;
                window->set_title(title);
            }
            window->set_scale(app.scale_factor());
            need_frame = true;
        }
    }
    outcome.frames = window->frames_drawn();
    app.closing();
    if (runtime.busy()) {
        // A job still waits on the network: leave now rather than keep a closed window's process
        // alive until its time-out. The settings were written by `closing`.
        std::fflush(nullptr);
        // Runs no destructors and flushes no streams, hence `closing` and the flush before it; the
        // caller never receives the outcome.
        std::_Exit(0);
    }
    return outcome;
}

}  // namespace

RunOutcome run(Application& app, Task first, const Settings& settings, const WindowSettings& ws) {
    try {
        return run_window(app, std::move(first), settings, ws);
    } catch (const ThreadStartError& e) {
        // Also mid-session: the settings changed since the last write land before the run ends.
        app.closing();
        // Unwinding has already destroyed the window and any pool, and the frame count is 0 even
        // if frames were drawn.
        return {false, e.what(), 0};
    }
}

}  // namespace melvora::app
