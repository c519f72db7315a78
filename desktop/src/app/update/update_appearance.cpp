// Appearance and layout: theme, sidebar, focus mode, shortcut help, zoom, compact mode, panels.
#include <algorithm>

#include "app/state/app.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

Task update_appearance(App& app, AppearanceMessage m) {
    return std::visit(
        Arms{
            [&](ToggleTheme&) {
                app.light_theme = !app.light_theme;
                app.settings.theme = app.light_theme ? "light" : "dark";
                app.save_settings();
                return Task::none();
            },
            [&](ToggleSidebar&) {
                app.sidebar_collapsed = !app.sidebar_collapsed;
                app.settings.sidebarCollapsed = app.sidebar_collapsed;
                app.save_settings();
                return Task::none();
            },
            [&](ToggleFocusMode&) {
                app.focus_mode = !app.focus_mode;
                return Task::none();
            },
            [&](ToggleShortcutHelp&) {
                app.shortcut_help_open = !app.shortcut_help_open;
                return Task::none();
            },
            [&](SetUiScale& x) {
                app.settings.uiScale = std::clamp(x.scale, 0.75f, 1.5f);
                app.save_settings();
                return Task::none();
            },
            [&](ToggleCompactMode&) {
                app.settings.compactMode = !app.settings.compactMode;
                app.save_settings();
                return Task::none();
            },
            no_arm,
        },
        m);
}

}  // namespace melvora::app
