// Navigation, back history, reload, toasts, command palette, key presses, working day and month,
// network choice.
#include "app/state/app.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

namespace {

Task navigate(App& app, Screen s) {
    if (s != app.screen) {
        app.screen_history.push_back(app.screen);
        if (app.screen_history.size() > 20) app.screen_history.erase(app.screen_history.begin());
    }
    app.screen = s;
    app.palette_open = false;
    return app.reload_screen();
}

Task move_day(App& app, std::int64_t days) {
    if (auto d = add_days(app.selected_date, days)) app.selected_date = *d;
    return app.reload_screen();
}

Task move_month(App& app, int delta) {
    std::int32_t y = app.period_year;
    std::int32_t m = static_cast<std::int32_t>(app.period_month) + delta;
    if (m < 1) { m = 12; --y; }
    if (m > 12) { m = 1; ++y; }
    app.period_year = y;
    app.period_month = static_cast<std::uint32_t>(m);
    return app.reload_screen();
}

Task select_network(App& app, const Uuid& id) {
    if (app.selected_network != id) {
        app.network_map.reset();
        app.lines.clear();
        app.graph_line.reset();
        app.line_graph.reset();
        app.block_board.reset();
        app.duty_board.reset();
    }
    app.selected_network = id;
    if (app.api) app.api->set_network(id);
    app.settings.lastNetworks[app.settings.server + app.settings.username] = id;
    app.save_settings();
    return app.reload_screen();
}

Task key_pressed(App& app, const KeyPressed& k) {
    if (k.key == ui::Key::Escape) {
        if (app.pending_confirmation) app.pending_confirmation.reset();
        else if (app.palette_open) app.palette_open = false;
        else if (app.shortcut_help_open) app.shortcut_help_open = false;
        else if (app.update_dialog_open && !app.update_is_blocking()) app.update_dialog_open = false;
        return Task::none();
    }
    if (k.key == ui::Key::F1) {
        app.shortcut_help_open = !app.shortcut_help_open;
        return Task::none();
    }
    if (k.key == ui::Key::F5) return app.reload_screen();
    if (k.modifiers.control && k.key == ui::Key::Character && k.text_key == "k") {
        app.palette_open = true;
        app.palette_query.clear();
    }
    return Task::none();
}

}  // namespace

Task update_navigation(App& app, NavigationMessage m) {
    return std::visit(
        Arms{
            [&](Navigate& x) { return navigate(app, x.screen); },
            [&](NavigateBack&) {
                if (app.screen_history.empty()) return Task::none();
                app.screen = app.screen_history.back();
                app.screen_history.pop_back();
                return app.reload_screen();
            },
            [&](ReloadScreen&) { return app.reload_screen(); },
            [&](DismissToast& x) {
                std::erase_if(app.toasts, [&](const Toast& t) { return t.id == x.id; });
                return Task::none();
            },
            [&](OpenCommandPalette&) {
                app.palette_open = true;
                app.palette_query.clear();
                return Task::none();
            },
            [&](CloseCommandPalette&) {
                app.palette_open = false;
                return Task::none();
            },
            [&](PaletteQueryChanged& x) {
                app.palette_query = std::move(x.text);
                return Task::none();
            },
            [&](KeyPressed& x) { return key_pressed(app, x); },
            [&](PreviousDay&) { return move_day(app, -1); },
            [&](NextDay&) { return move_day(app, 1); },
            [&](Today&) {
                app.selected_date = app.services.today ? app.services.today() : today_local();
                return app.reload_screen();
            },
            [&](PreviousMonth&) { return move_month(app, -1); },
            [&](NextMonth&) { return move_month(app, 1); },
            [&](SelectNetwork& x) { return select_network(app, x.id); },
            [&](NetworkPicked& x) { return select_network(app, x.choice.id); },
            no_arm,
        },
        m);
}

}  // namespace melvora::app
