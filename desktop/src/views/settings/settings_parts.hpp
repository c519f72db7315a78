#pragma once
/// Pieces the settings tabs share: the captioned input in the tabs' size, the two-line list
/// row and the master list beside its form.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/message/message.hpp"
#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

/// A caption above a text input at size 13 (masked when `secure`), sending `on_input`.
[[nodiscard]] ui::Element settings_field(std::string_view caption, std::string_view placeholder, std::string_view value,
                                         std::function<app::Message(std::string)> on_input, const theme::UiPalette& p,
                                         bool secure = false);
/// A selectable row of a master list: `first` above `second`, `end` at its right when given.
[[nodiscard]] ui::Element settings_list_row(ui::Element first, ui::Element second, std::optional<ui::Element> end,
                                            bool selected, app::Message on_press, const theme::UiPalette& p);
/// The list panel beside the form, following the master-list settings.
[[nodiscard]] ui::Element settings_master_detail(const app::App& app, ui::Element list, ui::Element form,
                                                 const theme::UiPalette& p);

}  // namespace melvora::views
