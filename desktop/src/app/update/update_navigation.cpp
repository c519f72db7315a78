// Navigation, back history, reload, toasts, command palette, key presses, working day and month,
// network choice. The shell's own arms live in app/chrome/layout_update.cpp; key presses stay here.
#include "app/chrome/layout_update.hpp"
#include "app/message/appearance.hpp"
#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/runtime/focus.hpp"
#include "app/state/app.hpp"
#include "app/state/refresh.hpp"
#include "app/tasks/map_tasks.hpp"
#include "app/update/record_writes.hpp"
#include "app/message/overloaded.hpp"
#include "text/utf8.hpp"

namespace melvora::app {

namespace {

/// The character of a character key, A-Z turned into a-z; empty unless it is exactly one character.
std::string key_char(const KeyPressed& k) {
    if (k.key != ui::Key::Character || text::code_point_count(k.text_key) != 1) return {};
    std::string c = k.text_key;
    if (c[0] >= 'A' && c[0] <= 'Z') c[0] = static_cast<char>(c[0] - 'A' + 'a');
    return c;
}

/// The shortcut table, tried in order; the first match decides.
Task key_pressed(App& app, const KeyPressed& k) {
    const bool session = static_cast<bool>(app.api);
    const bool ctrl = k.modifiers.control;
    if (k.key == ui::Key::F1) {
        app.shortcut_help_open = !app.shortcut_help_open;
        return Task::none();
    }
    const std::string c = ctrl ? key_char(k) : std::string();
    if (c == "+" || c == "=") return app.update(Message{ZoomIn{}});
    if (c == "-" || c == "_") return app.update(Message{ZoomOut{}});
    if (c == "0") return app.update(Message{ZoomReset{}});
    if (c == "f" && k.modifiers.shift) return session ? app.update(Message{ToggleFocusMode{}}) : Task::none();
    // An open confirmation runs its action in the context it was asked in: nothing moves meanwhile.
    const bool confirming = app.pending_confirmation.has_value();
    if (c == "k") {
        if (confirming) return Task::none();
        app.palette_open = !app.palette_open;
        app.palette_query.clear();
        return app.palette_open ? focus_palette_search() : Task::none();
    }
    if (c == "z") {
        if (app.screen == Screen::Graph && !app.palette_open && !confirming && session)
            return app.update(Message{UndoGraphAction{}});
        return Task::none();
    }
    if (k.key == ui::Key::Escape) {
        if (app.pending_confirmation) app.pending_confirmation.reset();
        else if (app.shortcut_help_open) app.shortcut_help_open = false;
        else if (app.update_dialog_open && !app.update_is_blocking()) app.update_dialog_open = false;
        else if (app.palette_open) app.palette_open = false;
        // Through the tool change, so the itinerary being drawn and the retouch preview go too.
        else return app.update(Message{SetMapTool{MapTool::Select}});
        return Task::none();
    }
    if (k.key == ui::Key::F5) return session ? refresh_screen(app) : Task::none();
    if (ctrl && k.key == ui::Key::Left) return session && !confirming ? app.update(Message{PreviousDay{}}) : Task::none();
    if (ctrl && k.key == ui::Key::Right) return session && !confirming ? app.update(Message{NextDay{}}) : Task::none();
    return Task::none();
}

}  // namespace

Task update_navigation(App& app, Message m) {
    if (auto t = update_shell_navigation(app, m)) return std::move(*t);
    return m.visit<NavigationMessage>(
        Arms{
            [&](KeyPressed& x) { return key_pressed(app, x); },
            [&](DeleteNetwork& x) {
                if (!app.api || delete_already_out(app, x.op())) return Task::none();
                // The screen stops showing the network at once; the API client keeps its network
                // header until the next choice.
                if (app.selected_network == x.id) app.enter(Scope::Network, std::nullopt);
                return app.start_write(task_delete_network(app.api, x.id), x.op());
            },
            no_arm,
        });
}

}  // namespace melvora::app
