#pragma once
/// The nineteen named styles: each is created from palette colours (copied) and gives the
/// toolkit's style record for the widget's status. Roles, by palette field: see `UiPalette`.

#include "theme/palette.hpp"
#include "ui/widgets/button.hpp"
#include "ui/widgets/container.hpp"
#include "ui/widgets/pick_list.hpp"
#include "ui/widgets/scrollable.hpp"
#include "ui/widgets/svg.hpp"
#include "ui/widgets/text_input.hpp"

namespace melvora::theme {

// Containers.
/// The layer behind the confirmation dialog.
[[nodiscard]] ui::Container::StyleFn confirm_backdrop_style();
/// The layer behind the other dialogs and the command palette.
[[nodiscard]] ui::Container::StyleFn overlay_backdrop_style();
/// Cards and dialog panels: raised surface, border, radius 10, soft shadow.
[[nodiscard]] ui::Container::StyleFn raised_card_style(const UiPalette& p);
/// Grouped blocks inside panels: muted surface, light border, radius 8.
[[nodiscard]] ui::Container::StyleFn inset_panel_style(const UiPalette& p);
/// Title bar and sidebar: the given background, square, light border.
[[nodiscard]] ui::Container::StyleFn bar_style(const UiPalette& p, Color background);
/// The page background.
[[nodiscard]] ui::Container::StyleFn page_style(const UiPalette& p);
/// A badge with fully rounded ends.
[[nodiscard]] ui::Container::StyleFn pill_style(Color background, Color text);
/// Toasts, banners and notes: a soft background with its hue as text and border.
[[nodiscard]] ui::Container::StyleFn notice_style(Color soft, Color hue);

// Buttons.
[[nodiscard]] ui::Button::StyleFn primary_button_style(const UiPalette& p);
[[nodiscard]] ui::Button::StyleFn secondary_button_style(const UiPalette& p);
[[nodiscard]] ui::Button::StyleFn ghost_button_style(const UiPalette& p);
[[nodiscard]] ui::Button::StyleFn danger_button_style(const UiPalette& p);
/// Tabs and mode switches; `on` for the current one.
[[nodiscard]] ui::Button::StyleFn toggle_button_style(const UiPalette& p, bool on);
/// Selectable list rows; `selected` for the current record.
[[nodiscard]] ui::Button::StyleFn list_row_style(const UiPalette& p, bool selected);
/// Sidebar entries; `selected` for the current screen.
[[nodiscard]] ui::Button::StyleFn nav_item_style(const UiPalette& p, bool selected);

// Inputs, scroll areas and icons.
[[nodiscard]] ui::TextInput::StyleFn text_input_style(const UiPalette& p);
[[nodiscard]] ui::PickList::StyleFn pick_list_style(const UiPalette& p);
/// Thin scroll bars drawn over the toolkit's default scrollable look.
[[nodiscard]] ui::Scrollable::StyleFn scrollbar_style(const UiPalette& p);
/// Tints an icon with `color`.
[[nodiscard]] ui::Svg::StyleFn icon_color_style(Color color);

}  // namespace melvora::theme
