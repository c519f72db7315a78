#pragma once
/// The tiles the network map asks for when its view changes.

#include "app/state/app.hpp"

namespace melvora::app {

/// Prunes the tile cache and starts the downloads of the missing tiles of the view.
[[nodiscard]] Task request_visible_tiles(App& app);

}  // namespace melvora::app
