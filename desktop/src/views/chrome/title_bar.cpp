/*
 * Lays out the bar above a screen: the title with its way back on the left, the controls on the
 * right. title_bar collects the controls in one vector whose order is also their priority, the
 * network context and date first, and hands it to a fold row that moves what does not fit into a
 * menu. The position of the network picker and the number of controls to keep are indices into
 * that vector, so they are taken while it is being filled. Presses only send messages.
 */
#include "views/chrome/title_bar.hpp"
#include "app/message/appearance.hpp"
#include "app/message/navigation.hpp"
#include "app/message/session.hpp"

#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace melvora::views {

using namespace melvora::ui;
using app::Message;
using app::Screen;

namespace {

constexpr float kTitleRoom = 210;  // a long screen title with the back button
constexpr float kPickerLeast = 90;  // the network picker cut short: a few letters, "…" and its arrow

Element icon_button(std::string_view name, float size, Color c, Padding padding, button_types::StyleFn style,
                    Message m) {
    return button(icon(name, size, c)).padding(padding).style(std::move(style)).on_press(std::move(m));
}

// The result points into app.networks and holds while that vector is unchanged. It is null without
// a selection, and also when the selected id is no longer in the list.
const NetworkSummaryDto* selected_summary(const app::App& app) {
    if (!app.selected_network) return nullptr;
    const auto it = std::find_if(app.networks.begin(), app.networks.end(),
                                 [&](const NetworkSummaryDto& n) { return n.id == *app.selected_network; });
    return it == app.networks.end() ? nullptr : &*it;
}

Element left_part(const app::App& app, const theme::UiPalette& p, bool compact) {
    Row left = row().spacing(8).align_y(Alignment::Center);
    // In focus mode the title is preceded by a way out of it; the same toggle on the right may
    // have folded into the menu.
    if (app.focus_mode) {
        left.push(button(row(icon("minimize", 13, p.accent), sized_text("Menu", 11, p.accent))
                             .spacing(5)
                             .align_y(Alignment::Center))
                      .padding(Padding(5, 9))
                      .style(theme::secondary_button_style(p))
                      .on_press(Message{app::ToggleFocusMode{}}));
    }
    // Without history there is nowhere to go back to, so the button is left out rather than
    // disabled.
    if (!app.screen_history.empty()) {
        left.push(icon_button("chevron-left", 14, p.text_muted, Padding(6, 8), theme::secondary_button_style(p),
                              Message{app::NavigateBack{}}));
    }
    Column names = column().spacing(1);
    names.push(sized_text(std::string(app::screen_title(app.screen)), 15, p.text));
    if (compact) {
        // An empty spacer stands in for the subtitle, so the column has two children in both
        // modes.
        names.push(space(Shrink, Fixed(0)));
    } else {
        names.push(sized_text(std::string(app::screen_subtitle(app.screen)), 11, p.text_faint));
    }
    left.push(std::move(names));
    return left;
}

/// Pushes the draft marks and the network picker; the picker's position, none without one.
std::optional<std::size_t> push_network_context(std::vector<Element>& r, const app::App& app, const theme::UiPalette& p) {
    // Returning here leaves `r` untouched, so the draft marks are missing along with the picker.
    if (!shows_network_context(app.screen) || app.networks.empty()) return std::nullopt;
    const NetworkSummaryDto* current = selected_summary(app);
    // The draft marks go before the picker and shift its index: it is 2 for a draft and 0
    // otherwise when `r` starts empty.
    if (current && current->isVariant) {
        r.push_back(pill("BROUILLON", p.violet_soft, p.violet));
        r.push_back(button(ui::text("← Prod.").size(11))
                   .padding(Padding(5, 9))
                   .style(theme::secondary_button_style(p))
                   .on_press(Message{app::OpenReferenceNetwork{}}));
    }
    std::vector<app::NetworkChoice> choices;
    choices.reserve(app.networks.size());
    // Stays empty when selected_summary found nothing; the picker then shows its placeholder.
    std::optional<app::NetworkChoice> selected;
    for (const NetworkSummaryDto& n : app.networks) {
        choices.push_back({network_choice_label(n), n.id});
        // The comparison is by address, so `n` must stay a reference into app.networks; a copy
        // would never equal `current`.
        if (current == &n) selected = choices.back();
    }
    const std::string full = selected ? selected->label : std::string("Choisir un réseau…");
    Element picker = pick_list_of(
                         std::move(choices), selected, [](const app::NetworkChoice& c) { return c.label; },
                         [](const app::NetworkChoice& c) { return Message{app::NetworkPicked{c}}; })
                         .placeholder("Choisir un réseau…")
                         .id("network-picker")
                         .text_size(12)
                         .padding(Padding(5, 10))
                         .style(theme::pick_list_style(p));
    // A name cut short to leave room for the working day is read whole in the tooltip.
    r.push_back(tooltip(std::move(picker), sized_text(full, 11, p.text), tooltip_types::Position::Bottom)
                    .padding(Padding(4, 8))
                    .style(theme::raised_card_style(p)));
    // The caller uses this index to let the picker shrink, so later controls may be appended to
    // `r` but not inserted before it.
    return r.size() - 1;
}

// The date between the arrows is itself a button that returns to today.
Element date_navigator(const app::App& app, const theme::UiPalette& p) {
    return container(row(icon_button("chevron-left", 13, p.text, Padding(4, 7), theme::ghost_button_style(p),
                                     Message{app::PreviousDay{}}),
                         button(ui::text(melvora::text::format_date_short_fr(app.selected_date)).size(12))
                             .padding(Padding(4, 8))
                             .style(theme::ghost_button_style(p))
                             .on_press(Message{app::Today{}}),
                         icon_button("chevron-right", 13, p.text, Padding(4, 7), theme::ghost_button_style(p),
                                     Message{app::NextDay{}}))
                         .spacing(2)
                         .align_y(Alignment::Center))
        .padding(Padding(2, 4))
        .style(theme::inset_panel_style(p));
}

// The percentage doubles as the reset button, in the same way as the date in date_navigator.
Element zoom_group(const app::App& app, const theme::UiPalette& p) {
    auto zoom_button = [&](Text label, Padding padding, Message m) {
        return button(std::move(label)).padding(padding).style(theme::ghost_button_style(p)).on_press(std::move(m));
    };
    return container(row(zoom_button(ui::text("\u2212").size(12), Padding(3, 6), Message{app::ZoomOut{}}),
                         zoom_button(sized_text(zoom_percent_text(app.settings.uiScale), 11, p.text_muted), Padding(3, 5),
                                     Message{app::ZoomReset{}}),
                         zoom_button(ui::text("+").size(12), Padding(3, 6), Message{app::ZoomIn{}}))
                         .spacing(1)
                         .align_y(Alignment::Center))
        .padding(Padding(1, 3))
        .style(theme::inset_panel_style(p));
}

}  // namespace

