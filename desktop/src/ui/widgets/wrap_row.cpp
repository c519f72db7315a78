/*
 * Lays children out in lines that break when the next child would pass the available width, then
 * draws them. Layout measures the children first, groups the measured widths into lines, lays
 * filling children out again at their enlarged width, and finally places each line under the one
 * before. Lines are index ranges over one flat node list, so node i belongs to child i in both
 * layout() and draw().
 */
#include "ui/widgets/wrap_row.hpp"

#include "ui/core/draw_helpers.hpp"

#include <algorithm>

namespace melvora::ui {

Node WrapRow::layout(StateNode& state, const Limits& limits, LayoutContext& ctx) {
    const float room = limits.max().width;
    const std::size_t n = children_.size();
    const Limits loose = Limits({}, {room, kInfinity}).with_compression(true, false);
    Nodes nodes;
    nodes.reserve(n);
    for (std::size_t i = 0; i < n; ++i) nodes.push_back(children_[i]->layout(state.children[i], loose, ctx));

    // Lines: the longest run that fits, one child at least; the fillers of a line share its rest.
    struct Line {
        std::size_t first, end;
        float used;
    };
    std::vector<Line> lines;
    float widest = 0;
    for (std::size_t first = 0; first < n;) {
        // Starting one past first puts even a child wider than the row on a line of its own and
        // keeps the loop advancing.
        std::size_t end = first + 1;
        float used = nodes[first].size().width;
        int fills = children_[first]->width().fill_factor();
        // With room 300, spacing 10 and widths 100, 120 and 80, the line reaches 230; the third
        // child would make 320, so it wraps.
        while (end < n && used + spacing_ + nodes[end].size().width <= room) {
            used += spacing_ + nodes[end].size().width;
            fills += children_[end]->width().fill_factor();
            ++end;
        }
        // An unbounded row has no rest to share; the clamp covers a lone child wider than the row.
        const float left = room < kInfinity ? std::max(0.0f, room - used) : 0.0f;
        if (fills > 0 && left > 0) {
            for (std::size_t i = first; i < end; ++i) {
                const int f = children_[i]->width().fill_factor();
                if (f == 0) continue;
                // Continuing with 70 left and two children of factor 1, each gains 35: 135 + 10 +
                // 155 = 300.
                const float w = nodes[i].size().width + left * static_cast<float>(f) / static_cast<float>(fills);
                nodes[i] = children_[i]->layout(state.children[i], Limits({w, 0}, {w, kInfinity}), ctx);
            }
            used = room;
        }
        widest = std::max(widest, used);
        lines.push_back({first, end, used});
        first = end;
    }

    const Size size = limits.resolve(width_, Shrink, {widest, 0});
    float y = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Line& line = lines[k];
        float height = 0;
        // Read after the second layout, because a child's height may change with its new width.
        for (std::size_t i = line.first; i < line.end; ++i) height = std::max(height, nodes[i].size().height);
        float x = 0;
        // The first line stays at the start. A later line using 80 of 300 begins at 220 for End
        // and at 110 for Center.
        if (k > 0 && line.used < size.width) {
            if (wrapped_align_ == Alignment::End) x = size.width - line.used;
            if (wrapped_align_ == Alignment::Center) x = (size.width - line.used) / 2;
        }
        for (std::size_t i = line.first; i < line.end; ++i) {
            if (i > line.first) x += spacing_;
            nodes[i].move_to({x, y});
            nodes[i].align(Alignment::Start, align_, {0, height});
            x += nodes[i].size().width;
        }
        y += height + (k + 1 < lines.size() ? line_spacing_ : 0);
    }
    Node out({size.width, y}, std::move(nodes));
    bool bound = holds_children(out);
    for (std::size_t i = 0; i < n && bound; ++i) bound = children_[i]->pointer_bound();
    // One layout that breaks the condition leaves bound_ false from then on; laid_ lets the first
    // layout override the initial false.
    bound_ = (laid_ ? bound_ : true) && bound;
    laid_ = true;
    return out;
}

void WrapRow::draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (culled(ctx.renderer, node.children[i].bounds)) continue;
        children_[i]->draw(state.children[i], ctx, node.children[i], cursor);
    }
}

}  // namespace melvora::ui
