/*
 * Assembles the whole window from the application state: the login screen without a user,
 * otherwise a sidebar beside a column of title bar, banners, content and pending writes. Toasts
 * and dialogs are then stacked over that frame, so their push order is their depth. The collapsed
 * flag, focus mode and current screen decide what the sidebar shows and which slots stay empty.
 * The tree only describes the interface; presses send messages, and the next call reads the state
 * they led to.
 */
#include "views/root/root_view.hpp"
#include "app/message/appearance.hpp"
#include "app/message/navigation.hpp"

#include "theme/styles.hpp"
#include "theme/theme.hpp"
#include "ui/ui.hpp"
#include "updater/update_file.hpp"
#include "views/chrome/banners.hpp"
#include "views/chrome/waiting_line.hpp"
#include "views/chrome/command_palette.hpp"
#include "views/chrome/master_list.hpp"
#include "views/chrome/overlays.hpp"
#include "views/chrome/title_bar.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"
#include "views/graph/graph_screen.hpp"
#include "views/login/login_view.hpp"
#include "views/screens/screen_content.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace melvora::views {

using namespace melvora::ui;
using namespace melvora::app;

namespace {

// The collapsed width lies outside the 175 to 360 range on purpose: `sidebar_width` returns it
// before applying the limits.
constexpr float kCollapsedWidth = 66;
constexpr float kMinWidth = 175;
constexpr float kMaxWidth = 360;

// Heading `i` belongs to screen group `i + 1`, so the order must follow the numbers returned by
// `screen_group`. The array's size also sets how many groups the sidebar goes through.
constexpr std::array<std::string_view, 4> kGroupHeadings{"EXPLOITATION", "OFFRE & RÉSEAU", "COMMERCIAL & SOCIAL",
                                                         "PARC & ATELIER"};

Text sized(std::string s, float size, Color c) { return ui::text(std::move(s)).size(size).color(c); }

Element conflict_badge(std::size_t count, const theme::UiPalette& p) {
    return container(sized(std::to_string(count), 11, p.danger))
        .padding(Padding(3, 9))
        .style(theme::pill_style(p.danger_soft, p.danger));
}

// Common shell of the screen and settings entries: it marks the entry as active by comparing `s`
// with the current screen and sends `Navigate` on press, even for the screen already shown.
Element entry_button(const App& app, Screen s, Element content, Padding padding, const theme::UiPalette& p) {
    return button(std::move(content))
        .width(Fill)
        .padding(padding)
        .style(theme::nav_item_style(p, app.screen == s))
        .on_press(Message{Navigate{s}});
}

Element screen_entry(const App& app, Screen s, const theme::UiPalette& p) {
    const bool current = app.screen == s;
    Svg glyph = icon(screen_icon_name(s), 15, current ? p.accent : p.text_muted);
    // Collapsed entries return here with a centred icon, so neither the title nor the conflict
    // badge is built for them.
    if (app.sidebar_collapsed) {
        return entry_button(app, s, container(std::move(glyph)).width(Fill).align_x(Alignment::Center), Padding(9, 6), p);
    }
    Row content = row(std::move(glyph), ui::text(std::string(screen_title(s))).size(12))
                      .spacing(9)
                      .align_y(Alignment::Center)
                      .width(Fill);
    // The badge needs a loaded day plan with at least one conflict; a count of zero shows nothing
    // rather than "0". The flexible space before it pushes it to the right edge.
    if (s == Screen::DayPlanning && app.day_plan) {
        if (const std::size_t n = app.day_plan->conflicts.size(); n > 0) {
            content.push(horizontal_space());
            content.push(conflict_badge(n, p));
        }
    }
    return entry_button(app, s, std::move(content), Padding(7, 10), p);
}

Element settings_entry(const App& app, const theme::UiPalette& p) {
    const bool current = app.screen == Screen::Settings;
    Row content = row(icon("settings", 15, current ? p.accent : p.text_muted)).spacing(9).align_y(Alignment::Center);
    if (!app.sidebar_collapsed) content.push(ui::text("Paramètres").size(12));
    // Both branches are converted to `Element` because the conditional operator needs one common
    // type. Only the chosen branch runs, so `content` is moved once.
    Element inner = app.sidebar_collapsed ? Element(container(std::move(content)).width(Fill).align_x(Alignment::Center))
                                          : Element(std::move(content));
    return column(entry_button(app, Screen::Settings, std::move(inner), Padding(7, 10), p)).spacing(4).width(Fill);
}

Element sidebar_header(const App& app, const theme::UiPalette& p) {
    // When collapsed there is no room for the chevron, so the logo itself becomes the button that
    // expands the sidebar again.
    if (app.sidebar_collapsed) {
        return button(brand_logo(30, p.accent, p.on_accent))
            .padding(6)
            .style(theme::ghost_button_style(p))
            .on_press(Message{ToggleSidebar{}});
    }
    return row(brand_logo(30, p.accent, p.on_accent),
               column(sized("Melvora", 15, p.text), sized(app.operator_name.value_or("Exploitation"), 10, p.text_faint))
                   .width(Fill),
               button(icon("chevron-left", 14, p.text_faint))
                   .padding(5)
                   .style(theme::ghost_button_style(p))
                   .on_press(Message{ToggleSidebar{}}))
        .spacing(10)
        .align_y(Alignment::Center)
        .width(Fill);
}

// Both forms open the command palette; the collapsed one keeps just the icon, without the prompt
// or the shortcut hint.
Element search_button(const App& app, const theme::UiPalette& p) {
    if (app.sidebar_collapsed) {
        return button(container(icon("search", 16, p.text_muted)).width(Fill).align_x(Alignment::Center))
            .width(Fill)
            .padding(10)
            .style(theme::secondary_button_style(p))
            .on_press(Message{OpenCommandPalette{}});
    }
    return button(row(icon("search", 13, p.text_faint), sized("Chercher…", 12, p.text_faint), horizontal_space(),
                      ui::text("Ctrl+K").size(10))
                      .spacing(8)
                      .align_y(Alignment::Center)
                      .width(Fill))
        .width(Fill)
        .padding(Padding(7, 10))
        .style(theme::secondary_button_style(p))
        .on_press(Message{OpenCommandPalette{}});
}

// The part, or an empty space in its slot.
Element slot(std::optional<Element> part) { return part ? std::move(*part) : Element(space()); }

}  // namespace

