#pragma once
/// The "Devis & Occasionnels" screen: the quotes' list and the quote form with its follow-ups.

#include <string_view>

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

[[nodiscard]] ui::Element quotes_screen_view(const app::App& app, const theme::UiPalette& p);

/// "Brouillon", "Envoyé", "Accepté", "Refusé", "Annulé"; ASCII case ignored; "Brouillon" otherwise.
[[nodiscard]] std::string_view quote_status_label(std::string_view stored);

}  // namespace melvora::views
