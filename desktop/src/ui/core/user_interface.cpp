#include "ui/core/user_interface.hpp"

namespace melvora::ui {

UserInterface::UserInterface(Element root) : root_(std::move(root)), state_(make_state_tree(root_.widget())) {}

void UserInterface::rebuild(Element root) {
    overlays_.clear();
    root_ = std::move(root);
    reconcile(state_, root_.widget());
}

void UserInterface::layout(Size viewport, LayoutContext& ctx) {
    viewport_ = viewport;
    node_ = root_->layout(state_, Limits({}, viewport), ctx);
    node_.absolutize();
    collect_overlays(ctx);
}

void UserInterface::collect_overlays(LayoutContext& ctx) {
    overlays_.clear();
    root_->collect_overlays(state_, node_, {}, overlays_);
    for (auto& o : overlays_) o->layout(ctx, viewport_);
}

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
        EventStatus status = EventStatus::Ignored;
        // Overlays first, the last opened on top.
        for (std::size_t i = overlays_.size(); i-- > 0 && status == EventStatus::Ignored;) {
            status = overlays_[i]->on_event(e, cursor_, shell);
        }
        if (status == EventStatus::Ignored) status = root_->on_event(state_, e, node_, base_cursor(), shell);
        statuses.push_back(status);
        collect_overlays(ctx);
    }
    return statuses;
}

void UserInterface::draw(DrawContext& ctx) {
    root_->draw(state_, ctx, node_, base_cursor());
    for (auto& o : overlays_) o->draw(ctx, cursor_);
}

MouseInteraction UserInterface::mouse_interaction() const {
    for (std::size_t i = overlays_.size(); i-- > 0;) {
        const MouseInteraction m = overlays_[i]->mouse_interaction(cursor_);
        if (m != MouseInteraction::None) return m;
    }
    return root_->mouse_interaction(state_, node_, base_cursor());
}

}  // namespace melvora::ui
