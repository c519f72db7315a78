/*
 * Turns raw pointer events on a thin canvas into width changes, a reset or the end of a drag.
 * SplitterProgram adapts the toolkit's calls to the free functions: update_panel_splitter changes
 * the state and returns an outcome, which the program then maps to one of the splitter's
 * callbacks. Drawing and the mouse cursor read the same state. The time is passed in, so the
 * double press can be checked without waiting.
 */
#include "views/chrome/panel_splitter.hpp"

#include <cmath>
#include <type_traits>
#include <utility>
#include <variant>

namespace melvora::views {

namespace {

bool inside(const ui::Rect& bounds, const ui::Cursor& cursor) { return cursor.is_over(bounds); }

// The program is rebuilt with the view and its methods are const, so whatever must survive a
// rebuild in mid-drag belongs in PanelSplitterState, not in s_.
class SplitterProgram final : public ui::canvas::Program<PanelSplitterState> {
public:
    explicit SplitterProgram(PanelSplitter s) : s_(std::move(s)) {}

    void draw(const PanelSplitterState& state, ui::canvas::Frame& frame, const ui::Theme&, ui::Rect bounds,
              ui::Cursor cursor) const override {
        draw_panel_splitter(s_, state, frame, bounds, cursor);
    }

    ui::canvas::Action update(PanelSplitterState& state, const ui::Event& event, ui::Rect bounds,
                              ui::Cursor cursor) const override {
        const auto now = s_.clock ? s_.clock() : SplitterClock::now();
        const SplitterOutcome out = update_panel_splitter(s_, state, event, bounds, cursor, now);
        ui::canvas::Action action;
        // An action holds one message. The three tests cannot overwrite one another, because reset
        // comes from a press, resized from a move and ended from a release.
        if (out.reset && s_.on_reset) action.message = s_.on_reset();
        if (out.resized && s_.on_resize) action.message = s_.on_resize(*out.resized);
        if (out.ended && s_.on_resize_end) action.message = s_.on_resize_end();
        action.capture = out.capture;
        action.redraw = out.redraw;
        return action;
    }

    [[nodiscard]] ui::MouseInteraction mouse_interaction(const PanelSplitterState& state, ui::Rect bounds,
                                                         ui::Cursor cursor) const override {
        return panel_splitter_interaction(state, bounds, cursor);
    }

private:
    PanelSplitter s_;
};

}  // namespace

SplitterOutcome update_panel_splitter(const PanelSplitter& splitter, PanelSplitterState& state,
                                      const ui::Event& event, ui::Rect bounds, ui::Cursor cursor,
                                      SplitterClock::time_point now) {
    SplitterOutcome out;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ui::event::ButtonPressed>) {
                // This return leaves the visitor only; the hover check after it still runs.
                if (e.button != ui::MouseButton::Left || !inside(bounds, cursor)) return;
                out.capture = true;
                // The second press ends the drag begun by the first and clears last_press, so a
                // third quick press starts a new drag instead of resetting again. Its release
                // finds no drag and reports no end.
                if (state.last_press && now - *state.last_press < kSplitterDoublePress) {
                    state.last_press.reset();
                    state.dragging = false;
                    out.reset = true;
                } else {
                    state.last_press = now;
                    state.dragging = true;
                    state.last_x = cursor.position->x;
                    out.redraw = true;
                }
            } else if constexpr (std::is_same_v<E, ui::event::CursorMoved>) {
                if (state.dragging) {
                    out.capture = true;
                    const float delta = e.position.x - state.last_x;
                    // Moves under 1 px are held back, and last_x stays put so that they add up:
                    // from 100, a move to 100.6 reports nothing and one to 101.2 reports 1.2, or
                    // -1.2 when reversed.
                    if (std::fabs(delta) >= 1.0f) {
                        state.last_x = e.position.x;
                        out.resized = splitter.reversed ? -delta : delta;
                    }
                } else if (inside(bounds, cursor)) {
                    out.redraw = true;
                }
            } else if constexpr (std::is_same_v<E, ui::event::ButtonReleased>) {
                // There is no bounds test: a drag may be released anywhere in the window and must
                // still end.
                if (e.button == ui::MouseButton::Left && state.dragging) {
                    state.dragging = false;
                    out.ended = true;
                    out.redraw = true;
                }
            }
        },
        event);
    // hover_seen starts at 255, which equals neither 0 nor 1, so the first event asks for a
    // redraw.
    const std::uint8_t hover = (state.dragging || inside(bounds, cursor)) ? 1 : 0;
    if (hover != state.hover_seen) {
        state.hover_seen = hover;
        out.redraw = true;
    }
    return out;
}

void draw_panel_splitter(const PanelSplitter& splitter, const PanelSplitterState& state, ui::canvas::Frame& frame,
                         ui::Rect bounds, ui::Cursor cursor) {
    // `bounds` serves the hover test and gives the size; the shapes are placed from the frame's
    // own origin. At a width of 8 the centre is 4, so the line spans 3 to 5 when active and 3.5 to
    // 4.5 at rest.
    if (bounds.width < 1 || bounds.height < 1) return;
    const theme::UiPalette& p = splitter.palette;
    const bool hovered = inside(bounds, cursor);
    const bool active = state.dragging || hovered;
    const ui::Color line = state.dragging ? p.accent : hovered ? p.accent.scale_alpha(0.72f) : p.border;
    const float line_width = active ? 2.0f : 1.0f;
    const float mid_x = bounds.width / 2;
    frame.fill_rectangle({mid_x - line_width / 2, 0}, {line_width, bounds.height}, line);
    const ui::Color grip = active ? p.accent : p.text_faint;
    const float mid_y = bounds.height / 2;
    // Subtracting half the mark's 3 by 4 size centres it: at a height of 100 the tops lie at 38,
    // 48 and 58.
    for (const float dy : {-10.0f, 0.0f, 10.0f}) {
        frame.fill_rounded_rectangle({mid_x - 1.5f, mid_y + dy - 2.0f}, {3, 4}, 1.5f, grip);
    }
}

ui::MouseInteraction panel_splitter_interaction(const PanelSplitterState& state, ui::Rect bounds,
                                                ui::Cursor cursor) {
    if (state.dragging || inside(bounds, cursor)) return ui::MouseInteraction::ResizeHorizontal;
    return ui::MouseInteraction::None;
}

ui::Element panel_splitter_element(PanelSplitter splitter) {
    // The width is read before the splitter is moved into the program.
    const ui::Length w = splitter.width;
    return ui::canvas_of(SplitterProgram(std::move(splitter))).width(w).height(ui::Fill);
}

}  // namespace melvora::views
