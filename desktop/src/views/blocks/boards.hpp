#pragma once
/// The two time boards: one row per vehicle block (trips in line colours, pull-out and pull-in,
/// links, depot-return pennants) and one row per driver duty (span bar and trips).

#include <optional>
#include <string>
#include <vector>

#include "api/endpoints/scheduling.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"
#include "views/blocks/time_board.hpp"

namespace melvora::views {

/// "V01 (5 c.)".
[[nodiscard]] std::string block_row_title(const VehicleBlockDto& b);
/// "123 km · HLP 13".
[[nodiscard]] std::string block_row_detail(const VehicleBlockDto& b);
/// "11 T07 · 07:05–07:40 · Gare → Lycée".
[[nodiscard]] std::string block_trip_tooltip(const BlockTripDto& t);
/// A return to the depot is forced after trip k.
[[nodiscard]] bool forced_return_after(const VehicleBlockDto& b, std::size_t k);

/// "S01 · 7h30".
[[nodiscard]] std::string duty_row_title(const DutyDto& d);
/// "05:30–13:45 (2 p.)".
[[nodiscard]] std::string duty_row_detail(const DutyDto& d);
/// "S01 · 11 T07 · 07:05–07:40".
[[nodiscard]] std::string duty_trip_tooltip(const DutyDto& d, const BlockTripDto& t);
/// At least one issue of severity exactly "Error".
[[nodiscard]] bool duty_has_error(const DutyDto& d);

/// One time board: a row per record of `rows` (vehicle blocks or driver duties), the label column,
/// the hour grid and the header; what a row draws comes from the record's kind.
template <typename Row>
class TimeBoard final : public ui::canvas::Program<TimelineBoardState> {
public:
    const std::vector<Row>* rows = nullptr;
    float start = 14400;
    float end = 90000;
    theme::UiPalette palette;
    std::optional<Uuid> selected;

    [[nodiscard]] TimeBoardGeometry geometry(ui::Rect bounds, float scroll) const;
    void draw(const TimelineBoardState& s, ui::canvas::Frame& f, const ui::Theme& t, ui::Rect bounds,
              ui::Cursor cursor) const override;
    ui::canvas::Action update(TimelineBoardState& s, const ui::Event& e, ui::Rect bounds,
                              ui::Cursor cursor) const override;
};

/// Vehicle blocks: trips in line colours, pull-out and pull-in, links, depot-return pennants.
using VehicleBlockBoard = TimeBoard<VehicleBlockDto>;
/// Driver duties: span bar and trips, alternate rows shaded.
using DutyBoard = TimeBoard<DutyDto>;

/// The board over `rows` as an element that fills its card.
template <typename Row>
[[nodiscard]] ui::Element time_board(const std::vector<Row>& rows, float start, float end, std::optional<Uuid> selected,
                                     const theme::UiPalette& p) {
    TimeBoard<Row> canvas;
    canvas.rows = &rows;
    canvas.start = start;
    canvas.end = end;
    canvas.palette = p;
    canvas.selected = std::move(selected);
    return ui::canvas_of(std::move(canvas)).width(ui::Fill).height(ui::Fill);
}

extern template class TimeBoard<VehicleBlockDto>;
extern template class TimeBoard<DutyDto>;

}  // namespace melvora::views
