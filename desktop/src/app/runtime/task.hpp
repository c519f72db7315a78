#pragma once

#include "ui/core/message.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace melvora::app {

/// The queue a job waits in, which decides the threads that run it (see `ThreadPoolRuntime`):
/// - network (the default): blocking HTTP calls; a pool sized for waiting, not for the cores, so
///   a few long polls held by the server never hold back a screen load;
/// - cpu: work that keeps a core busy (decoding a large reply, building a scene, files); one
///   thread per core;
/// - tile: base-map tile downloads; threads of their own, at most a few at a time per host, so
///   a slow tile host neither starves the screen loads nor is flooded.
struct JobQueue {
    enum class Kind : std::uint8_t { Network, Cpu, Tile };
    Kind kind = Kind::Network;
    std::string host;  ///< Tile: the host the tile comes from (the per-host cap counts by it)

    [[nodiscard]] static JobQueue network() { return {}; }
    [[nodiscard]] static JobQueue cpu() { return {Kind::Cpu, {}}; }
    [[nodiscard]] static JobQueue tile(std::string host) { return {Kind::Tile, std::move(host)}; }
    /// A tile from this address: its host (and port), lower-cased; "http://a.tile.example:8080/1/2/3"
    /// -> "a.tile.example:8080".
    [[nodiscard]] static JobQueue tile_from_url(std::string_view url) {
        if (auto p = url.find("://"); p != std::string_view::npos) url.remove_prefix(p + 3);
        url = url.substr(0, url.find_first_of("/?#"));
        if (auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
        std::string host(url);
        for (char& c : host)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return tile(std::move(host));
    }
    friend bool operator==(const JobQueue&, const JobQueue&) = default;
};

/// Follow-up work returned by an update: nothing, jobs whose results come back as messages,
/// detached jobs, a keyboard focus request, or the end of the program.
class Task {
public:
    struct Item {
        enum class Kind : std::uint8_t { Job, Detached, Exit, Focus };
        Kind kind = Kind::Job;
        std::function<ui::AnyMessage()> job;
        std::function<void()> detached;
        JobQueue queue;     ///< where the job runs: the network queue unless marked otherwise
        std::string focus;  ///< Focus: the id of the widget to focus
    };

    Task() = default;
    [[nodiscard]] static Task none() { return {}; }
    /// `f()` runs on the pool and returns exactly one message. It waits in the network queue: the
    /// common case of a job that makes an HTTP call; mark other work with `on`.
    template <typename F>
    [[nodiscard]] static Task perform(F f) {
        Task t;
        t.items_.push_back({Item::Kind::Job, [f = std::move(f)]() mutable { return ui::to_any_message(f); }, {}, {}, {}});
        return t;
    }
    /// `perform` on the CPU queue.
    template <typename F>
    [[nodiscard]] static Task perform_cpu(F f) {
        return perform(std::move(f)).on(JobQueue::cpu());
    }
    /// `perform` on the tile queue of `host` (see `JobQueue::tile_from_url`).
    template <typename F>
    [[nodiscard]] static Task perform_tile(std::string host, F f) {
        return perform(std::move(f)).on(JobQueue::tile(std::move(host)));
    }
    /// A message delivered as if a job had returned it at once.
    template <typename M>
    [[nodiscard]] static Task done(M m) {
        return perform([m = std::move(m)]() { return m; }).on(JobQueue::cpu());
    }
    /// `f()` runs on the pool; nothing comes back. The network queue unless marked with `on`.
    template <typename F>
    [[nodiscard]] static Task detached(F f) {
        Task t;
        t.items_.push_back({Item::Kind::Detached, {}, std::function<void()>(std::move(f)), {}, {}});
        return t;
    }
    [[nodiscard]] static Task exit() {
        Task t;
        t.items_.push_back({Item::Kind::Exit, {}, {}, {}, {}});
        return t;
    }
    /// Gives the keyboard focus to the widget with this id once the view is rebuilt after the
    /// update (`ui::UserInterface::focus`: a field, or the first field of a container with the
    /// id); the last request of an update wins, and one naming nothing in the view does nothing.
    [[nodiscard]] static Task focus(std::string id) {
        Task t;
        t.items_.push_back({Item::Kind::Focus, {}, {}, {}, std::move(id)});
        return t;
    }
    /// For a "Nouveau …" button that opened an empty form: its first field takes the focus. The
    /// form's view gives its outer container (or column) the id `form_id`.
    [[nodiscard]] static Task focus_form(std::string form_id) { return focus(std::move(form_id)); }
    [[nodiscard]] static Task batch(std::vector<Task> tasks) {
        Task t;
        for (Task& x : tasks) {
            for (Item& i : x.items_) t.items_.push_back(std::move(i));
        }
        return t;
    }

    /// The same task with every job (detached ones included) in `queue`:
    /// `job("task_build_scene", f).on(JobQueue::cpu())`.
    [[nodiscard]] Task on(JobQueue queue) && {
        for (Item& i : items_)
            if (i.kind == Item::Kind::Job || i.kind == Item::Kind::Detached) i.queue = queue;
        return std::move(*this);
    }
    /// Takes the focus requests out (the run loop applies them; runtimes ignore them); the last
    /// one when there are several.
    [[nodiscard]] std::optional<std::string> take_focus() {
        std::optional<std::string> last;
        std::erase_if(items_, [&](Item& i) {
            if (i.kind != Item::Kind::Focus) return false;
            last = std::move(i.focus);
            return true;
        });
        return last;
    }
    /// The id the task asks to focus, if any (the last request).
    [[nodiscard]] std::optional<std::string> focus_request() const {
        std::optional<std::string> last;
        for (const Item& i : items_)
            if (i.kind == Item::Kind::Focus) last = i.focus;
        return last;
    }

    [[nodiscard]] bool is_none() const { return items_.empty(); }
    [[nodiscard]] std::size_t size() const { return items_.size(); }
    [[nodiscard]] std::vector<Item>& items() { return items_; }
    [[nodiscard]] const std::vector<Item>& items() const { return items_; }

private:
    std::vector<Item> items_;
};

}  // namespace melvora::app
