#pragma once
/// The update arms of the shell's own messages: theme, zoom, compact and focus modes, panel
/// widths and open flags, navigation and its history, toasts and palette, working day and
/// month, and the choice of the working network. Settings changes are saved at once.

#include "app/state/app.hpp"
#include "app/message/appearance.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/navigation.hpp"

#include <optional>

namespace melvora::app {

/// Every appearance and layout message.
[[nodiscard]] Task update_layout(App& app, Message m);

/// The navigation messages handled here; none for the others (key presses, network deletion),
/// which stay with the caller.
[[nodiscard]] std::optional<Task> update_shell_navigation(App& app, Message& m);

/// Moves the working day: what belongs to the previous day goes with it (`App::enter_day`).
void change_day(App& app, const Date& day);

/// The network list arrived: stored, and a network chosen when none of the list is selected.
[[nodiscard]] Task update_networks_loaded(App& app, NetworksLoaded m);

/// `scale` rounded to tenths, moved by `step`, kept within 0.75..1.5.
[[nodiscard]] float zoom_step(float scale, float step);

/// The stored width (or master-list share) of a panel in the settings.
[[nodiscard]] float& panel_setting(ClientSettings& s, PanelId panel);

/// The open flag of a panel that has one.
[[nodiscard]] bool* panel_open_setting(ClientSettings& s, PanelId panel);

}  // namespace melvora::app
