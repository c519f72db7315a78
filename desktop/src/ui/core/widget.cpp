/*
 * Supplies the default walks a container widget inherits and fits the kept state tree to a rebuilt
 * element tree. The walks pair child, state and node by index, so the three trees must have the
 * same shape when they run. `make_state_tree` builds the first state tree; later `reconcile` sets
 * the keyed states of the old one aside, then descends the new tree, giving each widget its old
 * state or a fresh one. States left unclaimed are destroyed when `reconcile` returns.
 */
#include "ui/core/widget.hpp"

#include <atomic>
#include <unordered_map>

namespace melvora::ui {

std::span<const Element> Widget::children() const {
    auto s = const_cast<Widget*>(this)->children();  // same storage, read-only view
    return {s.data(), s.size()};
}

EventStatus Widget::on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) {
    auto kids = children();
    EventStatus status = EventStatus::Ignored;
    for (std::size_t i = kids.size(); i-- > 0;) {
        // A child that captures the event does not stop the loop; the others still see it and the
        // results are merged.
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
        // Child order puts the overlays of later children later in `out`, where they are drawn on
        // top.
        kids[i]->collect_overlays(state.children[i], node.children[i], translation, out);
    }
}

namespace {

std::uint64_t next_serial() {
    // Starts at 1 because serial 0 means that a node has no state.
    static std::atomic<std::uint64_t> counter{1};
    return counter++;
}

std::uint64_t key_of(const Widget& w) {
    const std::string_view k = w.key();
    if (k.empty()) return 0;
    LayoutKey h;
    h.add(k);
    // 0 is reserved for widgets without a key, so a hash that happens to be 0 becomes 1.
    return h.value() == 0 ? 1 : h.value();
}

// Where a keyed state stood in the old tree while the rebuilt tree is fitted to it.
struct Vacated final : WidgetState {
    explicit Vacated(std::size_t i) : index(i) {}
    std::size_t index;
};

// The keyed states of the old tree, taken out before the rebuilt tree is fitted, each left a
// `Vacated` mark at its place; a keyed widget claims its own back from its place, else the first
// of its kind and key still unclaimed.
class Reconciler {
public:
    void take_keyed(StateNode& s) {
        for (StateNode& c : s.children) {
            // Children go first, so a keyed parent is stashed with the marks of its keyed
            // descendants inside it. When it is claimed elsewhere, those marks travel along and
            // still lead to their states.
            take_keyed(c);
            if (c.key == 0) continue;
            const std::size_t i = stash_.size();
            by_key_[c.key].push_back(i);
            const std::uint64_t key = c.key;
            stash_.push_back(std::exchange(c, StateNode{}));
            c.tag = tag_of<Vacated>();
            // The mark keeps the key, so `fit` can tell whether the same widget still stands here.
            c.key = key;
            c.state = std::make_unique<Vacated>(i);
        }
    }

    void fit(StateNode& state, const Widget& w) {
        const std::uint64_t key = key_of(w);
        if (state.tag == tag_of<Vacated>()) {
            const std::size_t i = state.as<Vacated>().index;
            // Old rows A, B rebuilt as B, A: at place 0 the mark says A, so B gets an empty node,
            // whose key 0 then makes the next step look B up by key.
            state = key != 0 && state.key == key && stash_[i].tag == w.tag() ? claim(i) : StateNode{};
        }
        if (key != 0 && state.key != key) state = claim(key, w.tag());
        // A widget without a tag matches an empty node and keeps its children's states. On a
        // mismatch the whole subtree is dropped, but keyed states from below it are in the stash
        // and can still be claimed.
        if (state.tag != w.tag() || (w.tag() != nullptr && !state.state)) {
            state = StateNode{};
            state.tag = w.tag();
            state.state = w.make_state();
            if (state.state) {
                state.serial = next_serial();
                w.prepare_children(state);
            }
        } else if (state.state) {
            w.refresh_state(*state.state);
            w.prepare_children(state);
        }
        // Set last, since a fresh node above has lost its key.
        state.key = key;
        // Read only after `prepare_children`, which may change which children exist and the order
        // of their states.
        auto kids = w.children();
        if (state.children.size() > kids.size()) state.children.resize(kids.size());
        state.children.reserve(kids.size());
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (i == state.children.size()) state.children.emplace_back();
            fit(state.children[i], kids[i].widget());
        }
    }

private:
    StateNode claim(std::size_t i) {
        StateNode out = std::exchange(stash_[i], StateNode{});
        // This tag matches no widget's, so a state is handed out once; two widgets with the same
        // key and kind get the first and second stashed state in turn.
        stash_[i].tag = tag_of<Vacated>();  // claimed
        return out;
    }
    StateNode claim(std::uint64_t key, Tag tag) {
        const auto it = by_key_.find(key);
        if (it == by_key_.end()) return {};
        for (const std::size_t i : it->second) {
            if (stash_[i].tag == tag && (tag == nullptr || stash_[i].state)) return claim(i);
        }
        return {};
    }

    std::vector<StateNode> stash_;
    // Key to positions in `stash_`, in the order they were taken.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> by_key_;
};

}  // namespace

StateNode make_state_tree(const Widget& w) {
    StateNode s;
    s.tag = w.tag();
    s.key = key_of(w);
    s.state = w.make_state();
    if (s.state) {
        // The same order as in `fit`: state, serial, `prepare_children`, then the children.
        s.serial = next_serial();
        w.prepare_children(s);
    }
    auto kids = w.children();
    s.children.reserve(kids.size());
    for (const Element& k : kids) s.children.push_back(make_state_tree(k.widget()));
    return s;
}

void reconcile(StateNode& state, const Widget& w) {
    Reconciler r;
    r.take_keyed(state);
    r.fit(state, w);
}

}  // namespace melvora::ui
