#pragma once

#include "app/runtime/subscription.hpp"
#include "app/runtime/task.hpp"
#include "ui/core/style.hpp"
#include "ui/core/widget.hpp"

#include <optional>
#include <string>

namespace melvora::app {

/// What the run loop drives, with the application's message type erased.
class Application {
public:
    virtual ~Application() = default;
    [[nodiscard]] virtual Task update(ui::AnyMessage message) = 0;
    [[nodiscard]] virtual ui::Element view() = 0;
    [[nodiscard]] virtual std::string title() = 0;
    [[nodiscard]] virtual ui::Theme theme() = 0;
    [[nodiscard]] virtual float scale_factor() = 0;
    [[nodiscard]] virtual Subscription subscription() = 0;
    /// The event loop has ended; the last chance to clean up before the process ends.
    virtual void closing() {}
    /// The window asks to close: a message to update instead (a confirmation), the window staying.
    [[nodiscard]] virtual std::optional<ui::AnyMessage> hold_close() { return std::nullopt; }
};

/// Adapts a state record with `update(Message) -> Task`, `view() const`, `title() const`,
/// `theme() const`, `scale_factor() const` and `subscription() const`. A message of another type
/// than `Message` is a programming error and is dropped.
template <typename State, typename Message>
class ApplicationOf final : public Application {
public:
    explicit ApplicationOf(State& state) : state_(state) {}
    Task update(ui::AnyMessage message) override {
        if (Message* m = message.get_if<Message>()) return state_.update(std::move(*m));
        return Task::none();
    }
    ui::Element view() override { return state_.view(); }
    std::string title() override { return state_.title(); }
    ui::Theme theme() override { return state_.theme(); }
    float scale_factor() override { return state_.scale_factor(); }
    Subscription subscription() override { return state_.subscription(); }
    void closing() override {
        if constexpr (requires { state_.closing(); }) state_.closing();
    }
    std::optional<ui::AnyMessage> hold_close() override {
        if constexpr (requires { state_.hold_close(); }) {
            if (auto m = state_.hold_close()) return ui::AnyMessage(std::move(*m));
        }
        return std::nullopt;
    }

private:
    State& state_;
};

}  // namespace melvora::app
