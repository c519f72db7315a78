#pragma once

#include "ui/core/widget.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace melvora::ui {

/// The cached tree of one window: the element tree of the last view, its state tree, its layout,
/// the overlays open over it and the keyboard focus. The view is rebuilt only through `rebuild`;
/// every frame lays out, feeds events and draws the cached tree.
///
/// The keyboard focus belongs to this class, not to ImGui: it names the focused widget by its
/// place in the tree and by its state (and by its id when it has one), so it survives rebuilds;
/// Tab and Shift+Tab move it in view order before any widget sees the key; a press with the pointer gives it to the
/// widget pressed (or takes it away); the text editor is made to follow it every frame.
class UserInterface {
public:
    explicit UserInterface(Element root);

    /// Replaces the element tree, keeping the state of widgets by their key, else by their place
    /// (`reconcile`). The focus stays with its widget's state wherever the state went (a widget
    /// without state: at the same place when it is still focusable there with the same id), else
    /// goes to the widget bearing its id, else it is dropped.
    void rebuild(Element root);
    /// Measures and places the tree in a window of `viewport` logical pixels.
    void layout(Size viewport, LayoutContext& ctx);
    /// Feeds events in order; returns whether each was captured.
    std::vector<EventStatus> update(std::span<const Event> events, LayoutContext& ctx, Shell& shell);
    void draw(DrawContext& ctx);
    [[nodiscard]] MouseInteraction mouse_interaction() const;

    /// Gives the keyboard focus to the focusable widget named `id`, or, when `id` names another
    /// widget (a form's container), to the first field inside it (its first focusable when it has
    /// no field). False when the tree has neither, or only below a modal layer.
    bool focus(std::string_view id);
    /// Moves the focus to the next focusable widget in view order (the previous one when `back`),
    /// wrapping around; from nothing, to the first (the last when `back`).
    void focus_next(bool back);
    void clear_focus() { focus_.reset(); }
    /// The focused widget; null when nothing has the focus.
    [[nodiscard]] const Widget* focused();

    [[nodiscard]] const Node& layout_root() const { return node_; }
    [[nodiscard]] Element& root() { return root_; }
    [[nodiscard]] StateNode& state() { return state_; }
    [[nodiscard]] Cursor cursor() const { return cursor_; }
    [[nodiscard]] Size viewport() const { return viewport_; }

private:
    using TreePath = std::vector<std::size_t>;
    struct Focus {
        TreePath path;
        std::string id;
        Tag tag = nullptr;
        std::uint64_t serial = 0;  ///< the focused widget's state (0: it has none)
        bool visible = false;
        bool select = false;
    };
    struct Place {
        Widget* widget = nullptr;
        StateNode* state = nullptr;
        const Node* node = nullptr;  ///< null when the layout does not reach it (not laid out yet)
    };

    void collect_overlays(LayoutContext& ctx);
    [[nodiscard]] Cursor base_cursor() const;

    [[nodiscard]] std::optional<Place> resolve(const TreePath& path);
    /// Whether every widget on the way to `path` lets its child take part in the Tab order.
    [[nodiscard]] bool reachable(const TreePath& path);
    /// The focusable widgets in view order, outside the layers under a modal one.
    [[nodiscard]] std::vector<TreePath> tab_order();
    [[nodiscard]] std::optional<TreePath> find_id(std::string_view id);
    [[nodiscard]] std::optional<TreePath> find_state(const StateNode* state);
    /// The focusable widget whose state is `serial` (the focused one's place first).
    [[nodiscard]] std::optional<TreePath> find_serial(std::uint64_t serial);
    void set_focus(TreePath path, bool visible, bool select);
    /// The focus for this pass; drops it when its widget is gone or no longer focusable.
    FocusView focus_view();
    EventStatus focus_key(const event::KeyPressed& k, Shell& shell);
    /// Scrolls the scrollables around the focused widget so that it shows.
    void reveal_focus();

    Element root_;
    StateNode state_;
    Node node_;
    std::vector<std::unique_ptr<Overlay>> overlays_;
    Size viewport_{};
    Cursor cursor_{};
    std::optional<Focus> focus_;
    bool reveal_pending_ = false;
};

}  // namespace melvora::ui