// Limits are applied on reading, and the saved setting is left as it is: 120 gives 175, 240 stays
// 240 and 500 gives 360.
float sidebar_width(const App& app) {
    if (app.sidebar_collapsed) return kCollapsedWidth;
    const float w = app.settings.sidebarWidth;
    if (!(w >= kMinWidth)) return kMinWidth;  // a value that is not a number too
    return std::min(w, kMaxWidth);
}

Element sidebar_view(const App& app, const theme::UiPalette& p) {
    Column groups = column().spacing(4).width(Fill);
    // Position of the current screen among the children of `groups`, headings included, as
    // `show_from_start` needs it. It stays empty when the current screen has no entry in the list.
    std::optional<std::size_t> current;
    for (int g = 1; g <= static_cast<int>(kGroupHeadings.size()); ++g) {
        if (!app.sidebar_collapsed) {
            groups.push(container(sized(std::string(kGroupHeadings[static_cast<std::size_t>(g - 1)]), 10, p.text_faint))
                            .padding(8));
        }
        // Each group scans all the screens and keeps its own, in the order of `all_screens`. A
        // screen whose group is outside 1 to 4 gets no entry from this loop.
        for (Screen s : all_screens()) {
            if (screen_group(s) != g) continue;
            // The size is taken before the push, so it equals the index the entry is about to
            // receive. With the sidebar expanded, the first heading is child 0 and the first entry
            // child 1; collapsed, that entry is child 0.
            if (s == app.screen) current = groups.size();
            groups.push(screen_entry(app, s, p));
        }
    }
    Column col = column().spacing(10).padding(12).width(Fill).height(Fill);
    col.push(sidebar_header(app, p));
    col.push(search_button(app, p));
    // The entries scroll the least from the top that shows the current one (the settings, below
    // the list: the top), whatever was shown before: set again when the screen or the room
    // changes, the wheel scrolls freely in between.
    col.push(scrollable_column(std::move(groups), p).show_from_start(current.value_or(0)).width(Fill).height(Fill));
    col.push(settings_entry(app, p));
    return container(std::move(col)).width(Fixed(sidebar_width(app))).height(Fill).style(theme::bar_style(p, p.surface));
}

