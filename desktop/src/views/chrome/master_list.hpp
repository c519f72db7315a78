#pragma once
/// The master/detail shape of the record screens: the searchable list panel, the row that
/// places it beside the detail (or folds it into a rail), the divider of a panel and the
/// minus/plus/reset width control of side panels.

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

#include <optional>
#include <string_view>

namespace melvora::views {

/// The list's share in whole percent: the ratio clamped to 0.22..0.68, rounded half away from zero.
[[nodiscard]] int master_list_percent(float ratio);

/// The list panel: search field, "new" button and fold button above the scrolling `content`.
[[nodiscard]] ui::Element master_list_header(std::string_view placeholder, std::string_view search,
                                             app::Message new_message, std::string_view new_label,
                                             ui::Element content, const theme::UiPalette& p);

/// The list panel and the detail side by side with a divider, or the detail beside a rail
/// when the list is folded (`open` false).
[[nodiscard]] ui::Element master_list_row(float ratio, bool open, ui::Element list, ui::Element detail,
                                          const theme::UiPalette& p);

/// The divider of `panel`, 8 px wide, sending `PanelResized`, `PanelResizeEnded` and `PanelReset`.
[[nodiscard]] ui::Element panel_divider(app::PanelId panel, bool reversed, const theme::UiPalette& p);

/// "−", "+" and "↺" for `panel`, and an "x" sending `close` when one is given.
[[nodiscard]] ui::Element stepper(app::PanelId panel, std::optional<app::Message> close, const theme::UiPalette& p);

}  // namespace melvora::views
