/*
 * Builds the list side of a record screen and turns presses into app messages. A caller wraps its
 * content in master_list_header and hands the result, with the detail, to master_list_row, which
 * sets both around panel_divider or, when folded, keeps the detail beside a narrow rail. Nothing
 * is stored here: ratio, open flag and search text come in as arguments, and changes go out as
 * messages.
 */
#include "views/chrome/master_list.hpp"
#include "app/message/appearance.hpp"
#include "app/message/rosters.hpp"

#include "theme/styles.hpp"
#include "views/chrome/panel_splitter.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace melvora::views {

using namespace melvora::ui;
using ui::text;  // not the namespace melvora::text
using app::Message;
using app::PanelId;

// Whole percents let master_list_row give list and detail portions that add up to 100. A ratio of
// 0.1 gives 22, 0.425 gives 43 and 0.9 gives 68, so the detail keeps between 32 and 78.
int master_list_percent(float ratio) {
    const double share = std::clamp(static_cast<double>(ratio), 0.22, 0.68);
    // The float ratio is widened first so that 0.425 stays a half and rounds up.
    return static_cast<int>(std::lround(share * 100));
}

namespace {

// What the search field and the fold chevron keep beside the "new" button.
constexpr float kMasterListSearchKeeps = 190;

// Returns a vector because fold_row takes its foldable items that way; with one item, the button
// is either in the row or in the menu.
std::vector<Element> master_list_new_button(const Message& new_message, std::string_view new_label, const theme::UiPalette& p) {
    std::vector<Element> items;
    items.push_back(button(row(icon("plus", 13, p.on_accent), text(std::string(new_label)).size(11).color(p.on_accent))
                               .spacing(5)
                               .align_y(Alignment::Center))
                        .padding(Padding(7, 11))
                        .style(theme::primary_button_style(p))
                        .on_press(new_message));
    return items;
}

}  // namespace

// The field shows `search` as given. An edit is sent as ListSearchChanged, and the caller has to
// pass the new text back on the next build.
Element master_list_header(std::string_view placeholder, std::string_view search, Message new_message,
                           std::string_view new_label, Element content, const theme::UiPalette& p) {
    Row header =
        row(text_field(placeholder, search)
                .size(12)
                .padding(Padding(7, 10))
                .style(theme::text_input_style(p))
                .on_input([](std::string t) { return Message{app::ListSearchChanged{std::move(t)}}; }),
            // A narrow list keeps room for the search: the "new" button goes into the "+" menu.
            fold_row(master_list_new_button(new_message, new_label, p), icon("plus", 13, p.on_accent))
                .leave(kMasterListSearchKeeps)
                .button_padding(Padding(8, 11))
                .button_style(theme::primary_button_style(p))
                .menu_style(theme::raised_card_style(p)),
            button(icon("chevron-left", 13, p.text_muted))
                .padding(7)
                .style(theme::ghost_button_style(p))
                .on_press(Message{app::TogglePanel{PanelId::MasterList}}))
            .spacing(6)
            .align_y(Alignment::Center)
            .width(Fill);
    Column inner = column().spacing(10).width(Fill).height(Fill);
    inner.push(std::move(header));
    // The right padding of 12 leaves a strip for the scrollbar. The key is made from the
    // placeholder, so two lists with the same placeholder would have the same key.
    inner.push(ui::scrollable(ui::container(std::move(content)).padding({0, 12, 2, 0}).width(Fill),
                              Scrollable::Direction::Vertical)
                   .scrollbar({6, 1, 5})
                   .width(Fill)
                   .height(Fill)
                   .style(theme::scrollbar_style(p))
                   // Each list keeps its scroll by its own name, wherever it stands.
                   .key("master-list:" + std::string(placeholder)));
    return container(std::move(inner)).width(Fill).height(Fill).padding(14).style(theme::raised_card_style(p));
}

// When folded, `list` and `ratio` go unused; the old share comes back on reopening if the caller
// passes the same ratio.
Element master_list_row(float ratio, bool open, Element list, Element detail, const theme::UiPalette& p) {
    if (open) {
        const int percent = master_list_percent(ratio);
        // The portions divide what the 8 px divider and the two 4 px gaps leave: at 1016 px and 43
        // percent the list gets 430 px and the detail 570.
        return row(container(std::move(list)).width(FillPortion(percent)).height(Fill),
                   panel_divider(PanelId::MasterList, false, p),
                   container(std::move(detail)).width(FillPortion(100 - percent)).height(Fill))
            .spacing(4)
            .width(Fill)
            .height(Fill);
    }
    Element rail = container(button(icon("chevron-right", 14, p.accent))
                                 .padding(Padding(10, 6))
                                 .style(theme::secondary_button_style(p))
                                 .on_press(Message{app::TogglePanel{PanelId::MasterList}}))
                       .padding(Padding(8, 4))
                       .style(theme::raised_card_style(p));
    return row(std::move(rail), container(std::move(detail)).width(Fill).height(Fill))
        .spacing(8)
        .width(Fill)
        .height(Fill);
}

// The callbacks outlive this call, so they capture `panel` by value. No clock is set, which leaves
// the splitter on its steady clock.
Element panel_divider(PanelId panel, bool reversed, const theme::UiPalette& p) {
    PanelSplitter s;
    s.width = Fixed(8);
    s.palette = p;
    s.reversed = reversed;
    s.on_resize = [panel](float delta) { return AnyMessage(Message{app::PanelResized{delta, panel}}); };
    s.on_resize_end = [panel] { return AnyMessage(Message{app::PanelResizeEnded{panel}}); };
    s.on_reset = [panel] { return AnyMessage(Message{app::PanelReset{panel}}); };
    return panel_splitter_element(std::move(s));
}

Element stepper(PanelId panel, std::optional<Message> close, const theme::UiPalette& p) {
    auto step = [&](std::string label, float size, Padding padding, Message m) {
        return button(text(std::move(label)).size(size).color(p.text_muted))
            .padding(padding)
            .style(theme::ghost_button_style(p))
            .on_press(std::move(m));
    };
    // The step buttons send PanelResizeEnded alone, with a signed step of 44 in its second field;
    // the divider leaves that field at its default, having reported its moves through
    // PanelResized.
    Row r = row(step("\u2212", 11, Padding(3, 6), Message{app::PanelResizeEnded{panel, -44.0f}}),
                step("+", 11, Padding(3, 6), Message{app::PanelResizeEnded{panel, 44.0f}}),
                step("\u21BA", 10, Padding(3, 5), Message{app::PanelReset{panel}}))
                .spacing(2)
                .align_y(Alignment::Center);
    if (close) {
        r.push(button(icon("x", 12, p.text_muted))
                   .padding(Padding(4, 5))
                   .style(theme::ghost_button_style(p))
                   .on_press(std::move(*close)));
    }
    return r;
}

}  // namespace melvora::views