// A draft named "Centre" with 12 lines and 340 stops reads "Brouillon · Centre (12 l. · 340
// arr.)"; without the variant flag the prefix is dropped.
std::string network_choice_label(const NetworkSummaryDto& n) {
    std::string label = n.isVariant ? "Brouillon · " : "";
    label += n.name;
    label += " (" + std::to_string(n.lineCount) + " l. · " + std::to_string(n.stopCount) + " arr.)";
    return label;
}

// Rounding absorbs the float's error: 1.1f is slightly above 1.1 and still gives "110%". The
// finite test has to come before the cast, since converting NaN or infinity to an integer is
// undefined; both give "0%".
std::string zoom_percent_text(float ui_scale) {
    const double pct = std::round(static_cast<double>(ui_scale) * 100.0);
    if (!std::isfinite(pct)) return "0%";
    return std::to_string(static_cast<long long>(pct)) + "%";
}

// This set and that of shows_date_navigator overlap without being equal: Graph, VehicleBlocks and
// DriverDuties show both controls, NetworkMap the network alone and DayPlanning the date alone. A
// new screen falls to the default and shows neither until it is listed.
bool shows_network_context(Screen s) {
    switch (s) {
        case Screen::NetworkMap:
        case Screen::Graph:
        case Screen::VehicleBlocks:
        case Screen::DriverDuties:
        case Screen::Rosters:
        case Screen::AgentServices: return true;
        default: return false;
    }
}

