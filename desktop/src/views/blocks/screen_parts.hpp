#pragma once
/// Small pieces both screens draw: text buttons, the board's zoom buttons, a line badge.

#include <optional>
#include <string>

#include "app/message/message.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

/// A button with one text; disabled without a message.
[[nodiscard]] ui::Element text_button(std::string label, float size, std::optional<app::Message> m,
                                      ui::Button::StyleFn style, ui::Color fg, ui::Padding pad = {5, 10, 5, 10});
/// "−", "+" and "Tout".
[[nodiscard]] ui::Element zoom_buttons(app::Message out, app::Message in, app::Message all, const theme::UiPalette& p);
/// The line's short name in white on its colour, adjusted for the theme.
[[nodiscard]] ui::Element line_badge(const std::string& line, const std::optional<std::string>& color,
                                     const theme::UiPalette& p);

}  // namespace melvora::views
