#pragma once
/// The network map screen's own state beside the camera, scene and tile cache of `ScreenState`.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <utility>

#include "app/state/edited_fields.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

struct MapScreenState {
    /// Root of the tile disk cache; empty: "tiles" in the application data folder.
    std::filesystem::path tile_folder;
    /// A new network was framed for a canvas size the map had not reported yet; the first size
    /// report frames it again, unless the user moved the view before.
    bool frame_on_size = false;
    /// The network the camera was framed on: a reload of its map keeps the view.
    std::optional<Uuid> framed;
    /// The travel-time rules of the selected network did not load: they cannot be saved.
    bool rules_unavailable = false;
    /// The place a drag still on its way sent for each stop (longitude, latitude): a stop form
    /// opened or refreshed meanwhile shows and saves it.
    std::map<Uuid, std::pair<double, double>> moving;
    /// What was typed in the selected route's rename ("name", "direction"): the rest follows the
    /// loaded route, a redraw's accepted direction included.
    EditedFields rename_edited;
    /// What was typed in the drawing's name and direction ("name", "direction"): a redraw sends
    /// the rest of its route as accepted last when it goes.
    EditedFields draft_edited;
    /// The codes new stops were sent with ("ARR-007"), by network: a second stop created before the
    /// map is read again takes the next free number, not the same one.
    std::map<Uuid, std::set<std::string>> created_stop_codes;
};

}  // namespace melvora::app
