#pragma once
/// What the vehicle-block and duty boards share: the geometry of rows under an hour header, the
/// widget state, the input handling (select, pan, zoom about the cursor, scroll), and the common
/// drawing (grid, header, scroll bar, tooltip, line colours).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/message/message.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"
#include "util/uuid.hpp"

namespace melvora::views {

inline constexpr float kTimeBoardHeader = 32;
inline constexpr float kTimeBoardRow = 36;
inline constexpr float kBlockBoardLabel = 155;
inline constexpr float kDutyBoardLabel = 172;

/// The board's own state between events.
struct TimelineBoardState {
    float scroll = 0;
    float pan_last_x = 0;
    bool panning = false;
    bool ctrl_held = false;
};

/// Layout of a board for one size, window, row count and stored scroll.
struct TimeBoardGeometry {
    float width = 0;
    float height = 0;
    float label = kBlockBoardLabel;
    float start = 14400;
    float end = 90000;
    std::size_t rows = 0;
    float scroll = 0;

    [[nodiscard]] float plot_width() const;
    /// At least half an hour.
    [[nodiscard]] float span() const;
    [[nodiscard]] float x(float t) const;
    /// `x(t)`, not left of the label column.
    [[nodiscard]] float xc(float t) const;
    [[nodiscard]] float visible() const;
    [[nodiscard]] float content() const;
    [[nodiscard]] float max_scroll() const;
    /// The scroll offset drawing and hit tests use.
    [[nodiscard]] float offset() const;
    [[nodiscard]] float row_top(std::size_t i) const;
    /// Whether row i shows at all.
    [[nodiscard]] bool row_shown(std::size_t i) const;
};

/// One hour line of the grid; `text` empty when the hour carries no label.
struct HourTick {
    float x = 0;
    std::string text;
};
/// The hours whose line falls inside the plot; from 15 hours on only even hours are labelled.
[[nodiscard]] std::vector<HourTick> hour_ticks(const TimeBoardGeometry& g);

/// Tooltip width of `text` by its characters, within `min` .. `max`.
[[nodiscard]] float tooltip_width(std::string_view text, float min, float max);
/// The bar colour of a line: its colour (accent when unreadable), lightened when too dark on the
/// dark theme, darkened when too light on the light one; always opaque.
[[nodiscard]] ui::Color trip_colour(const std::optional<std::string>& line_color, const theme::UiPalette& p);
/// The bar label: "line code" above 68 px, the line above 24 px, none below.
[[nodiscard]] std::optional<std::string> trip_bar_label(std::string_view line, std::string_view code, float width);

/// The messages a board sends.
struct TimeBoardMessages {
    app::Message (*select)(const Uuid& id) = nullptr;
    app::Message (*pan)(float shift) = nullptr;
    app::Message (*zoom_at)(float factor, float anchor) = nullptr;
    /// The wheel zooms over the header too (duty board), not only with Ctrl.
    bool header_zooms = false;
};

/// One event on a board whose rows are `ids`, in order.
[[nodiscard]] ui::canvas::Action time_board_update(TimelineBoardState& s, const ui::Event& e, ui::Rect bounds,
                                                   ui::Cursor cursor, const TimeBoardGeometry& g,
                                                   const std::vector<Uuid>& ids, const TimeBoardMessages& m);

/// Background and hour grid.
void draw_board_back(ui::canvas::Frame& f, const TimeBoardGeometry& g, const theme::UiPalette& p);
/// Header with its heading, scroll bar, tooltip and the label column rule.
void draw_board_front(ui::canvas::Frame& f, const TimeBoardGeometry& g, const theme::UiPalette& p,
                      const std::string& heading, const std::optional<std::string>& tooltip,
                      std::optional<ui::Point> cursor, float tip_min, float tip_max);
/// A board text at its top-left point, line height 1.2.
void board_text(ui::canvas::Frame& f, std::string s, ui::Point at, ui::Color c, float size);
void board_line(ui::canvas::Frame& f, ui::Point a, ui::Point b, ui::Color c, float width);

}  // namespace melvora::views
