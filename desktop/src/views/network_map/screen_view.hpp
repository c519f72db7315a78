#pragma once
/// The "Carte réseau" screen: tool bar, then the empty state or the side panel, the stacked map
/// canvases with their zoom controls and tool hint, and the right column.

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace melvora::views::map {

/// The hint shown over the map for the current tool; none for the selection tool with no stop.
[[nodiscard]] std::optional<std::string_view> tool_hint(app::MapTool tool, bool stop_selected);

/// The base maps offered: six, with "Google Maps (serveur)" after the light map when the server
/// configures that provider.
[[nodiscard]] std::vector<app::Basemap> offered_basemaps(const std::optional<MapConfigDto>& config);

/// What the right column shows, first rule that applies; `None` gives no column and no divider.
enum class RightPanel : std::uint8_t { None, Itinerary, LineForm, StopForm, LinkEditor, Revisions, LineRoutes, Health };
[[nodiscard]] RightPanel right_panel(const app::App& app);
/// The right column's width setting kept within 250..580.
[[nodiscard]] float right_column_width(float setting);

[[nodiscard]] ui::Element network_map_screen_view(const app::App& app, const theme::UiPalette& p);

}  // namespace melvora::views::map
