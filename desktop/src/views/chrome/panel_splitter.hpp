#pragma once
/// The thin vertical divider beside a resizable panel: dragging reports width changes, a second
/// press within 360 ms resets the panel; the release ends the resize (the width is then saved).
/// It only reports; the widths live in the settings.

#include "theme/palette.hpp"
#include "ui/ui.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace melvora::views {

using SplitterClock = std::chrono::steady_clock;

/// What the toolkit keeps for one divider between redraws.
struct PanelSplitterState {
    bool dragging = false;
    float last_x = 0;  ///< cursor x at the start of the drag or at the last reported move
    std::optional<SplitterClock::time_point> last_press;  ///< the press that started the last drag
    std::uint8_t hover_seen = 255;  ///< hover state last shown, 255 until known
};

/// One divider, built anew at every view rebuild.
struct PanelSplitter {
    ui::Length width = ui::Fixed(8);
    theme::UiPalette palette;
    /// The panel lies right of the divider: a drag to the right makes it narrower.
    bool reversed = false;
    /// The message of a width change in logical pixels (already signed for `reversed`).
    std::function<ui::AnyMessage(float)> on_resize;
    /// The message of the release that ends a drag.
    std::function<ui::AnyMessage()> on_resize_end;
    std::function<ui::AnyMessage()> on_reset;
    /// The time source of the double-press window; tests fix it.
    std::function<SplitterClock::time_point()> clock;
};

/// What one event did.
struct SplitterOutcome {
    std::optional<float> resized;  ///< width change to report
    bool reset = false;            ///< the double press
    bool ended = false;            ///< the release that ends a drag
    bool capture = false;
    bool redraw = false;
};

/// The double-press window: a second press strictly less than this after the first resets.
inline constexpr std::chrono::nanoseconds kSplitterDoublePress = std::chrono::milliseconds(360);

/// Handles one event of the window for the divider at `bounds`.
[[nodiscard]] SplitterOutcome update_panel_splitter(const PanelSplitter& splitter, PanelSplitterState& state,
                                                    const ui::Event& event, ui::Rect bounds, ui::Cursor cursor,
                                                    SplitterClock::time_point now);

/// Draws the line and its grip.
void draw_panel_splitter(const PanelSplitter& splitter, const PanelSplitterState& state, ui::canvas::Frame& frame,
                         ui::Rect bounds, ui::Cursor cursor);

/// The horizontal-resize cursor while dragging or hovered, else the default one.
[[nodiscard]] ui::MouseInteraction panel_splitter_interaction(const PanelSplitterState& state, ui::Rect bounds,
                                                              ui::Cursor cursor);

/// The divider as a canvas element: the given width, filling the available height.
[[nodiscard]] ui::Element panel_splitter_element(PanelSplitter splitter);

}  // namespace melvora::views
