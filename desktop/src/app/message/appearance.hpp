#pragma once
/// Messages of one group; see message.hpp for the whole enumeration.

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
struct PanelResized {
    float delta = 0;
    PanelId panel = PanelId::Sidebar;
};
struct PanelReset {
    PanelId panel = PanelId::Sidebar;
};
struct TogglePanel {
    PanelId panel = PanelId::Sidebar;
};

/// The 13 messages of this group, in declaration order.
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
    PanelReset,
    TogglePanel>;

}  // namespace melvora::app
