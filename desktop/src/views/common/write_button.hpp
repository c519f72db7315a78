#pragma once
/// Buttons of writes. Every button that starts a write names the write's operation key (the one
/// its update arm passes to `App::within`): while that write is in flight the button keeps its
/// label, is drawn disabled and publishes nothing, so a second press sends nothing.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
#include "app/state/app.hpp"
#include "ui/ui.hpp"

namespace melvora::views {


/// Whether the button of a write waits: its write is in flight, or waits for its record.
template <app::KeyedRequest M>
[[nodiscard]] bool write_held(const app::App& app, const M& m) {
    return app.writing(m.op()) || app.write_waits(m.op());
}

/// `m` unless its write (`m.op()`) is in flight or waits.
template <app::KeyedRequest M>
[[nodiscard]] std::optional<app::Message> write_press(const app::App& app, M m) {
    if (write_held(app, m)) return std::nullopt;
    return app::Message{std::move(m)};
}

/// For a write asked for first: the confirmation `ask` (which leads to `request`) unless the
/// request's write is in flight, so the button waits like any other.
template <app::KeyedRequest M>
[[nodiscard]] std::optional<app::Message> confirm_press(const app::App& app, const M& request, app::Message ask) {
    if (write_held(app, request)) return std::nullopt;
    return ask;
}
/// The same with the confirmation built around the request: `ask(Message{request})`.
template <app::KeyedRequest M, class Ask>
    requires std::invocable<Ask, app::Message>
[[nodiscard]] std::optional<app::Message> confirm_press(const app::App& app, M request, Ask ask) {
    if (write_held(app, request)) return std::nullopt;
    return app::Message{ask(app::Message{std::move(request)})};
}

/// A button's label in the blocks' text recipe: in `color` while the button can be pressed, else in
/// the button style's disabled text colour, so a waiting button reads as waiting.
[[nodiscard]] ui::Text press_label(std::string content, float size, ui::Color color, bool pressable);


/// A button around `content` that publishes `m` unless its write (`m.op()`) is in flight.
template <app::KeyedRequest M>
[[nodiscard]] ui::Button write_button(const app::App& app, ui::Element content, M m) {
    return ui::button(std::move(content)).on_press_maybe(write_press(app, std::move(m)));
}

}  // namespace melvora::views
