#pragma once
/// The top map canvas: hover read-out, scale bar and status line.

#include "views/network_map/network_layer.hpp"

#include <string>

namespace melvora::views::map {

/// A scale bar: its step in metres, label and length in pixels.
struct ScaleBar {
    double step = 0;
    std::string label;
    float length = 0;
};

/// The scale bar at the latitude of the view centre.
[[nodiscard]] ScaleBar scale_bar(double center_y, double zoom);

/// "Zoom 12.3 · 14 lignes · 230 arrêts · 310 tronçons · Plan sombre (Nuit)".
[[nodiscard]] std::string status_text(double zoom, std::size_t lines, std::size_t stops, std::size_t segments,
                                      app::Basemap basemap);

/// The read-out of the stop or link under the pointer; empty when there is none.
[[nodiscard]] std::string hover_text(const NetworkLayerInputs& in, ui::Point pointer, float w, float h);

void draw_map_overlay(ui::canvas::Frame& frame, const NetworkLayerInputs& in, std::optional<ui::Point> pointer);

[[nodiscard]] ui::Element map_overlay(NetworkLayerInputs in);

}  // namespace melvora::views::map
