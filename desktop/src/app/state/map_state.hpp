#pragma once
/// The network map screen's own state beside the camera, scene and tile cache of `ScreenState`.

#include <filesystem>

namespace melvora::app {

struct MapScreenState {
    /// Root of the tile disk cache; empty: "tiles" in the application data folder.
    std::filesystem::path tile_folder;
};

}  // namespace melvora::app
