// Navigation, back history, reload, toasts, command palette, key presses, working day and month,
// network choice. The shell's own arms live in app/chrome/layout_update.cpp; key presses stay here.
#include "app/chrome/layout_update.hpp"
#include "app/state/app.hpp"
#include "app/update/overloaded.hpp"

namespace melvora::app {

namespace {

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
    if (auto t = update_shell_navigation(app, m)) return std::move(*t);
    return std::visit(
        Arms{
            [&](KeyPressed& x) { return key_pressed(app, x); },
            no_arm,
        },
        m);
}

}  // namespace melvora::app
