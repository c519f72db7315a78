#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/payloads.hpp"

namespace melvora::app {

struct ToggleTheme {};
struct ToggleSidebar {};
struct ToggleFocusMode {};
struct ToggleShortcutHelp {};
struct ZoomIn {};
struct ZoomOut {};
struct ZoomReset {};
struct SetUiScale {
    float scale = 1.0f;
};
struct ToggleCompactMode {};
struct ResetPanels {};
/// A step of a resize: the width changes in memory only.
struct PanelResized {
    float delta = 0;
    PanelId panel = PanelId::Sidebar;
};
/// The end of a resize (a drag released, a step button): its last change, if any, and the save.
struct PanelResizeEnded {
    PanelId panel = PanelId::Sidebar;
    float delta = 0;
};
struct PanelReset {
    PanelId panel = PanelId::Sidebar;
};
struct TogglePanel {
    PanelId panel = PanelId::Sidebar;
};

/// The 14 messages of this group, in declaration order.
using AppearanceMessage = std::variant<
    ToggleTheme,
    ToggleSidebar,
    ToggleFocusMode,
    ToggleShortcutHelp,
    ZoomIn,
    ZoomOut,
    ZoomReset,
    SetUiScale,
    ToggleCompactMode,
    ResetPanels,
    PanelResized,
    PanelResizeEnded,
    PanelReset,
    TogglePanel>;

template <class T>
    requires is_alternative_v<T, AppearanceMessage>
struct message_group_of<T> : group_member<T, AppearanceMessage, MessageGroup::Appearance> {};

struct App;
class Task;
/// The update step of this group, in `app/update/update_appearance.cpp`.
Task update_appearance(App& app, Message m);

}  // namespace melvora::app
