#pragma once

#include "ui/core/widget.hpp"

#include <memory>
#include <span>
#include <vector>

namespace melvora::ui {

/// The cached tree of one window: the element tree of the last view, its state tree, its layout and
/// the overlays open over it. The view is rebuilt only through `rebuild`; every frame lays out,
/// feeds events and draws the cached tree.
class UserInterface {
public:
    explicit UserInterface(Element root);

    /// Replaces the element tree, keeping the state of widgets that stay at the same place.
    void rebuild(Element root);
    /// Measures and places the tree in a window of `viewport` logical pixels.
    void layout(Size viewport, LayoutContext& ctx);
    /// Feeds events in order; returns whether each was captured.
    std::vector<EventStatus> update(std::span<const Event> events, LayoutContext& ctx, Shell& shell);
    void draw(DrawContext& ctx);
    [[nodiscard]] MouseInteraction mouse_interaction() const;

    [[nodiscard]] const Node& layout_root() const { return node_; }
    [[nodiscard]] Element& root() { return root_; }
    [[nodiscard]] StateNode& state() { return state_; }
    [[nodiscard]] Cursor cursor() const { return cursor_; }
    [[nodiscard]] Size viewport() const { return viewport_; }

private:
    void collect_overlays(LayoutContext& ctx);
    [[nodiscard]] Cursor base_cursor() const;

    Element root_;
    StateNode state_;
    Node node_;
    std::vector<std::unique_ptr<Overlay>> overlays_;
    Size viewport_{};
    Cursor cursor_{};
};

}  // namespace melvora::ui
