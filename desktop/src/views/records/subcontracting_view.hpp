#pragma once
/// The "Sous-traitance" screen: the partners' list, the partner form and the monthly statement.

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

[[nodiscard]] ui::Element subcontracting_screen_view(const app::App& app, const theme::UiPalette& p);
/// "RELEVÉ SOUS-TRAITANCE 03/2026".
[[nodiscard]] std::string statement_title(std::int32_t year, std::int32_t month);

}  // namespace melvora::views
