/*
 * Builds the small styled widgets shared by the day planning tabs: buttons, panels, text inputs
 * and pick lists. Each function takes its content and the palette or a ready style, and returns a
 * new element without keeping any state. The delete button is layered on the plain one and puts a
 * confirmation between the click and the deletion.
 */
#include "views/day_planning/day_tabs.hpp"

#include "app/message/confirmation.hpp"
#include "app/message/results.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"

namespace melvora::views {

ui::Element tab_button(std::string label, float size, std::optional<app::Message> m, ui::Button::StyleFn style,
                       ui::Color fg, ui::Padding pad) {
    return ui::button(block_text(std::move(label), size, fg)).on_press_maybe(std::move(m)).padding(pad).style(std::move(style));
}

// `del` is not sent by the click: it travels inside the AskConfirm message.
ui::Element delete_button(std::string question, std::string detail, std::optional<app::Message> del, const UiPalette& p,
                          ui::Padding pad, std::string label) {
    // Stays empty when `del` is, so a caller that withholds the deletion gets a button without a
    // message rather than a question leading nowhere.
    std::optional<app::Message> ask;
    if (del) ask = app::Message{app::AskConfirm{app::confirm_delete(std::move(question), std::move(detail), std::move(*del))}};
    return tab_button(std::move(label), 11, std::move(ask), theme::danger_button_style(p), p.danger, pad);
}

ui::Row form_title(std::string title, std::optional<ui::Element> delete_button, const UiPalette& p) {
    // The title fills the row, which keeps the optional button at the right edge.
    ui::Row row = ui::row(block_text(std::move(title), 15, p.text).width(ui::Fill)).width(ui::Fill).align_y(ui::Alignment::Center);
    // Here the name is the parameter, which hides the function delete_button.
    if (delete_button) row.push(std::move(*delete_button));
    return row;
}

ui::Container tab_panel(ui::Element content, const UiPalette& p, ui::Padding pad) {
    return ui::container(std::move(content)).width(ui::Fill).padding(pad).style(theme::raised_card_style(p));
}

ui::Container tab_card(ui::Element content, const UiPalette& p, ui::Padding pad) {
    return ui::container(std::move(content)).width(ui::Fill).padding(pad).style(theme::inset_panel_style(p));
}

ui::TextInput tab_input(std::string_view placeholder, std::string_view value, float size, ui::Padding pad,
                        const UiPalette& p) {
    return text_field(placeholder, value).size(size).padding(pad).style(theme::text_input_style(p));
}

ui::PickList tab_pick(std::vector<std::string> labels, std::optional<std::size_t> selected,
                      std::function<app::Message(std::size_t)> on_pick, float size, ui::Padding pad, const UiPalette& p) {
    // The callback is moved into the closure because the list outlives this call; the closure also
    // converts app::Message to the toolkit's message type.
    return ui::PickList(std::move(labels), selected,
                        [on_pick = std::move(on_pick)](std::size_t i) -> ui::AnyMessage { return on_pick(i); })
        .text_size(size)
        .padding(pad)
        .style(theme::pick_list_style(p));
}

}  // namespace melvora::views