bool shows_date_navigator(Screen s) {
    switch (s) {
        case Screen::ControlStation:
        case Screen::DayPlanning:
        case Screen::Graph:
        case Screen::VehicleBlocks:
        case Screen::DriverDuties: return true;
        default: return false;
    }
}

Element title_bar(const app::App& app, const theme::UiPalette& p) {
    const bool compact = app.settings.compactMode;
    std::vector<Element> right;
    // Has to run while `right` is still empty, so that the network context leads the row and is
    // counted in `kept`.
    const std::optional<std::size_t> picker = push_network_context(right, app, p);
    if (shows_date_navigator(app.screen)) right.push_back(date_navigator(app, p));
    // The network and the working day never fold: the other controls go first, then the network's
    // name is cut.
    const std::size_t kept = right.size();
    if (app.update_offer) {
        right.push_back(button(row(icon("download", 12, p.accent), sized_text("v" + app.update_offer->version, 11, p.accent))
                              .spacing(4)
                              .align_y(Alignment::Center))
                       .padding(Padding(4, 8))
                       .style(theme::secondary_button_style(p))
                       .on_press(Message{app::ShowUpdateDialog{}}));
    }
    // One person alone gets no mark; three give "3 en ligne".
    if (app.live_people.size() > 1) {
        right.push_back(pill(std::to_string(app.live_people.size()) + " en ligne", p.accent_soft, p.accent));
    }
    // From here on, order decides who folds first: the zoom group outlasts the icons after it, and
    // the user's name at the end goes first.
    right.push_back(zoom_group(app, p));
    // Makes a new style for each button, because icon_button takes its style by value and consumes
    // it.
    const auto ghost = [&] { return theme::ghost_button_style(p); };
    right.push_back(icon_button(app.focus_mode ? "minimize" : "maximize", 14, app.focus_mode ? p.accent : p.text_muted, 6,
                           ghost(), Message{app::ToggleFocusMode{}}));
    right.push_back(icon_button("keyboard", 14, p.text_muted, 6, ghost(), Message{app::ToggleShortcutHelp{}}));
    // The accent colour marks a load in progress; the button keeps its message meanwhile.
    right.push_back(icon_button("refresh", 14, app.loading() ? p.accent : p.text_muted, 6, ghost(),
                           Message{app::ReloadScreen{}}));
    // The icon shows the theme a press leads to, not the current one: a sun while the palette is
    // dark.
    right.push_back(icon_button(p.is_dark ? "sun" : "moon", 14, p.text_muted, 6, ghost(), Message{app::ToggleTheme{}}));
    if (app.user) right.push_back(pill(app.user->displayName, p.surface_muted, p.text_muted));

    // The controls that do not fit go, last first, into the menu of a "…" button; the screen's
    // name keeps at least the room of a long title.
    FoldRow controls = fold_row(std::move(right), sized_text("…", 14, p.text_muted))
                           .spacing(6)
                           .keep(kept)
                           .leave(kTitleRoom)
                           .button_padding(Padding(4, 9))
                           .button_style(theme::ghost_button_style(p))
                           .menu_style(theme::raised_card_style(p));
    // Without a picker there is no item to cut. With one, its width may shrink to kPickerLeast
    // once folding the other controls is not enough.
    if (picker) controls.narrow(*picker, kPickerLeast);
    // The left part fills the width the controls do not use, which pushes them to the right edge.
    // Compact mode tightens the bar's padding as well as dropping the subtitle.
    return container(row(container(left_part(app, p, compact)).width(Fill), std::move(controls))
                         .spacing(8)
                         .align_y(Alignment::Center)
                         .width(Fill))
        .width(Fill)
        .padding(compact ? Padding(5, 12) : Padding(8, 16))
        .style(theme::bar_style(p, p.surface_alt));
}

}  // namespace melvora::views
