#include "app/chrome/map_tiles.hpp"

#include <optional>
#include <string>
#include <vector>

#include "app/state/map_state.hpp"
#include "app/tasks/map_tasks.hpp"
#include "map/tiles.hpp"
#include "settings/app_dirs.hpp"

namespace melvora::app {

namespace fs = std::filesystem;

namespace {

/// The tile root of the application: the screen's folder, else "tiles" in the data folder.
fs::path tile_root(const App& app) {
    if (!app.map_screen->tile_folder.empty()) return app.map_screen->tile_folder;
    return app_data_dir() / "tiles";
}

}  // namespace

Task request_visible_tiles(App& app) {
    // One source per session: nothing is asked before the server said where tiles come from.
    if (app.basemap == Basemap::None || !app.api || !app.map_config_known) return Task::none();
    map::prune_tiles(app.tile_cache, app.basemap, app.map_camera.zoom);
    const std::vector<TileKey> keys = map::tiles_to_request(app.map_camera, app.basemap, app.tile_cache);
    if (keys.empty()) return Task::none();
    const fs::path root = tile_root(app);
    const std::optional<std::string> configured = app.map_config ? app.map_config->tileUrl : std::nullopt;
    std::vector<Task> tasks;
    tasks.reserve(keys.size());
    for (const TileKey& k : keys) {
        app.tile_cache.pending.insert(k);
        tasks.push_back(task_download_tile(k, app.api, root, configured, app.map_config && app.map_config->allowDiskCache));
    }
    return Task::batch(std::move(tasks));
}

}  // namespace melvora::app
