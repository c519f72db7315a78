#pragma once
/// The building blocks every screen is drawn from: captions, titles, pills, label rows, action
/// buttons, table headers, empty states, key-figure cards, thin-scrollbar wrappers and the
/// standard text field.

#include "theme/palette.hpp"
#include "ui/ui.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace melvora::views {

using theme::UiPalette;

/// Text in the blocks' recipe: default font, `size`, line height 1.3, `color`, shrunk to the content.
[[nodiscard]] ui::Text block_text(std::string content, float size, ui::Color color);

/// Text of the default font at `size` in `color`.
[[nodiscard]] ui::Text sized_text(std::string content, float size, ui::Color color);

/// The caption above a form field.
[[nodiscard]] ui::Element field_label(std::string_view text, const UiPalette& p);

/// A title, with its subtitle below it only when one is given.
[[nodiscard]] ui::Element section_title(std::string_view title, std::optional<std::string_view> subtitle,
                                        const UiPalette& p);

/// A small badge with fully rounded ends.
[[nodiscard]] ui::Element pill(std::string text, ui::Color background, ui::Color foreground);

/// A label at the start and its value at the end of the available width.
[[nodiscard]] ui::Element info_row(std::string_view label, std::string value, ui::Color value_color,
                                   const UiPalette& p);

/// An always-enabled button with an icon and a label that emits `message` on every press.
[[nodiscard]] ui::Element action_button(std::string_view icon_name, std::string_view label, ui::AnyMessage message,
                                        bool primary, const UiPalette& p);

/// One column of a table header: its title and its width.
struct HeaderColumn {
    std::string title;
    ui::Length width;
};

/// The header strip of a data table.
[[nodiscard]] ui::Element table_header_row(const std::vector<HeaderColumn>& columns, const UiPalette& p);

/// The placeholder of a screen with nothing to show, centred in the space it is given.
[[nodiscard]] ui::Element empty_state(std::string_view icon_name, std::string_view title, std::string_view message,
                                      const UiPalette& p);

/// A key-figure card: label and icon badge, the value, a hint.
[[nodiscard]] ui::Element kpi_card(std::string_view label, std::string value, std::string hint, ui::Color accent,
                                   std::string_view icon_name, const UiPalette& p);

/// `content` made horizontally scrollable with a thin bar and a chevron on each edge past which
/// items are hidden; the caller may still size it.
[[nodiscard]] ui::Scrollable scrollable_row(ui::Row content, const UiPalette& p);

/// A table (or any block of rows) as wide as its room but never narrower than `min_width`: below
/// that it scrolls across, with a chevron on each edge past which columns are hidden.
[[nodiscard]] ui::Scrollable wide_table(ui::Element content, float min_width, const UiPalette& p);

/// A row of tabs in `scrollable_row` that brings the `selected`-th tab into view when it changes.
[[nodiscard]] ui::Scrollable tab_row(ui::Row tabs, std::size_t selected, const UiPalette& p);

/// `content` (a column, a lazy list) made vertically scrollable with a thin bar; the caller may
/// still size it.
[[nodiscard]] ui::Scrollable scrollable_column(ui::Element content, const UiPalette& p);

/// The standard text input: padding 5, line height 1.3, filling the width, no handler.
[[nodiscard]] ui::TextInput text_field(std::string_view placeholder, std::string_view value);

}  // namespace melvora::views
