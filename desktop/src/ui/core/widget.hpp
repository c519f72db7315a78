#pragma once

// The widget interface, the element that owns a widget, and the per-widget state tree kept
// across view rebuilds: by the widget's key when it has one, else by its place in the tree.

#include "ui/core/event.hpp"
#include "ui/core/geometry.hpp"
#include "ui/core/length.hpp"
#include "ui/core/limits.hpp"
#include "ui/core/message.hpp"
#include "ui/core/node.hpp"
#include "ui/core/pool.hpp"
#include "ui/core/renderer.hpp"
#include "ui/core/style.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace melvora::ui {

class Element;
class Overlay;

/// The pointer as a widget sees it: absent when it is outside the window or taken by a layer above.
struct Cursor {
    std::optional<Point> position;
    bool blocked = false;  ///< inside the window but taken by a layer above

    static Cursor at(Point p) { return {p, false}; }
    static Cursor unavailable() { return {}; }
    [[nodiscard]] Cursor blocked_below() const { return {std::nullopt, position.has_value() || blocked}; }
    [[nodiscard]] bool is_over(const Rect& r) const { return position && r.contains(*position); }
    /// The position relative to the corner of `r` when the pointer is inside it.
    [[nodiscard]] std::optional<Point> position_in(const Rect& r) const {
        if (!is_over(r)) return std::nullopt;
        return Point{position->x - r.x, position->y - r.y};
    }
    /// The position relative to the corner of `r`, inside it or not.
    [[nodiscard]] std::optional<Point> position_from(const Rect& r) const {
        if (!position) return std::nullopt;
        return Point{position->x - r.x, position->y - r.y};
    }
    [[nodiscard]] Cursor translated(Vector v) const {
        return position ? Cursor{*position + v, false} : Cursor{std::nullopt, blocked};
    }
};

/// State a widget keeps between frames and across rebuilds.
struct WidgetState {
    virtual ~WidgetState() = default;
};

/// What a layout depends on, folded into 64 bits: equal keys and equal limits give equal layouts.
class LayoutKey {
public:
    void add(std::uint64_t v) {
        h_ = (h_ ^ v) * 0xBF58476D1CE4E5B9ull;
        h_ ^= h_ >> 31;
    }
    void add(float v) { add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v))); }
    void add(Length l) { add(static_cast<std::uint32_t>(l.kind), std::bit_cast<std::uint32_t>(l.value)); }
    /// Two values in one step (both at most 32 bits wide).
    void add(std::uint32_t a, std::uint32_t b) { add((static_cast<std::uint64_t>(a) << 32) | b); }
    /// 16 bytes a step: the two halves, each mixed with the state and a constant, multiplied into
    /// 128 bits and folded; the steps do not wait on each other's multiplications as one a word did.
    void add(std::string_view s) {
        const char* d = s.data();
        const std::size_t n = s.size();
        std::uint64_t h = h_ ^ (static_cast<std::uint64_t>(n) * 0x9E3779B97F4A7C15ull);
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            std::uint64_t a, b;
            std::memcpy(&a, d + i, 8);
            std::memcpy(&b, d + i + 8, 8);
            h = fold(a ^ h ^ 0xA0761D6478BD642Full, b ^ 0xE7037ED1A0B428DBull);
        }
        // The last bytes read whole words, overlapping (the length is in the state already):
        // no load waits on a store of another width.
        std::uint64_t a = 0, b = 0;
        const std::size_t rest = n - i;
        if (rest >= 8) {
            std::memcpy(&a, d + i, 8);
            std::memcpy(&b, d + n - 8, 8);
        } else if (rest >= 4) {
            std::uint32_t lo, hi;
            std::memcpy(&lo, d + i, 4);
            std::memcpy(&hi, d + n - 4, 4);
            a = (static_cast<std::uint64_t>(hi) << 32) | lo;
        } else if (rest > 0) {
            const auto byte = [&](std::size_t k) { return static_cast<std::uint64_t>(static_cast<unsigned char>(d[k])); };
            a = (byte(i) << 16) | (byte(i + rest / 2) << 8) | byte(n - 1);
        }
        h_ = fold(a ^ h ^ 0xA0761D6478BD642Full, b ^ 0x8EBC6AF09C88C6E3ull);
    }
    [[nodiscard]] std::uint64_t value() const { return h_; }

private:
    static std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
        __extension__ using Wide = unsigned __int128;
        const Wide r = static_cast<Wide>(a) * b;
        return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
    }
    std::uint64_t h_ = 0x9E3779B97F4A7C15ull;
};

/// A box's last layout, given again while its content's key and its limits stay the same.
struct LayoutMemo {
    std::uint64_t key = 0;
    Limits limits;
    Node node;
};

/// Identifies the kind of state a widget keeps; equal tags let a rebuilt widget keep the old state.
using Tag = const void*;
template <typename T>
Tag tag_of() {
    static const char marker = 0;
    return &marker;
}

