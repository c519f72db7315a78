#pragma once
/// The day's Gantt board: one lane per driver or vehicle after the "unassigned" lane, one bar per
/// planned item; selecting, dragging to another lane, panning, zooming and resizing the label column.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/endpoints/operations.hpp"
#include "app/message/shell_types.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

struct PlanningLane {
    std::string label;
    std::optional<Uuid> id;  ///< absent only for the first lane
    std::optional<std::string> unavailable;
};

/// "À affecter" first, then the drivers or vehicles whose label holds the trimmed, lower-cased filter.
[[nodiscard]] std::vector<PlanningLane> planning_board_lanes(const DayPlanDto& plan, app::PlanningBoardMode mode,
                                                             std::string_view filter);
/// The lane of an item: the first with its driver (vehicle) id, the first without id when it has none.
[[nodiscard]] std::optional<std::size_t> row_index_of_id(app::PlanningBoardMode mode, const CirculationDto& item,
                                                         const std::vector<PlanningLane>& lanes);

inline constexpr float kBoardHeader = 34;
inline constexpr float kLaneHeight = 36;

/// Layout of the board for one size, lane count and scroll.
struct BoardGeometry {
    float width = 0;
    float height = 0;
    float label_width = 215;
    float view_start = 0;
    float view_end = 0;
    std::size_t lanes = 0;
    float scroll = 0;

    [[nodiscard]] float visible() const;
    [[nodiscard]] float content() const;
    /// The scroll offset drawing and hit tests use.
    [[nodiscard]] float offset() const;
    [[nodiscard]] float plot_width() const;
    /// At least one hour.
    [[nodiscard]] float span() const;
    [[nodiscard]] float x_of(float seconds) const;
    [[nodiscard]] float lane_top(std::size_t k) const;
    /// The lane index under a board-local y at or below the header (may be past the last lane).
    [[nodiscard]] std::size_t lane_at(float y) const;
    /// Bar of an item on lane k: left, right, top (28 px high).
    struct Bar {
        float left, right, top;
    };
    [[nodiscard]] Bar bar(const CirculationDto& c, std::size_t lane) const;
};

/// `planningLeftColW` held within 140 and 340.
[[nodiscard]] float clamp_label_width(float w);

/// "{code} {HH:MM}" cut to what a bar of this width holds; none when the bar is too narrow.
[[nodiscard]] std::optional<std::string> bar_label(const CirculationDto& c, float bar_width);
/// `text` cut to `limit` characters with "…" when longer (and `limit` ≥ `min_limit`).
[[nodiscard]] std::string truncate_chars(std::string_view text, std::size_t limit, std::size_t min_limit = 0);

/// Hour labels of the header: hour and text; odd hours skipped from 15 visible hours on.
struct HourLabel {
    int hour;
    std::string text;
};
[[nodiscard]] std::vector<HourLabel> hour_labels(float view_start, float view_end);

struct BarColors {
    ui::Color fill, border, text;
    float border_width;
};
[[nodiscard]] BarColors bar_colors(const CirculationDto& c, std::size_t lane, bool selected, bool hovered,
                                   const theme::UiPalette& p);

struct PlanningDrag {
    std::string label;
    Uuid segment_id;
    std::size_t source_lane = 0;
};

using BoardClock = std::chrono::steady_clock;

struct PlanningBoardState {
    std::optional<PlanningDrag> drag;
    std::optional<BoardClock::time_point> last_click;
    ui::Point drag_pos{};
    ui::Point press_pos{};
    float pan_anchor_x = 0;
    float resize_anchor_x = 0;
    float scroll = 0;
    bool panning = false;
    bool resizing = false;
    bool ctrl = false;
};

/// The board's program, rebuilt on every view pass from the state.
class PlanningBoard final : public ui::canvas::Program<PlanningBoardState> {
public:
    std::string filter;
    const DayPlanDto* day_plan = nullptr;
    float view_start = 18000;
    float view_end = 79200;
    float label_width = 215;
    theme::UiPalette palette;
    std::optional<Uuid> selected;
    app::PlanningBoardMode mode = app::PlanningBoardMode::ByDriver;
    /// The clock of double clicks; tests replace it.
    std::function<BoardClock::time_point()> now = [] { return BoardClock::now(); };

    [[nodiscard]] std::vector<PlanningLane> lanes() const;
    [[nodiscard]] BoardGeometry geometry(ui::Rect bounds, std::size_t lanes, float scroll) const;

    void draw(const PlanningBoardState& s, ui::canvas::Frame& f, const ui::Theme& t, ui::Rect bounds,
              ui::Cursor cursor) const override;
    ui::canvas::Action update(PlanningBoardState& s, const ui::Event& e, ui::Rect bounds,
                              ui::Cursor cursor) const override;
    [[nodiscard]] ui::MouseInteraction mouse_interaction(const PlanningBoardState& s, ui::Rect bounds,
                                                         ui::Cursor cursor) const override;
};

}  // namespace melvora::views
