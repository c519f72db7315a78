/*
 * Builds small interface elements from plain values and a palette, keeping no state between calls.
 * Captions, titles, pills, buttons and cards take their text from one shared recipe, block_text,
 * so a change to it shows in all of them. The scrolling wrappers put the content in a padded
 * container first, which leaves room beside or below it for the bar. They return a concrete
 * ui::Scrollable rather than an Element, so a caller can still override the size set here.
 */
#include "views/common/blocks.hpp"

#include "theme/styles.hpp"
#include "views/common/icons.hpp"

namespace melvora::views {

using ui::Alignment;
using ui::Fill;
using ui::Shrink;

ui::Text sized_text(std::string content, float size, ui::Color color) {
    return ui::text(std::move(content)).size(size).color(color);
}

// The Shrink sizes are defaults: the result is still a ui::Text, so a caller can chain another
// width, as table cells do to get fixed columns.
ui::Text block_text(std::string content, float size, ui::Color color) {
    return ui::text(std::move(content))
        .size(size)
        .line_height(1.3f)
        .color(color)
        .width(Shrink)
        .height(Shrink)
        .align_x(Alignment::Start);
}

ui::Element field_label(std::string_view text, const UiPalette& p) {
    return block_text(std::string(text), 11, p.text_muted);
}

ui::Element section_title(std::string_view title, std::optional<std::string_view> subtitle, const UiPalette& p) {
    ui::Column col = ui::column(block_text(std::string(title), 15, p.text)).spacing(2);
    // A subtitle that is present but empty still adds a second text block; only std::nullopt
    // leaves it out.
    if (subtitle) col.push(block_text(std::string(*subtitle), 12, p.text_muted));
    return col;
}

ui::Element pill(std::string text, ui::Color background, ui::Color foreground) {
    return ui::container(block_text(std::move(text), 11, foreground))
        .padding({3, 9, 3, 9})
        .width(Shrink)
        .height(Shrink)
        .style(theme::pill_style(background, foreground));
}

ui::Element info_row(std::string_view label, std::string value, ui::Color value_color, const UiPalette& p) {
    // The space between the two texts takes the free width and pushes the value to the end, which
    // works only because the row itself fills its parent.
    return ui::row(block_text(std::string(label), 12, p.text_muted), ui::horizontal_space(),
                   block_text(std::move(value), 12, value_color))
        .spacing(0)
        .width(Fill)
        .align_y(Alignment::Center);
}

ui::Element action_button(std::string_view icon_name, std::string_view label, ui::AnyMessage message, bool primary,
                          const UiPalette& p) {
    // Icon and label share this colour, which must stay readable on the background picked by the
    // same `primary` flag below.
    const ui::Color fg = primary ? p.on_accent : p.text;
    return ui::button(ui::row(icon(icon_name, 14, fg), block_text(std::string(label), 12, fg))
                          .spacing(6)
                          .align_y(Alignment::Center))
        .on_press(std::move(message))
        .padding({7, 12, 7, 12})
        .style(primary ? theme::primary_button_style(p) : theme::secondary_button_style(p));
}

ui::Element table_header_row(const std::vector<HeaderColumn>& columns, const UiPalette& p) {
    ui::Row r = ui::row().spacing(10).width(Fill).align_y(Alignment::Center);
    for (const HeaderColumn& c : columns) {
        // Each title sits in a container of the column's width, so a short title still holds its
        // full column. Rows meant to line up need the same widths, the spacing of 10 and the left
        // padding of 12.
        r.push(ui::container(block_text(c.title, 11, p.text_faint)).padding(0).width(c.width).height(Shrink));
    }
    return ui::container(std::move(r)).width(Fill).padding({8, 24, 8, 12}).style(theme::inset_panel_style(p));
}

ui::Element empty_state(std::string_view icon_name, std::string_view title, std::string_view message,
                        const UiPalette& p) {
    // The icon gets its own inset tile, stacked above the title and message; the outer container
    // then centres the whole stack both ways.
    ui::Element tile = ui::container(icon(icon_name, 26, p.text_faint)).padding(12).style(theme::inset_panel_style(p));
    return ui::container(ui::column(std::move(tile), block_text(std::string(title), 15, p.text),
                                    block_text(std::string(message), 12, p.text_muted))
                             .spacing(8)
                             .align_x(Alignment::Center))
        .width(Fill)
        .height(Fill)
        .align_x(Alignment::Center)
        .align_y(Alignment::Center)
        .padding(32);
}

ui::Element kpi_card(std::string_view label, std::string value, std::string hint, ui::Color accent,
                     std::string_view icon_name, const UiPalette& p) {
    // The badge background is the accent itself at 14% opacity, so one colour argument sets both
    // the icon and its tint.
    ui::Element badge =
        ui::container(icon(icon_name, 15, accent)).padding(6).style(theme::pill_style(accent.with_alpha(0.14f), accent));
    // The badge keeps its size; a label longer than the card wraps beside it.
    ui::Row header = ui::row(ui::container(block_text(std::string(label), 12, p.text_muted)).width(Fill), std::move(badge))
                         .spacing(4)
                         .width(Fill)
                         .align_y(Alignment::Center);
    return ui::container(ui::column(std::move(header), block_text(std::move(value), 26, p.text),
                                    block_text(std::move(hint), 11, p.text_faint))
                             .spacing(6)
                             .width(Fill))
        .width(Fill)
        .padding(16)
        .style(theme::raised_card_style(p));
}

namespace {
// Keeps a filling length as Fill and turns every other one into Shrink, so a wrapper grows only
// when its content asked to.
ui::Length follow(ui::Length l) { return l.is_fill() ? Fill : Shrink; }
}  // namespace

ui::Scrollable scrollable_row(ui::Row content, const UiPalette& p) {
    // Both lengths must be read before `content` is moved into the container below.
    const ui::Length w = follow(content.width());
    const ui::Length h = follow(content.height());
    return ui::scrollable(ui::container(std::move(content)).padding({0, 2, 9, 0}).width(w).height(h),
                          ui::Scrollable::Direction::Horizontal)
        .scrollbar({5, 1, 4})
        .width(w)
        .height(h)
        .edge_cues(true)
        .style(theme::scrollbar_style(p));
}

// The side padding is zero, so `min_width` goes entirely to the content: with 900 in a room 700
// wide, 200 stay hidden until scrolled to. The height is Fill, so the parent has to supply a
// height.
ui::Scrollable wide_table(ui::Element content, float min_width, const UiPalette& p) {
    // The area fills its room, so the content is laid out at the room's width when it is wider.
    return ui::scrollable(ui::container(std::move(content)).padding({0, 0, 9, 0}).width(ui::Fixed(min_width)).height(Fill),
                          ui::Scrollable::Direction::Horizontal)
        .scrollbar({5, 1, 4})
        .width(Fill)
        .height(Fill)
        .edge_cues(true)
        .style(theme::scrollbar_style(p));
}

ui::Scrollable tab_row(ui::Row tabs, std::size_t selected, const UiPalette& p) {
    return scrollable_row(std::move(tabs), p).follow(selected);
}

// The right padding of 12 keeps the content clear of the vertical bar. Height is Shrink by
// default, so a caller that wants a fixed viewport sets the height on the result.
ui::Scrollable scrollable_column(ui::Element content, const UiPalette& p) {
    return ui::scrollable(ui::container(std::move(content)).padding({0, 12, 2, 0}).width(Fill),
                          ui::Scrollable::Direction::Vertical)
        .scrollbar({6, 1, 5})
        .width(Fill)
        .height(Shrink)
        .style(theme::scrollbar_style(p));
}

// Only the shape is set here; the colours come from the style the caller adds, and so does any
// input handler.
ui::TextInput text_field(std::string_view placeholder, std::string_view value) {
    return ui::text_input(std::string(placeholder), std::string(value)).padding(5).line_height(1.3f).width(Fill);
}

}  // namespace melvora::views
