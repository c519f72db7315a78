/*
 * Lays layers over one another in a box sized from the first layer, drawing from first to last and
 * offering events from last to first. cursors works out what pointer each layer may see, and
 * drawing and event handling both use it. modal_ runs parallel to layers_, and a modal layer keeps
 * pointer and focus from those below it.
 */
#include "ui/widgets/stack.hpp"

namespace melvora::ui {

Node Stack::layout(StateNode& state, const Limits& outer, LayoutContext& ctx) {
    const Limits limits = outer.width(width_).height(height_);
    // The code below reads layer 0, so an empty stack has to return first.
    if (layers_.empty()) return Node(limits.resolve(width_, height_, {}));
    Nodes nodes;
    nodes.reserve(layers_.size());
    nodes.push_back(layers_[0]->layout(state.children[0], limits, ctx));
    const Size size = limits.resolve(width_, height_, nodes[0].size());
    // Later layers may be smaller than the first but get no more room than the resolved size.
    const Limits inner({}, size);
    for (std::size_t i = 1; i < layers_.size(); ++i) nodes.push_back(layers_[i]->layout(state.children[i], inner, ctx));
    return Node(size, std::move(nodes));
}

std::vector<Cursor> Stack::cursors(const StateNode& state, const Node& node, Cursor cursor) const {
    std::vector<Cursor> out(layers_.size());
    Cursor c = cursor;
    for (std::size_t i = layers_.size(); i-- > 0;) {
        out[i] = c;
        if (!c.position) continue;
        // The layer itself keeps its cursor; only the layers below get the blocked one, which then
        // carries down.
        if (modal_[i] ||
            layers_[i]->mouse_interaction(state.children[i], node.children[i], c) != MouseInteraction::None) {
            c = c.blocked_below();
        }
    }
    return out;
}

void Stack::draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const {
    const std::vector<Cursor> cs = cursors(state, node, cursor);
    for (std::size_t i = 0; i < layers_.size(); ++i) layers_[i]->draw(state.children[i], ctx, node.children[i], cs[i]);
}

EventStatus Stack::on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) {
    // Computed once before the first layer reacts, so a layer's state change cannot alter the
    // cursors of the others.
    const std::vector<Cursor> cs = cursors(state, node, cursor);
    for (std::size_t i = layers_.size(); i-- > 0;) {
        if (layers_[i]->on_event(state.children[i], e, node.children[i], cs[i], shell) == EventStatus::Captured) {
            return EventStatus::Captured;
        }
        // Other events, such as keys, still go on to the layers below.
        if (modal_[i] && is_pointer_event(e)) return EventStatus::Captured;
    }
    return EventStatus::Ignored;
}

bool Stack::focus_child(std::size_t index) const {
    // Looks only above the given layer, so a modal layer may itself take focus. With three layers
    // and the second modal, index 0 is refused while 1 and 2 are accepted.
    for (std::size_t i = modal_.size(); i-- > index + 1;) {
        if (modal_[i]) return false;
    }
    return true;
}

MouseInteraction Stack::mouse_interaction(const StateNode& state, const Node& node, Cursor cursor) const {
    for (std::size_t i = layers_.size(); i-- > 0;) {
        const MouseInteraction m = layers_[i]->mouse_interaction(state.children[i], node.children[i], cursor);
        if (m != MouseInteraction::None) return m;
        // Idle stops the search even if the modal layer shows no interaction of its own.
        if (modal_[i] && cursor.position) return MouseInteraction::Idle;
    }
    return MouseInteraction::None;
}

}  // namespace melvora::ui
