/*
 * Assembles the shared layout and small controls of the board screens. A caller fills a
 * BoardScreen with ready-made elements and board_screen moves them into one column, so the struct
 * is used up by the call. When there is no board to show, board_missing takes the place of the
 * whole layout.
 */
#include "views/blocks/screen_parts.hpp"

#include "theme/styles.hpp"
#include "views/blocks/time_board.hpp"
#include "views/chrome/master_list.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"

namespace melvora::views {

// The order of the tests decides the text: no network chosen comes first, then a read still
// running. What remains, a chosen network with nothing loading, is reported as a failed read.
ui::Element board_missing(const app::App& app, std::string_view icon, std::string_view title,
                          std::string_view choose_network, const theme::UiPalette& p) {
    if (!app.selected_network) return empty_state(icon, title, choose_network, p);
    if (app.loading()) return empty_state(icon, title, "Chargement en cours…", p);
    return empty_state(icon, title, "Le chargement a échoué : appuyez sur F5 pour réessayer.", p);
}

ui::Element board_screen(BoardScreen s, const theme::UiPalette& p) {
    using ui::Fill;
    ui::Column col = ui::column(std::move(s.key_figures),
                                ui::container(ui::column(std::move(s.regimes), std::move(s.tools)).spacing(6).width(Fill))
                                    .width(Fill)
                                    .padding({8, 12, 8, 12})
                                    .style(theme::raised_card_style(p)))
                         .spacing(10)
                         .padding(14)
                         .width(Fill)
                         .height(Fill);
    for (ui::Element& card : s.cards) col.push(std::move(card));
    ui::Row board_row = ui::row(ui::container(std::move(s.board)).width(Fill).height(Fill).padding(1).style(theme::raised_card_style(p)))
                            .spacing(4)
                            .width(Fill)
                            .height(Fill);
    // Divider and panel come together or not at all; the board fills the remaining width.
    if (s.panel) {
        board_row.push(panel_divider(s.panel_id, true, p));
        board_row.push(std::move(*s.panel));
    }
    col.push(std::move(board_row));
    return col;
}

ui::Element text_button(std::string label, float size, std::optional<app::Message> m, ui::Button::StyleFn style,
                        ui::Color fg, ui::Padding pad) {
    // Label and button use the same answer, so a button without a message also gets the label of a
    // disabled one.
    const bool pressable = m.has_value();
    return ui::button(press_label(std::move(label), size, fg, pressable)).on_press_maybe(std::move(m)).padding(pad).style(std::move(style));
}

ui::Element zoom_buttons(app::Message out, app::Message in, app::Message all, const theme::UiPalette& p) {
    return ui::row(text_button("\u2212", 12, std::move(out), theme::secondary_button_style(p), p.text, {4, 7, 4, 7}),
                   text_button("+", 12, std::move(in), theme::secondary_button_style(p), p.text, {4, 7, 4, 7}),
                   text_button("Tout", 10, std::move(all), theme::secondary_button_style(p), p.text, {5, 7, 5, 7}))
        .spacing(6)
        .align_y(ui::Alignment::Center);
}

// The text is always white, so the background goes through trip_colour, which darkens pale colours
// in the light theme.
ui::Element line_badge(const std::string& line, const std::optional<std::string>& color, const theme::UiPalette& p) {
    const ui::Color bg = trip_colour(color, p);
    return ui::container(block_text(line, 10, ui::Color{1, 1, 1, 1})).padding({2, 6, 2, 6}).style(theme::pill_style(bg, ui::Color{1, 1, 1, 1}));
}

}  // namespace melvora::views
