/*
 * Keeps one window's element tree, state tree and layout in step, routes input through them and
 * decides which widget has the keyboard focus. After `rebuild` the nodes still describe the old
 * tree, so `layout` has to run before events or drawing. `update` offers each event to the
 * overlays, then, if it is a key press, to the focused widget, then to the tree. The focus is
 * stored as a path with a serial, tag and id, not as a pointer, and is resolved again when needed.
 * Widgets read it and ask for it through the `Shell`.
 */
#include "ui/core/user_interface.hpp"

#include <algorithm>
#include <functional>

namespace melvora::ui {

// `root_` is declared before `state_` and so is initialised first; the state tree is read from
// that member because the parameter has been moved from.
UserInterface::UserInterface(Element root) : root_(std::move(root)), state_(make_state_tree(root_.widget())) {}

void UserInterface::rebuild(Element root) {
    // Overlays were collected from the old widgets and states, so they are destroyed before either
    // is replaced.
    overlays_.clear();
    root_ = std::move(root);
    reconcile(state_, root_.widget());
    if (!focus_) return;
    // The focus follows its widget's state wherever the state went; a widget without state stays
    // focused at its place.
    std::optional<TreePath> at;
    // A serial is unique and moves with its state, so it finds the widget even at another place.
    // Without one, only the same path with the same tag and id counts as the same widget.
    if (focus_->serial != 0) {
        at = find_serial(focus_->serial);
    } else if (const std::optional<Place> p = resolve(focus_->path);
               p && p->widget->focusable() && p->widget->tag() == focus_->tag && p->widget->id() == focus_->id) {
        at = focus_->path;
    }
    if (!at && !focus_->id.empty()) at = find_id(focus_->id);
    if (!at) {
        focus_.reset();
        return;
    }
    // Storing the new path also refreshes the id, tag and serial. `select` is false, so a field
    // that merely moved does not get its text selected again.
    if (*at != focus_->path) set_focus(std::move(*at), focus_->visible, false);
    // A modal layer opened over the focused widget: the focus does not stay under it.
    if (focus_ && !reachable(focus_->path)) focus_.reset();
}

void UserInterface::layout(Size viewport, LayoutContext& ctx) {
    viewport_ = viewport;
    node_ = root_->layout(state_, Limits({}, viewport), ctx);
    node_.absolutize();
    // `focus` cannot scroll by itself, since a widget just built has no bounds yet, so it leaves
    // this flag for the next layout. The scrolling comes before the overlays are collected, so
    // that they are built from the scrolled state.
    if (reveal_pending_) {
        reveal_pending_ = false;
        reveal_focus();
    }
    collect_overlays(ctx);
}

void UserInterface::collect_overlays(LayoutContext& ctx) {
    overlays_.clear();
    root_->collect_overlays(state_, node_, {}, overlays_);
    for (auto& o : overlays_) o->layout(ctx, viewport_);
}

// The cursor for the tree under the overlays. Over an overlay the position is withheld and
// `blocked` is set, so nothing below counts as hovered; the overlays themselves get the plain
// `cursor_`.
Cursor UserInterface::base_cursor() const {
    if (!cursor_.position) return cursor_;
    for (const auto& o : overlays_) {
        if (o->is_over(*cursor_.position)) return cursor_.blocked_below();
    }
    return cursor_;
}

std::vector<EventStatus> UserInterface::update(std::span<const Event> events, LayoutContext& ctx, Shell& shell) {
    std::vector<EventStatus> statuses;
    statuses.reserve(events.size());
    for (const Event& e : events) {
        if (const auto* m = std::get_if<event::CursorMoved>(&e)) cursor_ = Cursor::at(m->position);
        if (std::holds_alternative<event::CursorLeft>(e)) cursor_ = Cursor::unavailable();
        // Typing into a focused field scrolled out of sight brings it back first.
        if (std::holds_alternative<event::TextTyped>(e) && focus_) reveal_focus();
        // Set anew for each event, as an earlier one in the batch may have moved the focus.
        // Clearing the taken and kept marks ensures that those read below come from this event.
        shell.set_focus(focus_view());
        shell.clear_focus_taken();
        EventStatus status = EventStatus::Ignored;
        // Overlays first, the last opened on top.
        for (std::size_t i = overlays_.size(); i-- > 0 && status == EventStatus::Ignored;) {
            status = overlays_[i]->on_event(e, cursor_, shell);
        }
        // Noted before the tree is asked: `status` may become Captured there too, and a press
        // captured by a tree widget must still move the focus.
        const bool taken_by_overlay = status == EventStatus::Captured;
        if (const auto* k = std::get_if<event::KeyPressed>(&e); k && status == EventStatus::Ignored) {
            status = focus_key(*k, shell);
        }
        if (status == EventStatus::Ignored) status = root_->on_event(state_, e, node_, base_cursor(), shell);
        // A press moves the focus to the widget pressed, or away when it lands elsewhere; a press
        // inside an open menu or on a scroll bar leaves it where it is.
        if (const auto* p = std::get_if<event::ButtonPressed>(&e);
            p && p->button == MouseButton::Left && !taken_by_overlay && !shell.focus_kept()) {
            std::optional<TreePath> pressed;
            // The shell holds a bare pointer to a state, so it is turned into a path at once,
            // before a rebuild can move that state.
            if (const StateNode* s = shell.focus_taken()) pressed = find_state(s);
            if (pressed) {
                set_focus(std::move(*pressed), false, false);
            } else {
                focus_.reset();
            }
            shell.request_redraw();
        }
        statuses.push_back(status);
        // Collected after each event, so that an overlay opened by a press can already get the
        // release that follows in the same batch. The nodes stay those of the last `layout`.
        collect_overlays(ctx);
    }
    return statuses;
}

// The focused widget gets the key first and can keep even Tab for itself; only then does Tab move
// the focus. What neither takes is returned as Ignored and goes on to the tree.
EventStatus UserInterface::focus_key(const event::KeyPressed& k, Shell& shell) {
    if (focus_) {
        if (const std::optional<Place> p = resolve(focus_->path); p && p->widget->focusable()) {
            static const Node none;
            if (p->widget->on_focused_key(*p->state, k, p->node != nullptr ? *p->node : none, shell) ==
                EventStatus::Captured) {
                return EventStatus::Captured;
            }
        }
    }
    const Modifiers& m = k.modifiers;
    // Shift is not tested here because it picks the direction below.
    if (k.key == Key::Tab && !m.control && !m.alt && !m.logo) {
        if (tab_order().empty()) return EventStatus::Ignored;
        focus_next(m.shift);
        reveal_focus();
        shell.request_redraw();
        return EventStatus::Captured;
    }
    return EventStatus::Ignored;
}

void UserInterface::draw(DrawContext& ctx) {
    ctx.shell.set_focus(focus_view());
    ctx.shell.clear_focus_taken();
    // The tree is drawn first, then the overlays in the order collected, so the last lies on top;
    // `update` and `mouse_interaction` walk them backwards to match.
    root_->draw(state_, ctx, node_, base_cursor());
    for (auto& o : overlays_) o->draw(ctx, cursor_);
    if (focus_) focus_->select = false;  // the field taking the focus took it in this frame
    // The text editor took the pointer's press itself (the tree did not see it).
    if (const StateNode* s = ctx.shell.focus_taken()) {
        // A state that is not found leaves the focus as it was, unlike a press in `update`, which
        // drops it.
        if (std::optional<TreePath> p = find_state(s)) set_focus(std::move(*p), false, false);
        ctx.shell.clear_focus_taken();
    }
}

MouseInteraction UserInterface::mouse_interaction() const {
    for (std::size_t i = overlays_.size(); i-- > 0;) {
        const MouseInteraction m = overlays_[i]->mouse_interaction(cursor_);
        if (m != MouseInteraction::None) return m;
    }
    return root_->mouse_interaction(state_, node_, base_cursor());
}

// ---- keyboard focus ----

std::optional<UserInterface::Place> UserInterface::resolve(const TreePath& path) {
    // Walks widgets, states and nodes down in step; an empty path gives the root. The pointers
    // returned point into the live trees, so they must not be kept across a rebuild or a layout.
    Place p{&root_.widget(), &state_, &node_};
    for (const std::size_t key : path) {
        std::span<Element> kids = p.widget->children();
        const std::optional<std::size_t> at = p.widget->child_index(key);
        if (!at) return std::nullopt;
        const std::size_t i = *at;
        if (i >= kids.size() || i >= p.state->children.size()) return std::nullopt;
        // Once the layout lacks a child, the node stays null for the rest of the way while widget
        // and state still resolve. This can happen between a rebuild and the next layout.
        p.node = p.node != nullptr && i < p.node->children.size() ? &p.node->children[i] : nullptr;
        p.widget = &kids[i].widget();
        p.state = &p.state->children[i];
    }
    return p;
}

// Asks each parent on the way, so one refusal high up rules out everything below it. `resolve`
// does not check this.
bool UserInterface::reachable(const TreePath& path) {
    const Widget* w = &root_.widget();
    for (const std::size_t key : path) {
        std::span<const Element> kids = w->children();
        const std::optional<std::size_t> i = w->child_index(key);
        if (!i || *i >= kids.size() || !w->focus_child(*i)) return false;
        w = &kids[*i].widget();
    }
    return true;
}

namespace {

// Depth first in view order; `visit` returns true to stop. Focusables are not searched inside.
bool walk(const Widget& w, const StateNode& s, std::vector<std::size_t>& path,
          const std::function<bool(const Widget&, const StateNode&, const std::vector<std::size_t>&)>& visit) {
    if (visit(w, s, path)) return true;
    // False means go on: the siblings are still visited, only the inside of this widget is
    // skipped.
    if (w.focusable()) return false;
    std::span<const Element> kids = w.children();
    for (std::size_t i = 0; i < kids.size() && i < s.children.size(); ++i) {
        if (!w.focus_child(i)) continue;
        // Paths hold child keys, not indexes, to match what `resolve` passes to `child_index`. The
        // one buffer is shared by the whole walk and restored before returning, so a visitor must
        // copy a path it wants to keep.
        path.push_back(w.child_key(i));
        const bool stop = walk(kids[i].widget(), s.children[i], path, visit);
        path.pop_back();
        if (stop) return true;
    }
    return false;
}

}  // namespace

std::vector<UserInterface::TreePath> UserInterface::tab_order() {
    std::vector<TreePath> out;
    TreePath path;
    walk(root_.widget(), state_, path, [&](const Widget& w, const StateNode&, const TreePath& p) {
        if (w.focusable()) out.push_back(p);
        return false;
    });
    return out;
}

std::optional<UserInterface::TreePath> UserInterface::find_id(std::string_view id) {
    if (id.empty()) return std::nullopt;
    std::optional<TreePath> named;
    TreePath path;
    walk(root_.widget(), state_, path, [&](const Widget& w, const StateNode&, const TreePath& p) {
        // The first widget in view order with this id ends the search, whether or not it is
        // focusable.
        if (w.id() != id) return false;
        named = p;
        return true;
    });
    if (!named) return std::nullopt;
    const std::optional<Place> at = resolve(*named);
    if (at->widget->focusable()) return named;
    // A container: its first field, else its first focusable.
    std::optional<TreePath> field, any;
    // Starts from the container's own path, so that the paths found inside it are complete from
    // the root.
    TreePath inner = *named;
    walk(*at->widget, *at->state, inner, [&](const Widget& w, const StateNode&, const TreePath& p) {
        if (!w.focusable()) return false;
        // `any` keeps the first focusable while the walk goes on for a field: with a button before
        // a text field, `any` is the button and the field is returned.
        if (!any) any = p;
        if (w.is_field()) field = p;
        return field.has_value();
    });
    return field ? field : any;
}

// Compares addresses, so `state` must come from the current tree. The walk ends at the match, and
// a widget that is not focusable there gives nullopt.
std::optional<UserInterface::TreePath> UserInterface::find_state(const StateNode* state) {
    std::optional<TreePath> found;
    TreePath path;
    walk(root_.widget(), state_, path, [&](const Widget& w, const StateNode& s, const TreePath& p) {
        if (&s != state) return false;
        if (w.focusable()) found = p;
        return true;
    });
    return found;
}

std::optional<UserInterface::TreePath> UserInterface::find_serial(std::uint64_t serial) {
    // The usual case, a widget that has not moved, needs no walk. `focus_` must be set here, and
    // this shortcut skips the `focus_child` checks that `walk` makes, which is why `rebuild` calls
    // `reachable` afterwards.
    if (const std::optional<Place> p = resolve(focus_->path); p && p->state->serial == serial && p->widget->focusable())
        return focus_->path;
    std::optional<TreePath> found;
    TreePath path;
    walk(root_.widget(), state_, path, [&](const Widget& w, const StateNode& s, const TreePath& p) {
        if (s.serial != serial) return false;
        if (w.focusable()) found = p;
        return true;
    });
    return found;
}

// The one place that fills `focus_`; a path that does not lead to a focusable widget clears it.
// The id is copied into a string because the widget that owns it goes away at the next rebuild.
void UserInterface::set_focus(TreePath path, bool visible, bool select) {
    const std::optional<Place> p = resolve(path);
    if (!p || !p->widget->focusable()) {
        focus_.reset();
        return;
    }
    focus_ = Focus{std::move(path), std::string(p->widget->id()), p->widget->tag(), p->state->serial, visible, select};
}

FocusView UserInterface::focus_view() {
    if (!focus_) return {};
    const std::optional<Place> p = resolve(focus_->path);
    if (!p || !p->widget->focusable() || p->widget->tag() != focus_->tag) {
        focus_.reset();
        return {};
    }
    return {p->state, focus_->visible, focus_->select};
}

const Widget* UserInterface::focused() {
    // `focus_view` drops a stale focus first, so the path below is known to resolve.
    if (!focus_view().node) return nullptr;
    return resolve(focus_->path)->widget;
}

// An unknown id leaves the present focus alone. Otherwise the ring is shown and a field selects
// its text, as with Tab.
bool UserInterface::focus(std::string_view id) {
    std::optional<TreePath> path = find_id(id);
    if (!path) return false;
    set_focus(std::move(*path), true, true);
    reveal_pending_ = true;
    return focus_.has_value();
}

void UserInterface::focus_next(bool back) {
    const std::vector<TreePath> order = tab_order();
    if (order.empty()) {
        focus_.reset();
        return;
    }
    const std::size_t n = order.size();
    std::size_t next = back ? n - 1 : 0;
    if (focus_) {
        const auto it = std::find(order.begin(), order.end(), focus_->path);
        if (it != order.end()) {
            const auto i = static_cast<std::size_t>(it - order.begin());
            // With n = 3, going back from 0 gives (0 + 3 - 1) % 3 = 2, and going forward from 2
            // gives 0. Adding n first keeps the unsigned value from wrapping below zero.
            next = back ? (i + n - 1) % n : (i + 1) % n;
        }
    }
    set_focus(order[next], true, true);
}

void UserInterface::reveal_focus() {
    if (!focus_) return;
    // The widgets from the root down to the focused one, with their layout.
    std::vector<Place> chain;
    Place p{&root_.widget(), &state_, &node_};
    chain.push_back(p);
    for (const std::size_t key : focus_->path) {
        std::span<Element> kids = p.widget->children();
        const std::size_t i = p.widget->child_index(key).value_or(kids.size());
        // Nodes are needed all the way down; when the layout does not reach the widget, nothing
        // scrolls.
        if (i >= kids.size() || i >= p.state->children.size() || i >= p.node->children.size()) return;
        p = {&kids[i].widget(), &p.state->children[i], &p.node->children[i]};
        chain.push_back(p);
    }
    Rect target = chain.back().node->bounds.expanded(4);  // room for the focus ring
    // Runs from the focused widget's parent up to the root. Each `reveal` returns the target in
    // its parent's coordinates, so with nested scrollables the outer one works on the place the
    // inner one has scrolled it to.
    for (std::size_t i = chain.size() - 1; i-- > 0;) target = chain[i].widget->reveal(*chain[i].state, *chain[i].node, target);
}

}  // namespace melvora::ui