/// The state tree, parallel to the element tree.
struct StateNode {
    Tag tag = nullptr;
    std::uint64_t key = 0;     ///< the widget's key folded, 0 when it has none
    std::uint64_t serial = 0;  ///< names `state` while it lives (it moves with it); 0 without one
    std::unique_ptr<WidgetState> state;
    std::vector<StateNode> children;
    std::unique_ptr<LayoutMemo> memo;  ///< rows of texts keep their layout here

    template <typename S>
    [[nodiscard]] S& as() { return static_cast<S&>(*state); }
    template <typename S>
    [[nodiscard]] const S& as() const { return static_cast<const S&>(*state); }
};

/// The keyboard focus as widgets see it during one pass (`UserInterface` owns it and sets it).
struct FocusView {
    const StateNode* node = nullptr;  ///< the state of the focused widget; null when nothing has it
    bool visible = false;             ///< it came from the keyboard: buttons and boxes show their ring
    bool select = false;              ///< a text field taking it now selects its text (Tab), else the caret goes to the end
};

/// Collects what widgets publish while handling events or drawing.
class Shell {
public:
    void publish(AnyMessage m) { messages_.push_back(std::move(m)); }
    void request_redraw() { redraw_ = true; }
    [[nodiscard]] bool redraw_requested() const { return redraw_; }
    [[nodiscard]] std::vector<AnyMessage>& messages() { return messages_; }
    std::vector<AnyMessage> take_messages() { return std::exchange(messages_, {}); }
    void reset_redraw() { redraw_ = false; }

    /// Whether the widget whose state is `s` has the keyboard focus.
    [[nodiscard]] bool is_focused(const StateNode& s) const { return focus_.node == &s; }
    [[nodiscard]] const FocusView& focus() const { return focus_; }
    void set_focus(FocusView f) { focus_ = f; }
    /// A widget pressed with the pointer takes the focus (called from `on_event` or `draw`).
    void take_focus(const StateNode& s) { focus_taken_ = &s; }
    [[nodiscard]] const StateNode* focus_taken() const { return focus_taken_; }
    /// A press that leaves the focus where it is (on a scroll bar).
    void keep_focus() { focus_kept_ = true; }
    [[nodiscard]] bool focus_kept() const { return focus_kept_; }
    void clear_focus_taken() {
        focus_taken_ = nullptr;
        focus_kept_ = false;
    }

private:
    std::vector<AnyMessage> messages_;
    bool redraw_ = false;
    FocusView focus_;
    const StateNode* focus_taken_ = nullptr;
    bool focus_kept_ = false;
};

struct LayoutContext {
    Renderer& renderer;
    float default_text_size = 16;
};

struct DrawContext {
    Renderer& renderer;
    const Theme& theme;
    Color text_color;  ///< inherited from the nearest styled container
    Shell& shell;      ///< text inputs publish their edits while drawing
    float default_text_size = 16;
};

/// What tests can find: the kind of widget and its own text.
struct Description {
    std::string_view kind;
    std::string text;
    bool enabled = true;
};

/// A widget: measured, placed, drawn and fed events. Containers override `children`.
class Widget {
public:
    virtual ~Widget() = default;

    // Widgets come from the pool: a view rebuilt every frame allocates thousands of them.
    static void* operator new(std::size_t bytes) { return pool::allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { pool::release(p, bytes); }

    [[nodiscard]] virtual Length width() const { return Shrink; }
    [[nodiscard]] virtual Length height() const { return Shrink; }

    [[nodiscard]] virtual Tag tag() const { return nullptr; }
    [[nodiscard]] virtual std::unique_ptr<WidgetState> make_state() const { return nullptr; }
    /// Lets a widget refresh its kept state from the new tree (default: nothing).
    virtual void refresh_state(WidgetState&) const {}
    [[nodiscard]] virtual std::span<Element> children() { return {}; }
    /// Whether the widget and everything below it take no events, open no overlays and ask for no
    /// pointer look (texts, spaces): containers of such widgets skip them in those walks.
    [[nodiscard]] virtual bool passive() const { return false; }
    /// Whether the widget asks for a pointer look only while the pointer is over its own box, as
    /// every layout of it since it was built placed it: boxes skip such a child that the pointer
    /// misses. Default: when it is passive.
    [[nodiscard]] virtual bool pointer_bound() const { return passive(); }
    /// Whether the widget or one below it may open an overlay: boxes skip the others when they
    /// collect overlays. Default: unless it is passive.
    [[nodiscard]] virtual bool opens_overlays() const { return !passive(); }
    /// Adds to `key` everything the widget's layout depends on besides its limits and returns
    /// true; false when it cannot tell (its parent then lays it out every time).
    [[nodiscard]] virtual bool layout_key(LayoutKey&) const { return false; }

    [[nodiscard]] virtual Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) = 0;
    virtual void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const = 0;

