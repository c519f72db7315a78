#pragma once

// Vector paths and their tessellation into antialiased triangle meshes: strokes with caps, joins and
// dash patterns, and fills of concave polygons with holes (ear clipping, holes bridged in).

#include "ui/core/geometry.hpp"
#include "ui/core/renderer.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace melvora::ui {

enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, Round, Bevel };

/// An affine map applied while flattening (scale then translate, per axis).
struct Transform {
    float sx = 1;
    float sy = 1;
    float tx = 0;
    float ty = 0;
    [[nodiscard]] Point apply(Point p) const { return {p.x * sx + tx, p.y * sy + ty}; }
};

/// A flattened piece of a path.
struct Polyline {
    std::vector<Point> points;
    bool closed = false;
};

/// A path of lines and curves; arcs become cubic curves when added.
class Path {
public:
    enum class Verb : std::uint8_t { Move, Line, Cubic, Quad, Close };

    Path& move_to(Point p);
    Path& line_to(Point p);
    Path& bezier_curve_to(Point c1, Point c2, Point to);
    Path& quadratic_curve_to(Point c, Point to);
    /// A circular arc from angle `start` to `end` (radians, clockwise on screen as y grows down).
    Path& arc(Point center, float radius, float start, float end);
    /// An elliptical arc from the current point, as in SVG path data.
    Path& elliptical_arc_to(float rx, float ry, float x_rotation_deg, bool large_arc, bool sweep, Point to);
    Path& circle(Point center, float radius);
    Path& rectangle(Point top_left, Size size);
    Path& rounded_rectangle(Point top_left, Size size, Radius radius);
    Path& close();

    [[nodiscard]] bool empty() const { return verbs_.empty(); }
    [[nodiscard]] Point current() const { return current_; }
    /// Straight pieces through the path, within `tolerance` pixels after the transform.
    [[nodiscard]] std::vector<Polyline> flatten(const Transform& t = {}, float tolerance = 0.2f) const;
    /// The same into `out`, reusing its polylines' room.
    void flatten(std::vector<Polyline>& out, const Transform& t = {}, float tolerance = 0.2f) const;

    /// A path through the points, left open.
    static Path polyline(const std::vector<Point>& points);

private:
    std::vector<Verb> verbs_;
    std::vector<Point> points_;
    Point current_{};
    Point start_{};
};

/// A dash pattern: lengths of dash, gap, dash, ... and the distance into the pattern to start at.
struct Dash {
    std::vector<float> segments;
    float offset = 0;
};

/// A disc that something opaque is drawn over later.
struct Cover {
    Point center{};
    float radius = 0;
};

struct StrokeStyle {
    float width = 1;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    Dash dash;
    /// Round caps lying within one of these, and whole dashes lying within them, are left out (they
    /// would not show).
    std::array<Cover, 2> covers{};
};

/// Cuts polylines into their dashes (each dash an open polyline); a piece of more than 20,000
/// pixels stays whole, so that the dashes of one stroke are bounded by the pieces' count.
[[nodiscard]] std::vector<Polyline> apply_dash(const std::vector<Polyline>& lines, const Dash& dash);
/// The same into `out`, reusing its polylines' room.
void apply_dash(const std::vector<Polyline>& lines, const Dash& dash, std::vector<Polyline>& out);
/// Adds the triangles of a stroke; `fringe` is the width of the antialiased edge (one device pixel).
void tessellate_stroke(Mesh& out, const std::vector<Polyline>& lines, const StrokeStyle& style, float fringe);
/// Which parts of a path with several rings are inside, as SVG's `fill-rule` says: non-zero
/// counts the rings around a point by their direction, even-odd by their number.
enum class FillRule : std::uint8_t { NonZero, EvenOdd };

/// Adds the triangles filling the path made of `lines` (every piece closed): concave rings, and
/// rings inside rings cut out as holes or filled again as the rule says (a ring with a hole, a
/// letter O). Rings are taken not to cross each other. Shared by the SVG images and the canvas,
/// so icons, map and board shapes fill alike.
void tessellate_fill(Mesh& out, const std::vector<Polyline>& lines, float fringe, FillRule rule = FillRule::NonZero);
/// Indices of triangles covering a simple polygon (ear clipping); empty below three points.
[[nodiscard]] std::vector<std::uint32_t> triangulate(const std::vector<Point>& polygon);
/// Adds an antialiased filled circle.
void tessellate_circle(Mesh& out, Point center, float radius, float fringe);

}  // namespace melvora::ui
