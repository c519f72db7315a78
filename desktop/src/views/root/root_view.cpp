#include "views/root/root_view.hpp"

#include "ui/ui.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"
#include "views/login/login_view.hpp"
#include "views/screens/screen_content.hpp"
#include "theme/styles.hpp"
#include "theme/theme.hpp"

namespace melvora::views {

using namespace melvora::ui;
using namespace melvora::app;

namespace {

Element sidebar_entry(const App& app, Screen s, const theme::UiPalette& p) {
    const bool current = app.screen == s;
    const Color fg = current ? p.accent : p.text_muted;
    Row content = row(icon(screen_icon_name(s), 15, fg)).spacing(10).align_y(Alignment::Center);
    if (!app.sidebar_collapsed) content.push(text(std::string(screen_title(s))).size(13).color(fg));
    return button(std::move(content.width(Fill))).width(Fill).padding(Padding(7, 10)).style(theme::ghost_button_style(p)).on_press(Message{Navigate{s}});
}

Element title_bar(const App& app, const theme::UiPalette& p) {
    Row bar = row(column(text(std::string(screen_title(app.screen))).size(17).color(p.text),
                         text(std::string(screen_subtitle(app.screen))).size(11).color(p.text_muted))
                      .spacing(2),
                  space(Fill, Shrink))
                  .spacing(10)
                  .padding(Padding(10, 16))
                  .align_y(Alignment::Center);
    bar.push(button(icon("refresh", 14, app.loading ? p.accent : p.text_muted)).on_press(Message{ReloadScreen{}}));
    if (app.user) bar.push(text(app.user->displayName).size(12).color(p.text_muted));
    bar.push(button(text("Déconnexion").size(12)).on_press(Message{Logout{}}));
    return bar;
}

Element toasts(const App& app, const theme::UiPalette& p) {
    Column col = column().spacing(8);
    for (const Toast& t : app.toasts) {
        const Color c = t.kind == ToastKind::Error     ? p.danger
                        : t.kind == ToastKind::Warning ? p.warning
                        : t.kind == ToastKind::Success ? p.accent
                                                       : p.info;
        col.push(button(text(t.text).size(12).color(c)).on_press(Message{DismissToast{t.id}}));
    }
    return container(std::move(col)).width(Fill).height(Fill).align_x(Alignment::End).align_y(Alignment::End).padding(16);
}

Element confirmation(const PendingConfirmation& c, const theme::UiPalette& p) {
    return container(container(column(text(c.title).size(16).color(p.text), text(c.body).size(13).color(p.text_muted),
                                      row(button(text("Annuler")).on_press(Message{ConfirmCancelled{}}),
                                          button(text(c.confirm_label).color(c.danger ? p.danger : p.accent))
                                              .on_press(Message{ConfirmAccepted{}}))
                                          .spacing(8))
                                   .spacing(12))
                         .padding(20)
                         .max_width(440))
        .center();
}

}  // namespace

Element sidebar(const App& app, const theme::UiPalette& p) {
    Column col = column().spacing(2).padding(Padding(12, 8)).width(Fill).height(Fill);
    col.push(row(brand_logo(22, p.accent, p.on_accent)).spacing(8));
    std::optional<int> group;
    for (Screen s : all_screens()) {
        const auto g = screen_group(s);
        if (!g) continue;
        if (group && *g != *group) col.push(space(Fixed(1), Fixed(10)));
        group = g;
        col.push(sidebar_entry(app, s, p));
    }
    col.push(space(Shrink, Fill));
    col.push(sidebar_entry(app, Screen::Settings, p));
    const float width = app.sidebar_collapsed ? 64.0f : app.settings.sidebarWidth;
    return container(std::move(col)).width(Fixed(width)).height(Fill);
}

Element root_view(const App& app) {
    const theme::UiPalette p = theme::ui_palette(app.light_theme);
    Stack layers = stack();
    layers.push(app.user ? Element(row(app.focus_mode ? Element(space(Fixed(0), Fill)) : sidebar(app, p),
                                                column(title_bar(app, p),
                                                       container(screen_content(app, p)).width(Fill).height(Fill))
                                                    .width(Fill)
                                                    .height(Fill))
                                                .width(Fill)
                                                .height(Fill))
                                  : login_view(app, p));
    layers.width(Fill).height(Fill);
    if (!app.toasts.empty()) layers.push(toasts(app, p));
    if (app.pending_confirmation) layers.push_modal(confirmation(*app.pending_confirmation, p));
    return layers;
}

}  // namespace melvora::views

namespace melvora::app {

ui::Element App::view() const { return views::root_view(*this); }
ui::Theme App::theme() const { return theme::toolkit_theme(theme::build_theme(light_theme)); }

}  // namespace melvora::app