    /// Default: offers the event to every child, last child first (the one drawn on top).
    virtual EventStatus on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell);
    /// Default: the first child's wish that is not None.
    [[nodiscard]] virtual MouseInteraction mouse_interaction(const StateNode& state, const Node& node,
                                                             Cursor cursor) const;
    /// Default: the children's overlays.
    virtual void collect_overlays(StateNode& state, const Node& node, Vector translation,
                                  std::vector<std::unique_ptr<Overlay>>& out);
    virtual void describe(Description&) const {}

    // Keyboard focus. `UserInterface` keeps which widget has it (by its place in the tree, or by
    // its id when it has one), moves it with Tab and Shift+Tab in view order and hands it to a
    // widget pressed with the pointer; widgets read it from `Shell::is_focused`.

    /// Whether Tab stops on this widget (text fields, pick lists, check boxes, buttons: when enabled).
    [[nodiscard]] virtual bool focusable() const { return false; }
    /// Whether this focusable is a field of a form (not a button): a focus request naming a
    /// container goes to its first field.
    [[nodiscard]] virtual bool is_field() const { return false; }
    /// The name focus requests use; empty when the widget has none.
    [[nodiscard]] virtual std::string_view id() const { return {}; }
    /// The name its state goes by across rebuilds: a rebuilt widget of the same kind and key takes
    /// that state (and the states below it) wherever it now stands in the tree, and a widget of
    /// another key at its place starts afresh. Empty: kept by place. Default: its id.
    [[nodiscard]] virtual std::string_view key() const { return id(); }
    /// Whether the child at `index` takes part in the Tab order (a tooltip's tip does not; layers
    /// below a modal layer do not).
    [[nodiscard]] virtual bool focus_child(std::size_t /*index*/) const { return true; }
    /// The name of `children()[index]` in focus paths. A list that builds only the rows in view
    /// names them by row, so that the focus stays on its row while the rows built change.
    [[nodiscard]] virtual std::size_t child_key(std::size_t index) const { return index; }
    /// The index in `children()` of the child named `key`; none when it is not built.
    [[nodiscard]] virtual std::optional<std::size_t> child_index(std::size_t key) const { return key; }
    /// Called before the children are read to reconcile a rebuilt tree with its kept state (a
    /// lazy list builds the rows it had built, their states put in the order of their rows).
    virtual void prepare_children(StateNode&) const {}
    /// A key pressed while this widget has the focus, before the rest of the tree sees it (Space
    /// presses a button). Text fields get their keys through the text editor instead.
    virtual EventStatus on_focused_key(StateNode&, const event::KeyPressed&, const Node&, Shell&) {
        return EventStatus::Ignored;
    }
    /// Scrolls so that `target` (in this widget's content coordinates) shows; returns it in the
    /// coordinates of this widget's parent. Default: nothing moves.
    virtual Rect reveal(StateNode&, const Node&, Rect target) { return target; }

    [[nodiscard]] std::span<const Element> children() const;
};

/// A floating layer (open pick list, tooltip) drawn above the tree for one frame.
class Overlay {
public:
    virtual ~Overlay() = default;
    virtual void layout(LayoutContext& ctx, Size viewport) = 0;
    virtual void draw(DrawContext& ctx, Cursor cursor) = 0;
    virtual EventStatus on_event(const Event& e, Cursor cursor, Shell& shell) = 0;
    [[nodiscard]] virtual bool is_over(Point p) const = 0;
    [[nodiscard]] virtual MouseInteraction mouse_interaction(Cursor) const { return MouseInteraction::None; }
};

/// Owns one widget. Every widget builder converts to an Element.
class Element {
public:
    Element() = default;
    template <typename W, typename = std::enable_if_t<std::is_base_of_v<Widget, std::decay_t<W>> &&
                                                      !std::is_same_v<std::decay_t<W>, Element>>>
    Element(W&& widget)  // NOLINT: implicit on purpose, builders are elements
        : widget_(std::make_unique<std::decay_t<W>>(std::forward<W>(widget))) {}
    explicit Element(std::unique_ptr<Widget> w) : widget_(std::move(w)) {}

    [[nodiscard]] bool empty() const { return widget_ == nullptr; }
    [[nodiscard]] Widget& widget() { return *widget_; }
    [[nodiscard]] const Widget& widget() const { return *widget_; }
    Widget* operator->() { return widget_.get(); }
    const Widget* operator->() const { return widget_.get(); }

private:
    std::unique_ptr<Widget> widget_;
};

/// Whether the boxes of `node`'s children, relative to it as a layout gives them, lie inside its own.
[[nodiscard]] inline bool holds_children(const Node& node) {
    for (const Node& c : node.children) {
        const Rect& b = c.bounds;
        if (b.x < 0 || b.y < 0 || b.x + b.width > node.bounds.width || b.y + b.height > node.bounds.height) return false;
    }
    return true;
}

/// A fresh state tree for a widget and its children.
[[nodiscard]] StateNode make_state_tree(const Widget& w);
/// Fits `state` to the rebuilt tree `w`: a keyed widget takes the state of the widget of its kind
/// and key, first the one at its place, else the first such one elsewhere in the old tree; a
/// widget without key keeps the state at its place when it is of the same kind.
void reconcile(StateNode& state, const Widget& w);

/// Collects elements given one by one (move-only values cannot go through initializer lists).
template <typename... Es>
std::vector<Element> elements(Es&&... es) {
    std::vector<Element> v;
    v.reserve(sizeof...(Es));
    (v.emplace_back(std::forward<Es>(es)), ...);
    return v;
}

}  // namespace melvora::ui
