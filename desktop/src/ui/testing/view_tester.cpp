/*
 * Plays input on a view and reads back what it shows, without a window. Input goes through `feed`,
 * which runs frames on one context shared by all testers and collects the messages published; the
 * constructors and `rebuild` use it too, so a layout exists before the first lookup. Lookups walk
 * the widget, layout and state trees in step and return copies, which do not follow later frames.
 */
#include "ui/testing/view_tester.hpp"

#include "ui/core/element_ops.hpp"
#include "ui/widgets/scrollable.hpp"

#include <stdexcept>

namespace melvora::ui::testing {

namespace {
/// Visits every element with its node and the part of it that shows (see `Found::visible`).
void visit_shown(const Widget& w, const Node& node, const StateNode& state, Vector shift, Rect clip,
                 const std::function<void(const Widget&, const Node&, Rect)>& f) {
    const Rect at = node.bounds.translated(shift);
    const Rect shown = at.width > 0 && at.height > 0 ? at.intersection(clip) : Rect{};
    f(w, node, shown);
    // A scroll area moves only what is inside it, so clip and shift change after the area itself
    // has been reported. Scrolled down by 100, a child laid out at y 150 is reported at y 50, cut
    // to the visible part of the area.
    if (dynamic_cast<const Scrollable*>(&w) != nullptr) {
        clip = shown;
        shift = shift - Scrollable::offset_of(state);
    }
    auto kids = const_cast<Widget&>(w).children();
    // The three trees are matched by index; the walk stops at the shortest list.
    for (std::size_t i = 0; i < kids.size() && i < node.children.size() && i < state.children.size(); ++i)
        visit_shown(kids[i].widget(), node.children[i], state.children[i], shift, clip, f);
}
}  // namespace

backend::Context& shared_context() {
    static backend::Context ctx(1.0f);
    return ctx;
}

ViewTester::ViewTester(Element view, Size size) : ctx_(shared_context()), ui_(std::move(view)), size_(size) {
    // Nothing an earlier tester pressed or clicked is held over (a test's result must not depend
    // on the tests run before it in its process).
    ctx_.release_input();
    feed({});
}

// `drawn_` is already false when `feed` runs here, so even the first frames go undrawn.
ViewTester::ViewTester(Element view, Size size, Undrawn)
    : ctx_(shared_context()), ui_(std::move(view)), size_(size), drawn_(false) {
    ctx_.release_input();
    feed({});
}

void ViewTester::rebuild(Element view) {
    ui_.rebuild(std::move(view));
    feed({});
}

// Results come parents first. `bounds` stays in layout coordinates, while `visible` is in window
// coordinates.
std::vector<Found> ViewTester::find_all(std::string_view kind) const {
    std::vector<Found> out;
    auto& ui = const_cast<UserInterface&>(ui_);
    const Rect window{0, 0, size_.width, size_.height};
    visit_shown(ui.root().widget(), ui_.layout_root(), ui.state(), {}, window, [&](const Widget& w, const Node& n, Rect shown) {
        Description d;
        w.describe(d);
        if (d.kind != kind) return;
        Found f{std::string(d.kind), d.text, n.bounds, d.enabled, shown};
        // These kinds are named by the texts and checkboxes at any depth inside them: a button
        // holding "Save" and "all" reads "Save all". The joined text replaces the element's own,
        // even when it is empty.
        if (kind == "button" || kind == "mouse_area" || kind == "container") {
            std::string joined;
            auto kids = w.children();
            for (std::size_t i = 0; i < kids.size() && i < n.children.size(); ++i) {
                visit(kids[i], n.children[i], [&](const Widget& inner, const Node&) {
                    Description di;
                    inner.describe(di);
                    if (!di.text.empty() && (di.kind == "text" || di.kind == "checkbox")) {
                        if (!joined.empty()) joined += ' ';
                        joined += di.text;
                    }
                });
            }
            f.text = joined;
        }
        out.push_back(std::move(f));
    });
    return out;
}

std::optional<Found> ViewTester::focused() {
    const Widget* f = ui_.focused();
    if (f == nullptr) return std::nullopt;
    std::optional<Found> out;
    visit(ui_.root(), ui_.layout_root(), [&](const Widget& w, const Node& n) {
        if (&w != f || out) return;
        Description d;
        w.describe(d);
        // Unlike in `find_all`, `visible` is just the layout bounds here, neither scrolled nor
        // clipped.
        out = Found{std::string(d.kind), d.text, n.bounds, d.enabled, n.bounds};
    });
    return out;
}

std::optional<Found> ViewTester::find(std::string_view kind, std::string_view text) const {
    for (Found& f : find_all(kind)) {
        if (f.text == text) return f;
    }
    return std::nullopt;
}

std::vector<AnyMessage> ViewTester::feed(std::vector<Event> events) {
    std::vector<AnyMessage> out;
    std::span<const Event> rest(events);
    int settle = 0;
    // The context is shared: this tester's drawing, for its own frames.
    struct Drawing {
        // `before` reads `renderer`, so it must be declared after it. The destructor puts the flag
        // back even when a frame throws.
        backend::ImGuiRenderer& renderer;
        bool before = renderer.drawing();
        ~Drawing() { renderer.set_drawing(before); }
    } drawing{ctx_.renderer()};
    drawing.renderer.set_drawing(drawn_);
    // One frame per press or release, then two more so hover and focus settle as in the window.
    while (!rest.empty() || settle < 2) {
        // This must be at least 1 while events remain, or the loop would not end.
        const std::size_t n = rest.empty() ? 0 : backend::events_for_next_frame(rest);
        // A quarter of a second per frame: two clicks of a test never make a double click.
        backend::FrameResult r = ctx_.frame(ui_, rest.subspan(0, n), size_, theme_, 0.25f);
        rest = rest.subspan(n);
        interaction_ = r.interaction;
        for (AnyMessage& m : r.messages) out.push_back(std::move(m));
        // The frame that takes the last events counts as the first settling one: no events give
        // two frames, otherwise one empty frame follows the input.
        if (rest.empty()) ++settle;
    }
    return out;
}

std::vector<AnyMessage> ViewTester::move_to(Point p) { return feed({event::CursorMoved{p}}); }

std::vector<AnyMessage> ViewTester::click(Point p) {
    return feed({event::CursorMoved{p}, event::ButtonPressed{MouseButton::Left}, event::ButtonReleased{MouseButton::Left}});
}

// The button stays down between calls, so a drag is `press_at` at one point and `release_at` at
// another.
std::vector<AnyMessage> ViewTester::press_at(Point p, MouseButton b) {
    return feed({event::CursorMoved{p}, event::ButtonPressed{b}});
}

std::vector<AnyMessage> ViewTester::release_at(Point p, MouseButton b) {
    return feed({event::CursorMoved{p}, event::ButtonReleased{b}});
}

std::vector<AnyMessage> ViewTester::scroll(Point p, float dx, float dy, ScrollUnit unit) {
    return feed({event::CursorMoved{p}, event::WheelScrolled{dx, dy, unit}});
}

std::vector<AnyMessage> ViewTester::press_button(std::string_view label) {
    const auto b = find("button", label);
    if (!b) throw std::runtime_error("no button labelled " + std::string(label));
    // The click goes to the centre of the layout bounds, so the button is expected where layout
    // put it, not moved by a scroll. A disabled button is found and clicked as well.
    return click(b->bounds.center());
}

std::vector<AnyMessage> ViewTester::type_into(std::string_view text_or_placeholder, std::string_view typed) {
    const auto f = find("text_input", text_or_placeholder);
    if (!f) throw std::runtime_error("no text input showing " + std::string(text_or_placeholder));
    // The click comes first because typing goes to whatever has the focus; its messages precede
    // those of the typing.
    std::vector<AnyMessage> out = click(f->bounds.center());
    for (AnyMessage& m : type(typed)) out.push_back(std::move(m));
    return out;
}

// The whole string is sent as one event, not one per character.
std::vector<AnyMessage> ViewTester::type(std::string_view typed) { return feed({event::TextTyped{std::string(typed)}}); }

std::vector<AnyMessage> ViewTester::press_key(Key key, Modifiers mods, std::string text) {
    return feed({event::KeyPressed{key, text, mods, false, 0}, event::KeyReleased{key, text, mods, 0}});
}

}  // namespace melvora::ui::testing
