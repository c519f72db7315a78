#pragma once
/// What both board screens share: their layout, text buttons, the board's zoom buttons, a line badge.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
#include "app/state/app.hpp"
#include "app/message/shell_types.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"
#include "views/common/write_button.hpp"

namespace melvora::views {

/// A board screen: key figures, the card of regime actions and tools, the cards below it, then
/// the time board beside the selected record's panel.
struct BoardScreen {
    ui::Element key_figures;
    ui::Element regimes;
    ui::Element tools;
    std::vector<ui::Element> cards;
    ui::Element board;
    app::PanelId panel_id;
    /// The selected record's panel, beside the board behind its divider.
    std::optional<ui::Element> panel;
};
[[nodiscard]] ui::Element board_screen(BoardScreen s, const theme::UiPalette& p);

/// What a network's board screen shows while it holds no board: the network to choose, the read
/// on its way, or the read that failed.
[[nodiscard]] ui::Element board_missing(const app::App& app, std::string_view icon, std::string_view title,
                                        std::string_view choose_network, const theme::UiPalette& p);

/// A button with one text; disabled without a message.
[[nodiscard]] ui::Element text_button(std::string label, float size, std::optional<app::Message> m,
                                      ui::Button::StyleFn style, ui::Color fg, ui::Padding pad = {5, 10, 5, 10});
/// "−", "+" and "Tout".
[[nodiscard]] ui::Element zoom_buttons(app::Message out, app::Message in, app::Message all, const theme::UiPalette& p);
/// The line's short name in white on its colour, adjusted for the theme.
[[nodiscard]] ui::Element line_badge(const std::string& line, const std::optional<std::string>& color,
                                     const theme::UiPalette& p);

}  // namespace melvora::views
