// Appearance and layout: theme, sidebar, focus mode, shortcut help, zoom, compact mode, panels.
#include "app/chrome/layout_update.hpp"
#include "app/message/appearance.hpp"
#include "app/state/app.hpp"

namespace melvora::app {

Task update_appearance(App& app, Message m) { return update_layout(app, std::move(m)); }

}  // namespace melvora::app