Element root_view(const App& app) {
    const theme::UiPalette p = theme::ui_palette(app.light_theme);
    // Returns before the shell is built, so without a user there are no toasts, palette or dialogs
    // either.
    if (!app.user) return login_screen_view(app, p);

    // Chosen once and passed to both the banners and the update dialog, so that the two agree on
    // the file. It stays empty when there is no offer.
    std::optional<UpdateFileDto> package;
    if (app.update_offer) package = updater::pick_update_file(app.update_offer->files);

    // Every part of the shell keeps its slot when it shows nothing (an empty space), so that the
    // content stands at the same place in the tree whatever comes and goes around it and keeps
    // its state: its fields, scrolls and drags.
    Column main = column().width(Fill).height(Fill);
    main.push(title_bar(app, p));
    main.push(slot(banner_column(app, p, package)));
    main.push(container(screen_content(app, p)).width(Fill).height(Fill));
    // Below the content: the writes waiting for their record.
    main.push(slot(waiting_line(app, p)));

    Row frame = row().width(Fill).height(Fill);
    frame.push(app.focus_mode ? Element(space()) : sidebar_view(app, p));
    // The resize handle disappears along with the sidebar, and also when it is collapsed, since
    // its width is then fixed. An empty space holds the slot in both cases.
    frame.push(app.focus_mode || app.sidebar_collapsed ? Element(space()) : panel_divider(PanelId::Sidebar, false, p));
    frame.push(std::move(main));

    Stack layers = stack(container(std::move(frame)).width(Fill).height(Fill).style(theme::page_style(p)));
    layers.width(Fill).height(Fill);
    // The graph's side panel keeps its stop times in view and in reach under the toasts.
    const bool graph_panel = app.screen == app::Screen::Graph && app.settings.graphRightOpen;
    // The day's conflicts bar, at the foot of the board, stays in view and in reach above them.
    const bool conflicts_bar = app.screen == app::Screen::DayPlanning && app.day_planning_tab == app::DayPlanningTab::Board &&
                               app.day_plan && !app.day_plan->conflicts.empty();
    // The two offsets keep the toasts clear of the graph's side panel, with a margin of 14, and of
    // the conflicts bar. They depend on different screens, so at most one is non-zero.
    if (!app.toasts.empty())
        layers.push(toast_stack(app, p, graph_panel ? graph_panel_width(app.settings.graphRightWidth) + 14 : 0,
                                conflicts_bar ? kConflictsBarRoom : 0));
    // Later layers lie above earlier ones: the confirmation comes last so that it covers whatever
    // else is open. Each condition is separate, so several of these can be stacked at once.
    if (app.palette_open) layers.push_modal(command_palette_view(app, p));
    if (app.shortcut_help_open) layers.push_modal(shortcut_help(p));
    if (update_dialog_visible(app)) layers.push_modal(update_dialog(app, p, package));
    if (app.pending_confirmation) layers.push_modal(confirmation_dialog(*app.pending_confirmation, p));
    return layers;
}

}  // namespace melvora::views

namespace melvora::app {

ui::Element App::view() const { return views::root_view(*this); }
// Derived from the same `light_theme` flag as the palette in `root_view`, so the toolkit's own
// theme and the colours used by the views switch together.
ui::Theme App::theme() const { return theme::toolkit_theme(theme::build_theme(light_theme)); }

}  // namespace melvora::app
