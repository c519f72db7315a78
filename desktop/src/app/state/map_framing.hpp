#pragma once
/// Framing the network map camera on a line or on the whole network, and the stop form's
/// values of one stop. Coordinates are normalised Web-Mercator (0 to 1); at zoom z the world
/// measures 256 × 2^z pixels.

#include "map/camera.hpp"
#include "records/network.hpp"
#include "util/uuid.hpp"

#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace melvora::app {

using MapPoint = map::MapPoint;

/// A bounding box; empty until a point is added.
struct MapBox {
    double min_x = std::numeric_limits<double>::infinity();
    double min_y = std::numeric_limits<double>::infinity();
    double max_x = -std::numeric_limits<double>::infinity();
    double max_y = -std::numeric_limits<double>::infinity();

    void extend(MapPoint p);
    void extend(const MapBox& b);
    /// No point, or not finite.
    [[nodiscard]] bool empty() const;
};

/// What framing a segment needs: its box, its points and the lines running along it.
struct FramedSegment {
    MapBox bounds;
    std::vector<MapPoint> points;
    std::vector<Uuid> line_ids;
};

/// A new camera centre and zoom.
struct CameraFit {
    MapPoint center;
    double zoom = 0;
};

/// Fits `box` in a canvas of `width` × `height` (at least 600 × 400), zoom clamped to the range.
[[nodiscard]] std::optional<CameraFit> fit_map_box(const MapBox& box, double width, double height, double factor,
                                                   double min_zoom, double max_zoom);

/// The camera on one line: its segments, else the scene positions of its routes' stops; none
/// (camera unchanged) when nothing of the line is placed.
[[nodiscard]] std::optional<CameraFit> frame_map_on_line(
    std::span<const FramedSegment> segments, const Uuid& line, std::span<const std::vector<Uuid>> route_stop_ids,
    const std::function<std::optional<MapPoint>(const Uuid&)>& stop_position, double width, double height);

/// The camera on the whole network: the stops, else the segments' points, with a far few left
/// out of a network of 12 points or more.
[[nodiscard]] std::optional<CameraFit> frame_map_on_network(std::span<const MapPoint> stops,
                                                            std::span<const FramedSegment> segments, double width,
                                                            double height);

/// The stop form's values, as typed texts where the form edits them.
struct StopFormValues {
    std::string code;
    std::string name;
    std::string reference_name;
    std::string max_layover_minutes;
    std::string charger_kw;
    std::string dwell_seconds;
    std::string platforms;
    std::string platform_length;
    Uuid id;
    double lon = 0;
    double lat = 0;
    std::int32_t kind = 0;
    std::int32_t direction_tag = 0;
    bool relief_point = false;
    bool pmr = false;
    bool amenities = false;
    bool regulation = false;
};

/// The form of `stop`: absent numbers are empty, the charger power rounded to a whole number.
[[nodiscard]] StopFormValues stop_form_values(const MapStopDto& stop);

/// The form of the stop `id` among `stops`; none when it is not there.
[[nodiscard]] std::optional<StopFormValues> open_stop_form(std::span<const MapStopDto> stops, const Uuid& id);

}  // namespace melvora::app
