#pragma once
/// The vehicle lane view of the graph: one lane per vehicle block, unassigned trips packed into
/// extra lanes, each trip a bar.

#include "views/graph/graph_canvas.hpp"

#include <optional>
#include <string>
#include <vector>

namespace melvora::views {

struct VehicleLane {
    std::string label;
    std::vector<const GraphTripDto*> trips;
    std::optional<std::string> colour_key;
    bool unassigned = false;
};

/// Lanes of the vehicle blocks in code order, then the unassigned lanes.
[[nodiscard]] std::vector<VehicleLane> graph_vehicle_lanes(const std::vector<GraphTripDto>& trips);

void draw_vehicle_lanes(const TimeDistanceGraph& g, const TimeDistanceGraphState& s, ui::canvas::Frame& f,
                        ui::Color line_colour, const TripHighlight& highlighted);
[[nodiscard]] const GraphTripDto* lane_hit_test(const TimeDistanceGraph& g, float x, float y, float w, float h,
                                                float lane_scroll);
/// The wheel over the lane labels: `dy` lines.
void scroll_lanes(const TimeDistanceGraph& g, TimeDistanceGraphState& s, float dy, float h);

}  // namespace melvora::views
