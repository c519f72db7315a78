#pragma once

#include "ui/core/geometry.hpp"
#include "ui/core/length.hpp"
#include "ui/core/pool.hpp"

#include <utility>
#include <vector>

namespace melvora::ui {

struct Node;
/// The boxes of a node's children (from the pool: a layout is made again every frame).
using Nodes = std::vector<Node, pool::Allocator<Node>>;

/// One box of a computed layout. During measuring `bounds` is relative to the parent's box;
/// `UserInterface` turns the whole tree into absolute window coordinates once it is placed.
struct Node {
    Rect bounds;
    Nodes children;

    Node() = default;
    explicit Node(Size s) : bounds{0, 0, s.width, s.height} {}
    Node(Size s, Nodes kids) : bounds{0, 0, s.width, s.height}, children(std::move(kids)) {}

    [[nodiscard]] Size size() const { return bounds.size(); }
    void move_to(Point p) {
        bounds.x = p.x;
        bounds.y = p.y;
    }
    /// Moves the box inside `space` (a size measured from its current position).
    void align(Alignment horizontal, Alignment vertical, Size space) {
        if (horizontal == Alignment::Center) bounds.x += (space.width - bounds.width) / 2;
        if (horizontal == Alignment::End) bounds.x += space.width - bounds.width;
        if (vertical == Alignment::Center) bounds.y += (space.height - bounds.height) / 2;
        if (vertical == Alignment::End) bounds.y += space.height - bounds.height;
    }
    /// Converts relative positions below this node to absolute ones, `origin` being the parent's corner.
    void absolutize(Point origin = {}) {
        bounds.x += origin.x;
        bounds.y += origin.y;
        for (Node& c : children) c.absolutize(bounds.position());
    }
};

}  // namespace melvora::ui
