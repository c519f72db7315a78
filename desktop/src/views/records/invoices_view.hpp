#pragma once
/// The "Factures" screen: key figures, the month toolbar and the invoice rows with their
/// actions; and the invoice amounts, rounded line by line.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/state/app.hpp"
#include "records/commerce.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

[[nodiscard]] ui::Element invoices_screen_view(const app::App& app, const theme::UiPalette& p);

/// The sum of the lines' HT, each rounded to the cent.
[[nodiscard]] double invoice_ht(const Invoice& invoice);
/// The sum of the lines' HT plus VAT, each rounded to the cent.
[[nodiscard]] double invoice_ttc(const Invoice& invoice);
/// "Brouillon", "Émise", "Payée", "Annulée"; ASCII case ignored; "Brouillon" otherwise.
[[nodiscard]] std::string_view invoice_status_label(std::string_view stored);
/// "Mars 2026"; a month outside 1-12 gives "? 2026".
[[nodiscard]] std::string month_label(std::int32_t year, std::uint32_t month);

}  // namespace melvora::views
