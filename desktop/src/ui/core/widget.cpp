#include "ui/core/widget.hpp"

namespace melvora::ui {

std::span<const Element> Widget::children() const {
    auto s = const_cast<Widget*>(this)->children();  // same storage, read-only view
    return {s.data(), s.size()};
}

EventStatus Widget::on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) {
    auto kids = children();
    EventStatus status = EventStatus::Ignored;
    for (std::size_t i = kids.size(); i-- > 0;) {
        status = merge(status, kids[i]->on_event(state.children[i], e, node.children[i], cursor, shell));
    }
    return status;
}

MouseInteraction Widget::mouse_interaction(const StateNode& state, const Node& node, Cursor cursor) const {
    auto kids = children();
    for (std::size_t i = kids.size(); i-- > 0;) {
        MouseInteraction m = kids[i]->mouse_interaction(state.children[i], node.children[i], cursor);
        if (m != MouseInteraction::None) return m;
    }
    return MouseInteraction::None;
}

void Widget::collect_overlays(StateNode& state, const Node& node, Vector translation,
                              std::vector<std::unique_ptr<Overlay>>& out) {
    auto kids = children();
    for (std::size_t i = 0; i < kids.size(); ++i) {
        kids[i]->collect_overlays(state.children[i], node.children[i], translation, out);
    }
}

StateNode make_state_tree(const Widget& w) {
    StateNode s;
    s.tag = w.tag();
    s.state = w.make_state();
    if (s.state) w.prepare_children(s);
    auto kids = w.children();
    s.children.reserve(kids.size());
    for (const Element& k : kids) s.children.push_back(make_state_tree(k.widget()));
    return s;
}

void reconcile(StateNode& state, const Widget& w) {
    if (state.tag != w.tag() || (w.tag() != nullptr && !state.state)) {
        state = make_state_tree(w);
        return;
    }
    if (state.state) {
        w.refresh_state(*state.state);
        w.prepare_children(state);
    }
    auto kids = w.children();
    if (state.children.size() > kids.size()) state.children.resize(kids.size());
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (i < state.children.size()) {
            reconcile(state.children[i], kids[i].widget());
        } else {
            state.children.push_back(make_state_tree(kids[i].widget()));
        }
    }
}

}  // namespace melvora::ui
