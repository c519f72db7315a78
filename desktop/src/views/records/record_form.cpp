/*
 * Builds the shared pieces of the record screens: captioned fields, list rows, the form card, its
 * buttons, and the frame that puts a list beside a form. The builders keep no state; they take
 * values and messages and return elements styled from the palette. An optional message doubles as
 * the enabled state: a button given none is drawn but cannot be pressed. The text helpers at the
 * end serve the list filters and the comparison of stored codes.
 */
#include "views/records/record_form.hpp"

#include "app/runtime/focus.hpp"

#include <utility>

#include "app/message/appearance.hpp"
#include "app/state/records_state.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/chrome/master_list.hpp"
#include "views/chrome/palette_match.hpp"
#include "views/common/blocks.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

// The input shows the `value` passed in, so a keystroke lasts only if the message from `on_input`
// updates the state that `value` is read from.
Element captioned_input(std::string_view caption, std::string_view placeholder, std::string_view value,
                        std::function<Message(std::string)> on_input, const theme::UiPalette& p) {
    return column(field_label(caption, p),
                  text_field(placeholder, value)
                      .size(13)
                      .padding(Padding(8, 10))
                      .style(theme::text_input_style(p))
                      .on_input(std::move(on_input)))
        .spacing(4)
        .width(Fill);
}

// With no `selected` the placeholder is shown in its place. The callback receives the option's
// text, so a caller that stores ids or codes must map the text back itself.
Element captioned_pick(std::string_view caption, std::vector<std::string> options, std::optional<std::string> selected,
                       std::function<Message(std::string)> on_select, const theme::UiPalette& p, std::string placeholder) {
    return column(ui::text(std::string(caption)).size(11).color(p.text_muted),
                  ui::pick_list(std::move(options), selected, std::move(on_select))
                      .placeholder(std::move(placeholder))
                      .text_size(12)
                      .padding(Padding(7, 9))
                      .style(theme::pick_list_style(p))
                      .width(Fill))
        .spacing(4)
        .width(Fill);
}

Element record_row(const RecordRow& rr, bool selected, Message on_press, const theme::UiPalette& p) {
    // Title and detail go under one another when the list is too narrow for both; whatever their
    // length, the title keeps to one line and the others to two, cut with "…".
    std::vector<Element> first;
    // Number and title share an inner row so that they wrap as one block; pushed separately, the
    // title could drop to a line below its number.
    if (!rr.lead.empty())
        first.push_back(row(ui::text(rr.lead).size(12).color(p.accent), ui::text(rr.title).size(13).color(p.text).one_line())
                            .spacing(rr.lead_gap)
                            .align_y(Alignment::Center));
    else
        first.push_back(ui::text(rr.title).size(13).color(p.text).one_line());
    Element detail = ui::text(rr.detail).size(11).color(rr.detail_color.value_or(p.text_muted)).max_lines(2);
    // The container takes the remaining width and pushes the detail to the right edge. Without
    // `detail_at_end` an empty detail is left out, so it adds no gap or line.
    if (rr.detail_at_end)
        first.push_back(container(std::move(detail)).width(Fill).align_x(Alignment::End));
    else if (!rr.detail.empty())
        first.push_back(std::move(detail));
    Column left = column(wrap_row(std::move(first)).spacing(8).line_spacing(3).align_y(Alignment::Center),
                         ui::text(rr.second).size(11).color(p.text_muted).max_lines(2))
                      .spacing(3)
                      .width(Fill);
    // The pill stands beside both lines, centred; where the lines need the row's whole width it
    // goes under them, at the end.
    std::vector<Element> parts;
    // The text column goes first and the pill second, so that the pill is the part that moves down
    // when the row wraps.
    parts.push_back(std::move(left));
    if (!rr.pill.empty()) parts.push_back(pill(rr.pill, rr.pill_background, rr.pill_text));
    return button(wrap_row(std::move(parts))
                      .spacing(8)
                      .line_spacing(6)
                      .align_y(Alignment::Center)
                      .wrapped_align_x(Alignment::End))
        .padding(Padding(10, 12))
        .width(Fill)
        .style(theme::list_row_style(p, selected))
        .on_press(std::move(on_press));
}

