/*
 * Stateless builders for the pieces the settings tabs share. Each one takes finished elements or
 * plain values, moves them into a new element tree and returns it; what a press or a keystroke
 * does is decided by the message or callback the caller hands in.
 */
#include "views/settings/settings_parts.hpp"

#include "theme/styles.hpp"
#include "views/chrome/master_list.hpp"
#include "views/common/blocks.hpp"

namespace melvora::views {

ui::Element settings_field(std::string_view caption, std::string_view placeholder, std::string_view value,
                           std::function<app::Message(std::string)> on_input, const theme::UiPalette& p, bool secure) {
    return ui::column(field_label(caption, p), text_field(placeholder, value)
                                                   .size(13)
                                                   .padding(ui::Padding(8, 10))
                                                   .secure(secure)
                                                   .style(theme::text_input_style(p))
                                                   .on_input(std::move(on_input)))
        .spacing(4)
        .width(ui::Fill);
}

ui::Element settings_list_row(ui::Element first, ui::Element second, std::optional<ui::Element> end, bool selected,
                              app::Message on_press, const theme::UiPalette& p) {
    ui::Row content = ui::row(ui::column(std::move(first), std::move(second)).spacing(3).width(ui::Fill))
                          .spacing(8)
                          .align_y(ui::Alignment::Center)
                          .width(ui::Fill);
    // Pushed after the text column, so it lands at the right edge: the column's Fill width takes
    // the space that is left. Without `end` the texts have the whole row.
    if (end) content.push(std::move(*end));
    return ui::button(std::move(content))
        .padding(ui::Padding(10, 12))
        .width(ui::Fill)
        .style(theme::list_row_style(p, selected))
        .on_press(std::move(on_press));
}

ui::Element settings_master_detail(const app::App& app, ui::Element list, ui::Element form, const theme::UiPalette& p) {
    // The split ratio and the open flag come from the same two settings the workshop tabs read, so
    // all these lists keep one common width and folded state.
    return master_list_row(app.settings.masterListRatio, app.settings.masterListOpen, std::move(list), std::move(form), p);
}

}  // namespace melvora::views
