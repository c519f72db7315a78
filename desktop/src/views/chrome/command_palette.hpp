#pragma once
/// The command palette: a search box over the window listing the matching screens, drivers,
/// vehicles, lines and application commands; each entry sends one message.

#include "app/state/app.hpp"
#include "records/fleet.hpp"
#include "records/network.hpp"
#include "records/staff.hpp"
#include "theme/palette.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace melvora::views {

/// One result of the palette.
struct PaletteEntry {
    enum class Kind : std::uint8_t { Screen, Driver, Vehicle, Line, Command };
    Kind kind = Kind::Command;
    std::string text;      ///< main text
    std::string subtitle;  ///< second line of a screen entry
    std::string hint;      ///< shown at the right
    std::string icon;
    app::Message message;
    bool selected = false;  ///< only the current screen's entry
};

/// What the palette searches.
struct PaletteSources {
    std::string_view query;
    app::Screen current = app::Screen::ControlStation;
    std::span<const Driver> drivers;
    std::span<const Vehicle> vehicles;
    /// The lines of the loaded network map; none without a map.
    const std::vector<MapLineDto>* lines = nullptr;
};

/// The entries for a query, grouped and in source order: screens, drivers (at most 5), vehicles
/// (at most 5), lines (at most 5), commands. Records are listed only for a non-empty needle.
[[nodiscard]] std::vector<PaletteEntry> palette_entries(const PaletteSources& sources);

/// The lines of `App.network_map` once the map is loaded as a record; none until then.
[[nodiscard]] const std::vector<MapLineDto>* palette_map_lines(const app::App& app);

/// The overlay drawn while `App.palette_open` is set.
[[nodiscard]] ui::Element command_palette_view(const app::App& app, const theme::UiPalette& p);

}  // namespace melvora::views