Element record_rows(std::vector<Element> rows) {
    Column c = column().spacing(6).width(Fill);
    for (auto& r : rows) c.push(std::move(r));
    return c;
}

Element form_card(std::string_view title, std::optional<Message> on_delete, std::vector<Element> body,
                  const theme::UiPalette& p) {
    // The empty list stands for no extra actions, and the five arguments select the other
    // overload, where the card is actually built.
    return form_card(title, {}, std::move(on_delete), std::move(body), p);
}

Element form_card(std::string_view title, std::vector<Element> actions, std::optional<Message> on_delete,
                  std::vector<Element> body, const theme::UiPalette& p) {
    // The flexible space after the title takes up the free width, so whatever is pushed next lines
    // up at the right edge, with the delete button last.
    Row head = row(ui::text(std::string(title)).size(16).color(p.text), horizontal_space())
                   .spacing(6)
                   .align_y(Alignment::Center)
                   .width(Fill);
    for (auto& a : actions) head.push(std::move(a));
    if (on_delete) {
        head.push(button(ui::text("Supprimer").size(11))
                      .padding(Padding(6, 10))
                      .style(theme::danger_button_style(p))
                      .on_press(std::move(*on_delete)));
    }
    // The title line is the first item of the scrolled column, so it scrolls away with the fields.
    // The id sits on the container outside the scroll area, and each card built here carries the
    // same one, which suits a screen showing a single form.
    Column c = column(std::move(head)).spacing(12).width(Fill);
    for (auto& b : body) c.push(std::move(b));
    return container(scrollable_column(std::move(c), p).width(Fill).height(Fill))
        .id(std::string(app::focus_ids::kRecordForm))
        .padding(18)
        .width(Fill)
        .height(Fill)
        .style(theme::raised_card_style(p));
}

Element save_button(std::string_view label, std::optional<Message> on_save, const theme::UiPalette& p) {
    // Read before `on_save` is moved into the button. A missing message therefore changes the
    // caption and disables the button together, so the two cannot disagree.
    const bool busy = !on_save;
    return button(ui::text(busy ? std::string("Enregistrement…") : std::string(label)).size(13))
        .padding(Padding(9, 16))
        .style(theme::primary_button_style(p))
        .on_press_maybe(std::move(on_save));
}

Element save_button(std::string_view label, Message on_save, bool busy, const theme::UiPalette& p) {
    // While busy the message is dropped, since the other overload takes its absence as the sign of
    // a save in flight.
    return save_button(label, busy ? std::nullopt : std::optional<Message>(std::move(on_save)), p);
}

// Unlike the save button, this one keeps its caption when disabled.
Element secondary_button(std::string_view label, std::optional<Message> on_press, const theme::UiPalette& p) {
    return button(ui::text(std::string(label)).size(12))
        .padding(Padding(8, 14))
        .style(theme::secondary_button_style(p))
        .on_press_maybe(std::move(on_press));
}

Element master_detail(const app::App& app, Element list, Element form, const theme::UiPalette& p) {
    // The list's share of the width and whether it is open come from the settings, so screens
    // framed here share one layout.
    return container(master_list_row(app.settings.masterListRatio, app.settings.masterListOpen, std::move(list),
                                     std::move(form), p))
        .padding(14)
        .width(Fill)
        .height(Fill);
}

// Callers compute this once per list and pass it to `matches` for each record.
std::string search_needle(const app::App& app) { return palette_needle(app.list_search); }

// Only `text` is lower-cased here, so the needle must already come from `search_needle`; a raw
// "Lyon" would not be found in "lyon". The arguments are the other way round in `palette_matches`.
bool matches(std::string_view needle, std::string_view text) { return palette_matches(unicode_lower(text), needle); }

// Meant for stored codes, not for names: "draft" equals "Draft", but "É" and "é" differ, because
// bytes outside A to Z are compared as they are. The length test comes first and keeps the loop
// inside both texts.
bool same_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string date_or_dash(const std::optional<Date>& d) { return d ? text::format_date_dmy(*d) : std::string("—"); }

}  // namespace melvora::views
