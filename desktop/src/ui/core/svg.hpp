#pragma once

// A small SVG reader for icons: path data (M L H V C S Q T A Z, absolute and relative, implicit
// repeats) and the documents the program builds: one root with a viewBox and presentation
// attributes (fill, fill-rule, stroke and its width, caps and joins), holding path, rect and
// circle elements.

#include "ui/core/path.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace melvora::ui::svg {

/// Either a path or the reason the text is refused.
struct PathResult {
    std::optional<Path> path;
    std::string error;
};

/// Reads SVG path data.
[[nodiscard]] PathResult parse_path_data(std::string_view d);

struct Shape {
    Path path;
    std::optional<Color> fill;
    FillRule fill_rule = FillRule::NonZero;  ///< `fill-rule`: which rings inside rings are holes
    std::optional<Color> stroke;
    float stroke_width = 1;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
};

struct Document {
    Rect view_box{0, 0, 24, 24};
    std::vector<Shape> shapes;
};

/// Either a document or the reason it is refused.
struct DocumentResult {
    std::shared_ptr<const Document> document;
    std::string error;
};

/// Reads a document; results are cached by text, since icons are rebuilt with every view.
[[nodiscard]] DocumentResult parse_document(const std::string& text);

/// "#rgb", "#rrggbb", "none", "white", "black"; nullopt for "none" or unknown text.
[[nodiscard]] std::optional<Color> parse_color(std::string_view text);

}  // namespace melvora::ui::svg
